// Navigation bar of a session: back, home and app switch against the
// picture's edge, and the window it works on.
// User-interface thread only.
#include "RemoteScreen.h"

#include "platform/math/Rounding.h"
#include "session/navigation/NavigationLayout.h"
#include "session/ui/NavigationButtonGroup.h"

#include <QWidget>

namespace pivrel {

namespace {

// Hides the other bar and its filler, then places this bar and sizes its
// filler across the bar (width at the right, height at the bottom).
void ShowBar(QWidget *otherFiller, QWidget *otherBar, NavigationButtonGroup *bar, QWidget *filler,
             const NavigationLayout &layout)
{
    otherFiller->hide();
    otherBar->hide();
    bar->show();
    // Widgets sit on whole pixels; the bar's length follows from its button size (three buttons).
    bar->move(RoundHalfEven(layout.left), RoundHalfEven(layout.top));
    bar->SetButtonSize(layout.buttonSize);
    if (layout.filler == 0) {
        filler->hide();
        return;
    }
    if (bar->Orientation() == Qt::Vertical)
        filler->setFixedWidth(RoundHalfEven(layout.filler));
    else
        filler->setFixedHeight(RoundHalfEven(layout.filler));
    filler->show();
}

} // namespace

void TRemote::SetForm(QWidget *value)
{
    FForm = value;
    FHwnd = value ? static_cast<std::uintptr_t>(value->winId()) : 0;
}

void TRemote::ResizeNavigationBar()
{
    if (!FRemotePanel || !FFootPanel || !FArmPanel || !FHorizonAction || !FVerticalAction)
        return;
    const NavigationLayout layout = LayoutNavigationBar({FConnected.load(),
                                                         FShowNavigationBar,
                                                         static_cast<double>(FRemotePanel->width()),
                                                         static_cast<double>(FRemotePanel->height()),
                                                         static_cast<double>(FVerticalAction->width()),
                                                         static_cast<double>(FHorizonAction->height()),
                                                         {FDeviceWidth.load(), FDeviceHeight.load()}});
    switch (layout.kind) {
    case NavigationBarKind::Unchanged:
        return;
    case NavigationBarKind::Hidden:
        FArmPanel->hide();
        FVerticalAction->hide();
        FFootPanel->hide();
        FHorizonAction->hide();
        return;
    case NavigationBarKind::Vertical:
        ShowBar(FFootPanel, FHorizonAction, FVerticalAction, FArmPanel, layout);
        return;
    case NavigationBarKind::Horizontal:
        ShowBar(FArmPanel, FVerticalAction, FHorizonAction, FFootPanel, layout);
        return;
    }
}

} // namespace pivrel
