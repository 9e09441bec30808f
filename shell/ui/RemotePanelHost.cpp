// The mirroring page: the session's own panel, with the layout's names on the
// controls the shell and the session drive.
#include "shell/ui/LayoutKit.h"
#include "shell/ui/MainFormLayout.h"

#include "session/ui/NavigationButtonGroup.h"
#include "session/ui/RemoteCanvasWidget.h"
#include "session/ui/RemotePanelWidget.h"

namespace pivrel {
namespace {

// Names a bar's button and gives it the picture of the action image list.
QAbstractButton *NameButton(NavigationButtonGroup *bar, const char *button, const char *name, int picture)
{
    auto *found = bar->findChild<QAbstractButton *>(QString::fromLatin1(button));
    if (found != nullptr) {
        found->setObjectName(QString::fromLatin1(name));
        found->setIcon(QIcon(ActionBtnPicture(picture)));
    }
    return found;
}

} // namespace

void BuildRemotePanel(QWidget *rightPanel, QGridLayout *stack, MainFormControls &c)
{
    auto *remote = new RemotePanelWidget(rightPanel);
    remote->setObjectName(QStringLiteral("RemotePanel"));
    c.RemotePanel = remote;
    c.RemoteCanvas = remote->Canvas();
    c.FootPanel = remote->FootPanel();
    c.ArmPanel = remote->ArmPanel();
    c.HorizonAction = remote->HorizonAction();
    c.VerticalAction = remote->VerticalAction();
    c.HBackBtn = NameButton(c.HorizonAction, "back", "HBackBtn", 0);
    c.HHomeBtn = NameButton(c.HorizonAction, "home", "HHomeBtn", 1);
    c.HSwitchBtn = NameButton(c.HorizonAction, "appswitch", "HSwitchBtn", 2);
    c.VSwitchBtn = NameButton(c.VerticalAction, "appswitch", "VSwitchBtn", 2);
    c.VHomeBtn = NameButton(c.VerticalAction, "home", "VHomeBtn", 1);
    c.VBackBtn = NameButton(c.VerticalAction, "back", "VBackBtn", 0);
    remote->hide();
    AddStackedLayer(stack, remote);
}

} // namespace pivrel
