#pragma once

#include <functional>

class QObject;
class QUrl;

namespace pivrel {

class TMainForm;
struct ClientConfig;

// Opens a web address in the desktop's browser; tests pass a recorder.
using UrlOpener = std::function<void(const QUrl &)>;

// The site's feedback page and root page for this installation.
QUrl FeedbackPage(const ClientConfig &config);
QUrl WebsitePage(const ClientConfig &config);

// Shows the site's root on AboutWebsiteLabel and opens the pages from the
// settings page's feedback button and website label and the menu's feedback
// entry. The buttons' connections live as long as context; config outlives them.
void BindWebPageButtons(TMainForm &form, const ClientConfig &config, QObject &context, UrlOpener open);

} // namespace pivrel
