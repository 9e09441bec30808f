#pragma once

#include <functional>

class QLabel;
class QObject;
class QPushButton;
class QUrl;

namespace pivrel {

struct ClientConfig;
struct MainFormControls;
template <typename Base> class Clickable;

// Opens a web address in the desktop's browser; tests pass a recorder.
using UrlOpener = std::function<void(const QUrl &)>;

// The site's feedback page and root page for this installation.
QUrl FeedbackPage(const ClientConfig &config);
QUrl WebsitePage(const ClientConfig &config);

// The settings page's feedback button and website label and the menu's feedback entry.
struct WebPageControls {
    QPushButton *FeedbackBtn = nullptr;
    Clickable<QLabel> *AboutWebsiteLabel = nullptr;
    QPushButton *FeedbackMenuBtn = nullptr;
};

// Their share of the main window's controls.
WebPageControls WebPageControlsOf(const MainFormControls &form);

// Shows the site's root on AboutWebsiteLabel and opens the pages from the
// settings page's feedback button and website label and the menu's feedback
// entry. The buttons' connections live as long as context; config outlives them.
void BindWebPageButtons(const WebPageControls &controls, const ClientConfig &config, QObject &context, UrlOpener open);

} // namespace pivrel
