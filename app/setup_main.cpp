// PivrelSetup: installs the client into a folder of the user's home, or
// updates it in place; its copy "Uninstall" (the same program without the
// package) removes it again.
#include "installer/DriveChoices.h"
#include "installer/SetupMessage.h"
#include "installer/SetupProgram.h"
#include "installer/SetupStart.h"
#include "installer/SetupWindow.h"
#include "installer/Uninstall.h"

#include <QApplication>

#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    const pivrel::SetupProgram program = pivrel::LoadSetupProgram();
    const pivrel::SetupStart start = pivrel::StartSetup(program);
    // Without the package this is the uninstaller; its only window says why it did nothing.
    if (!start.HasPackage) {
        std::string refusal;
        const int exitCode = pivrel::RunUninstall(program, start.Texts, refusal);
        if (!refusal.empty())
            pivrel::ShowSetupMessage(argc, argv, refusal);
        std::_Exit(exitCode);
    }

    QApplication app(argc, argv);
    Q_INIT_RESOURCE(setup);
    pivrel::SetupWindow window(program, start.Texts,
                               start.Texts.InstallDir.empty() ? pivrel::InstallFolderChoices()
                                                              : std::vector<std::string>());
    window.show();
    QApplication::exec();
    std::_Exit(0);
}
