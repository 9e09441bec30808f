// Navigation bar of a session: back, home and app switch against the
// picture's edge, and the window and image control it works on.
// User-interface thread only.
#include "RemoteScreen.h"

#include "session/input/Rounding.h"
#include "session/navigation/NavigationLayout.h"
#include "session/ui/NavigationButtonGroup.h"

#include <QWidget>

namespace pivrel {

void TRemote::SetForm(QWidget *value)
{
    FForm = value;
    FHwnd = value ? static_cast<std::uintptr_t>(value->winId()) : 0;
}

void TRemote::SetRemoteCanvas(TRemoteCanvas *value)
{
    FRemoteCanvas = value;
    if (!value)
        return;
    value->SetBitmapSize(1, 1);
    // The right button is the phone's back key, never a context menu.
    value->setContextMenuPolicy(Qt::PreventContextMenu);
    value->OnMouseWheel = [this](TShiftState shift, int delta, bool &handled) {
        RemoteCanvasMouseWheel(shift, delta, handled);
    };
    value->OnMouseDown = [this](TMouseButton button, TShiftState shift, float x, float y) {
        RemoteCanvasMouseDown(button, shift, x, y);
    };
    value->OnMouseUp = [this](TMouseButton button, TShiftState shift, float x, float y) {
        RemoteCanvasMouseUp(button, shift, x, y);
    };
    value->OnMouseMove = [this](TShiftState shift, float x, float y) { RemoteCanvasMouseMove(shift, x, y); };
    value->OnMouseLeave = [this] { RemoteCanvasMouseLeave(); };
}

void TRemote::ResizeNavigationBar()
{
    if (!FRemotePanel || !FFootPanel || !FArmPanel || !FHorizonAction || !FVerticalAction)
        return;
    const TNavigationLayout layout = LayoutNavigationBar(
        {FConnected.load(), FShowNavigationBar, static_cast<double>(FRemotePanel->width()),
         static_cast<double>(FRemotePanel->height()), static_cast<double>(FVerticalAction->width()),
         static_cast<double>(FHorizonAction->height()), {FDeviceWidth.load(), FDeviceHeight.load()}});
    // Widgets sit on whole pixels; the bar's length follows from its button size (three buttons).
    switch (layout.kind) {
    case TNavigationBarKind::Unchanged:
        return;
    case TNavigationBarKind::Hidden:
        FArmPanel->hide();
        FVerticalAction->hide();
        FFootPanel->hide();
        FHorizonAction->hide();
        return;
    case TNavigationBarKind::Vertical:
        FFootPanel->hide();
        FHorizonAction->hide();
        FVerticalAction->show();
        FVerticalAction->move(RoundHalfEven(layout.left), RoundHalfEven(layout.top));
        FVerticalAction->SetButtonSize(layout.buttonSize);
        if (layout.filler == 0) {
            FArmPanel->hide();
        } else {
            FArmPanel->setFixedWidth(RoundHalfEven(layout.filler));
            FArmPanel->show();
        }
        return;
    case TNavigationBarKind::Horizontal:
        FArmPanel->hide();
        FVerticalAction->hide();
        FHorizonAction->show();
        FHorizonAction->move(RoundHalfEven(layout.left), RoundHalfEven(layout.top));
        FHorizonAction->SetButtonSize(layout.buttonSize);
        if (layout.filler == 0) {
            FFootPanel->hide();
        } else {
            FFootPanel->setFixedHeight(RoundHalfEven(layout.filler));
            FFootPanel->show();
        }
        return;
    }
}

} // namespace pivrel
