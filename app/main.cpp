// Pivrel: mirrors an Android phone's screen in a window and lets the user
// operate the phone. Usage: Pivrel [boot]  ("boot": started by the autostart
// entry, the main window stays hidden).
#include "shell/main/Client.h"
#include "shell/ui/DarkSkin.h"
#include "shell/ui/FloatForm.h"

#include "shell/main/MainWindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    pivrel::LoadResources();
    pivrel::TClientStart start;
    start.ProgramFile = QCoreApplication::applicationFilePath().toStdString();
    start.BootRun = pivrel::GetBootRun(argc, argv);
    pivrel::TClient client(start);
    if (client.ShouldHide())
        client.FloatForm().hide();
    QApplication::exec();
    // Closing the floating icon ends the loop; the client then ends as its
    // exit entry does, at once, while worker threads may still run.
    client.MainForm().ForceClose();
    return 0;
}
