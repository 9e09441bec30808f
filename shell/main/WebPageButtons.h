#pragma once

#include <functional>

class QObject;
class QUrl;

namespace pivrel {

class TMainForm;

// Opens a web address in the desktop's browser; tests pass a recorder.
using UrlOpener = std::function<void(const QUrl &)>;

// The site's feedback page and root page for this installation.
QUrl FeedbackPage();
QUrl WebsitePage();

// Shows the site's root on AboutWebsiteLabel and opens the pages from the
// settings page's feedback button and website label and the menu's feedback
// entry. The buttons' connections live as long as context.
void BindWebPageButtons(TMainForm &form, QObject &context, UrlOpener open);

} // namespace pivrel
