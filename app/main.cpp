// Pivrel: mirrors an Android phone's screen in a window and lets the user
// operate the phone. Usage: Pivrel [boot]  ("boot": started by the autostart
// entry, the main window stays hidden).
#include "shell/main/Client.h"
#include "shell/ui/DarkSkin.h"
#include "shell/ui/FloatForm.h"

#include <QApplication>

#include <unistd.h>

#include <cstdio>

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
    // The client ends at once, as every way out does; worker threads may still run.
    std::fflush(nullptr);
    _exit(0);
}
