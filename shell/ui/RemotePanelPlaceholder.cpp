// Stand-ins for the mirroring page's controls, with their names, places and
// first states, until the session's own widgets take this spot.
#include "shell/ui/LayoutKit.h"
#include "shell/ui/MainFormLayout.h"
#include "shell/ui/PictureBox.h"

namespace pivrel {
namespace {

// Builds a hidden button group laid out in the given direction, with one cell of the given size
// per (object name, icon name) pair. It appends each new button to made in the order of cells, so
// callers index made by that order.
QFrame *NavigationGroup(QWidget *parent, const char *name, QBoxLayout::Direction direction,
                        std::initializer_list<std::pair<const char *, const char *>> cells, QSize cell,
                        std::vector<QAbstractButton *> &made)
{
    QFrame *group = MakeButtonGroup(parent, name, direction);
    for (const auto &[cellName, icon] : cells)
        made.push_back(AddGroupCell(group, cellName, icon, QString(), cell));
    // The group starts hidden, like the foot and arm panels.
    group->hide();
    return group;
}

} // namespace

// Creates the remote panel with its layers in one grid cell of its own layout, stores each control
// in c, and adds the panel, hidden, as a layer of stack.
void BuildRemotePanel(QWidget *rightPanel, QGridLayout *stack, MainFormControls &c)
{
    QFrame *remote = MakePanel(rightPanel, "RemotePanel");
    c.RemotePanel = remote;
    // Canvas, foot and arm all share cell 0,0. Only their alignment pins the foot to the bottom
    // edge and the arm to the right edge, so both overlay the canvas.
    QGridLayout *layers = Stack(remote);
    auto *canvas = new PictureBox(remote);
    canvas->setObjectName(QStringLiteral("RemoteCanvas"));
    c.RemoteCanvas = canvas;
    layers->addWidget(canvas, 0, 0);

    QFrame *foot = MakePanel(remote, "FootPanel");
    // 28 px matches the height of the horizontal cells (60×28), as the arm's 28 px width matches
    // the vertical cells (28×60).
    foot->setFixedHeight(28);
    foot->hide();
    layers->addWidget(foot, 0, 0, Qt::AlignBottom);
    c.FootPanel = foot;
    QFrame *arm = MakePanel(remote, "ArmPanel");
    arm->setFixedWidth(28);
    arm->hide();
    layers->addWidget(arm, 0, 0, Qt::AlignRight);
    c.ArmPanel = arm;

    std::vector<QAbstractButton *> horizon;
    c.HorizonAction = NavigationGroup(remote, "HorizonAction", QBoxLayout::LeftToRight,
                                      {{"HBackBtn", "back"}, {"HHomeBtn", "home"}, {"HSwitchBtn", "appswitch"}},
                                      QSize(60, 28), horizon);
    // Indices follow the cells list. Horizontal runs back, home, switch from left to right.
    // Vertical runs switch, home, back from top to bottom.
    c.HBackBtn = horizon[0];
    c.HHomeBtn = horizon[1];
    c.HSwitchBtn = horizon[2];
    std::vector<QAbstractButton *> vertical;
    c.VerticalAction = NavigationGroup(remote, "VerticalAction", QBoxLayout::TopToBottom,
                                       {{"VSwitchBtn", "appswitch"}, {"VHomeBtn", "home"}, {"VBackBtn", "back"}},
                                       QSize(28, 60), vertical);
    c.VSwitchBtn = vertical[0];
    c.VHomeBtn = vertical[1];
    c.VBackBtn = vertical[2];

    remote->hide();
    AddStackedLayer(stack, remote);
}

} // namespace pivrel
