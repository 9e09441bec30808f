/*
 * Builds this installation's feedback and website addresses and connects three controls to them.
 * Both feedback buttons share one handler, and the website label gets its own click handler. Each
 * address is rebuilt from WebService and config on every click, and nothing opens while the opener
 * is empty.
 */
#include "WebPageButtons.h"

#include "shell/config/ClientConfig.h"
#include "shell/ui/MainFormControls.h"
#include "shell/web/WebPages.h"
#include "shell/web/WebService.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace pivrel {
namespace {

// StrictMode makes QUrl refuse malformed text instead of correcting it, so a bad address gives an
// invalid QUrl.
QUrl AddressOf(const std::string &text) { return QUrl(QString::fromStdString(text), QUrl::StrictMode); }

} // namespace

QUrl FeedbackPage(const ClientConfig &config)
{
    return AddressOf(FeedbackPageUrl(WebService().SiteUrl, kLangCode, config.InstallUuid));
}

QUrl WebsitePage(const ClientConfig &config)
{
    return AddressOf(SitePageUrl(WebService().SiteUrl, kLangCode, config.InstallUuid));
}

WebPageControls WebPageControlsOf(const MainFormControls &form)
{
    return {.FeedbackBtn = form.FeedbackBtn,
            .AboutWebsiteLabel = form.AboutWebsiteLabel,
            .FeedbackMenuBtn = form.FeedbackMenuBtn};
}

void BindWebPageButtons(const WebPageControls &controls, const ClientConfig &config, QObject &context, UrlOpener open)
{
    // Plain text: the address is shown, never read as markup.
    controls.AboutWebsiteLabel->setTextFormat(Qt::PlainText);
    controls.AboutWebsiteLabel->setText(QString::fromStdString(WebService().SiteUrl));
    // config is captured by reference, so each click reads its current InstallUuid; the header
    // requires config to outlive the connections.
    const auto feedback = [open, &config] {
        if (open)
            open(FeedbackPage(config));
    };
    QObject::connect(controls.FeedbackBtn, &QPushButton::clicked, &context, feedback);
    QObject::connect(controls.FeedbackMenuBtn, &QPushButton::clicked, &context, feedback);
    controls.AboutWebsiteLabel->OnClick = [open, &config] {
        if (open)
            open(WebsitePage(config));
    };
}

} // namespace pivrel
