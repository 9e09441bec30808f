#include "WebPageButtons.h"

#include "shell/config/ClientConfig.h"
#include "shell/ui/MainForm.h"
#include "shell/web/WebPages.h"
#include "shell/web/WebService.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace pivrel {
namespace {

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

void BindWebPageButtons(TMainForm &form, const ClientConfig &config, QObject &context, UrlOpener open)
{
    // Plain text: the address is shown, never read as markup.
    form.AboutWebsiteLabel->setTextFormat(Qt::PlainText);
    form.AboutWebsiteLabel->setText(QString::fromStdString(WebService().SiteUrl));
    const auto feedback = [open, &config] {
        if (open)
            open(FeedbackPage(config));
    };
    QObject::connect(form.FeedbackBtn, &QPushButton::clicked, &context, feedback);
    QObject::connect(form.FeedbackMenuBtn, &QPushButton::clicked, &context, feedback);
    form.AboutWebsiteLabel->OnClick = [open, &config] {
        if (open)
            open(WebsitePage(config));
    };
}

} // namespace pivrel
