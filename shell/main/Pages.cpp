// The page area: one page at a time, switched by name.
#include "shell/main/MainWindow.h"

#include "session/RemoteScreen.h"

#include <initializer_list>

namespace pivrel {
namespace {

void Show(QWidget *control) { control->show(); }
void Hide(QWidget *control) { control->hide(); }

} // namespace

void TMainWindow::SwitchTab(const std::string &tab)
{
    Remote.SetPauseRender(true);
    // A page already shown stays as it is, so a repeated "waiting" keeps the brand guide open.
    if (tab == "waiting") {
        if (OwnVisible(WaitPanel))
            return;
        Show(WaitPanel);
        Show(WaitPrimaryPanel);
        for (QWidget *c : std::initializer_list<QWidget *>{WaitBrandPanel, WaitWizardPanel, ConnectPanel, AuthPanel,
                                                           SelectPanel, BtnGroup, ActionBtnGroup, RemotePanel})
            Hide(c);
        return;
    }
    const auto hideSessionControls = [this] {
        Hide(BtnGroup);
        Hide(ActionBtnGroup);
        Hide(RemotePanel);
    };
    if (tab == "connecting") {
        if (OwnVisible(ConnectPanel))
            return;
        Hide(WaitPanel);
        Show(ConnectPanel);
        Hide(AuthPanel);
        Hide(SelectPanel);
        hideSessionControls();
        return;
    }
    if (tab == "authoring") {
        if (OwnVisible(AuthPanel))
            return;
        Hide(WaitPanel);
        Hide(ConnectPanel);
        Show(AuthPanel);
        Hide(SelectPanel);
        hideSessionControls();
        return;
    }
    if (tab == "select") {
        if (OwnVisible(SelectPanel))
            return;
        Hide(WaitPanel);
        Hide(ConnectPanel);
        Hide(AuthPanel);
        Show(SelectPanel);
        hideSessionControls();
        return;
    }
    if (!RemoteBtn->isChecked())
        return;
    Remote.SetPauseRender(false);
    if (OwnVisible(RemotePanel))
        return;
    Hide(WaitPanel);
    Hide(ConnectPanel);
    Hide(AuthPanel);
    Hide(SelectPanel);
    Show(BtnGroup);
    Show(ActionBtnGroup);
    Show(RemotePanel);
}

void TMainWindow::RemoteBtnClick()
{
    SwitchTab("");
    Remote.ResizeNavigationBar();
}

} // namespace pivrel
