/*
 * Shows a modal warning box only where a desktop can hold it: the display variables are checked
 * before the application object is made, and its platform name after.
 */
#include "SetupMessage.h"

#include <QApplication>
#include <QMessageBox>

namespace pivrel {

void ShowSetupMessage(int &argc, char **argv, const std::string &text)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    QApplication app(argc, argv);
    const QString platform = QGuiApplication::platformName();
    // No one could close it there.
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland")))
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Pivrel"), QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}

} // namespace pivrel
