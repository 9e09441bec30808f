// The page area: one page at a time, switched by name.
#include "shell/main/MainWindow.h"

#include "session/RemoteScreen.h"

namespace pivrel {

void MainWindow::SwitchTab(const std::string &tab)
{
    Remote.SetPauseRender(true);
    QWidget *const pages[] = {WaitPanel, ConnectPanel, AuthPanel, SelectPanel};
    QWidget *page = tab == "waiting"      ? WaitPanel
                    : tab == "connecting" ? ConnectPanel
                    : tab == "authoring"  ? AuthPanel
                    : tab == "select"     ? SelectPanel
                                          : nullptr;
    if (page != nullptr) {
        // A page already shown stays as it is, so a repeated "waiting" keeps the brand guide open.
        if (OwnVisible(page))
            return;
        if (page == WaitPanel) {
            WaitPrimaryPanel->show();
            WaitBrandPanel->hide();
            WaitWizardPanel->hide();
        }
        for (QWidget *p : pages)
            p->setVisible(p == page);
        BtnGroup->hide();
        ActionBtnGroup->hide();
        RemotePanel->hide();
        return;
    }
    // Any other name is the mirroring page, shown only while its side-pane button is down.
    if (!RemoteBtn->isChecked())
        return;
    Remote.SetPauseRender(false);
    if (OwnVisible(RemotePanel))
        return;
    for (QWidget *p : pages)
        p->hide();
    BtnGroup->show();
    ActionBtnGroup->show();
    RemotePanel->show();
}

void MainWindow::RemoteBtnClick()
{
    SwitchTab("");
    Remote.ResizeNavigationBar();
}

} // namespace pivrel
