#include "WebPageButtons.h"

#include "shell/config/ConfigGlobals.h"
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

QUrl FeedbackPage() { return AddressOf(FeedbackPageUrl(WebService().SiteUrl, kLangCode, InstallUuid)); }

QUrl WebsitePage() { return AddressOf(SitePageUrl(WebService().SiteUrl, kLangCode, InstallUuid)); }

void BindWebPageButtons(TMainForm &form, QObject &context, UrlOpener open)
{
    // Plain text: the address is shown, never read as markup.
    form.AboutWebsiteLabel->setTextFormat(Qt::PlainText);
    form.AboutWebsiteLabel->setText(QString::fromStdString(WebService().SiteUrl));
    const auto feedback = [open] {
        if (open)
            open(FeedbackPage());
    };
    QObject::connect(form.FeedbackBtn, &QPushButton::clicked, &context, feedback);
    QObject::connect(form.FeedbackMenuBtn, &QPushButton::clicked, &context, feedback);
    form.AboutWebsiteLabel->OnClick = [open] {
        if (open)
            open(WebsitePage());
    };
}

} // namespace pivrel
