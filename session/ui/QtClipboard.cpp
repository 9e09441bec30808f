/*
 * Adapts Qt's application clipboard to the Clipboard interface. Each call looks up
 * QGuiApplication::clipboard() again and does nothing when it is null. The factory creates the
 * service only when the running application object is a QGuiApplication.
 */
#include "QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace pivrel {

std::optional<std::string> QtClipboard::GetText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    // Another process's clipboard may be unreadable (null data): that reads as no text.
    if (!data || !data->hasText())
        return std::nullopt;
    // toStdString gives the text as UTF-8.
    return data->text().toStdString();
}

void QtClipboard::SetText(const std::string &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(text));
}

void QtClipboard::SetImage(const QImage &image)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setImage(image);
}

std::unique_ptr<Clipboard> CreatePlatformClipboardService()
{
    // This is null when there is no application object or when it is only a QCoreApplication.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    return std::make_unique<QtClipboard>();
}

} // namespace pivrel
