// Pivrel: mirrors an Android phone's screen in a window and lets the user
// operate the phone. Usage: Pivrel [boot]  ("boot": started by the autostart
// entry, the main window stays hidden).
#include "shell/main/Client.h"
#include "shell/ui/DarkSkin.h"
#include "shell/ui/FloatForm.h"

#include "platform/instance/InstanceGuard.h"
#include "platform/signals/ExitSignals.h"
#include "platform/threading/QtPoolThreads.h"
#include "shell/hook/WinMessage.h"
#include "shell/main/MainWindow.h"

#include <QApplication>

#include <cstdio>
#include <system_error>

int main(int argc, char **argv)
{
    // A client already runs for this user: show its window and leave.
    try {
        if (pivrel::InstanceExists("Pivrel"))
            pivrel::NotifyInstanceAndExit(pivrel::WM_SHOW_CLIENT);
    } catch (const std::system_error &error) {
        std::fprintf(stderr, "Pivrel: cannot start: %s\n", error.what());
        return 1;
    }
    // The program's own first argument, read before Qt takes its options out of the list.
    const bool bootRun = pivrel::GetBootRun(argc, argv);
    QApplication app(argc, argv);
    // While descriptors are still there: a window shown later must not need a new thread.
    pivrel::KeepQtPoolThreads();
    pivrel::LoadResources();
    pivrel::ClientStart start;
    start.ProgramFile = QCoreApplication::applicationFilePath().toStdString();
    start.BootRun = bootRun;
    pivrel::Client client(start);
    if (client.ShouldHide())
        client.FloatForm().hide();
    // A logout, Ctrl+C or a closed terminal ends the client as its exit entry does.
    const pivrel::ExitSignals exitSignals([&client](int) { client.MainForm().ForceClose(); });
    QApplication::exec();
    // Closing the floating icon ends the loop; the client then ends as its
    // exit entry does, at once, while worker threads may still run.
    client.MainForm().ForceClose();
    return 0;
}
