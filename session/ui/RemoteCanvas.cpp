/*
 * Shows the remote picture scaled into the widget with its aspect ratio kept, and forwards mouse
 * and wheel input to callbacks. bitmap_ holds the current image: SetBitmapSize and ClearBitmap
 * replace it with black, and ShowPicture replaces it with an RGB32 frame. Each of these schedules
 * a repaint. paintEvent fills the margins around PictureRect, draws the image into it and then
 * calls OnPainted. The input handlers turn Qt buttons and modifiers into TShiftState flags and
 * pass widget coordinates as floats.
 */
#include "RemoteCanvas.h"

#include "session/video/VideoStreamFormat.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pivrel {

namespace {
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState shift;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

TShiftState ShiftOf(const QMouseEvent &event)
{
    TShiftState shift = ShiftOf(event.modifiers(), event.buttons());
    const QPointingDevice *device = event.pointingDevice();
    // Mouse events that a touch screen produced are marked ssTouch.
    if (device && device->type() == QInputDevice::DeviceType::TouchScreen)
        shift |= ssTouch;
    return shift;
}

// Buttons other than left, right and middle return false, and the handlers then drop the event.
bool ButtonOf(Qt::MouseButton qtButton, TMouseButton &button)
{
    switch (qtButton) {
    case Qt::LeftButton:
        button = TMouseButton::mbLeft;
        return true;
    case Qt::RightButton:
        button = TMouseButton::mbRight;
        return true;
    case Qt::MiddleButton:
        button = TMouseButton::mbMiddle;
        return true;
    default:
        return false;
    }
}

} // namespace

// It starts as a 1x1 black image so that PictureRect and painting always have a non-null image.
TRemoteCanvas::TRemoteCanvas(QWidget *parent) : QWidget(parent), bitmap_(1, 1, QImage::Format_RGB32)
{
    bitmap_.fill(Qt::black);
    setMouseTracking(true);
    // Every pixel is painted here, margins included: the parents need not paint under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TRemoteCanvas::SetBitmapSize(int width, int height)
{
    // A size that is not allowed leaves the current image unchanged.
    if (!FrameSizeAllowed(width, height))
        return;
    bitmap_ = QImage(width, height, QImage::Format_RGB32);
    bitmap_.fill(Qt::black);
    update();
}

void TRemoteCanvas::ClearBitmap()
{
    // A new image: the current one may share a video frame's rows.
    SetBitmapSize(bitmap_.width(), bitmap_.height());
}

void TRemoteCanvas::ShowPicture(const QImage &picture)
{
    if (picture.isNull() || picture.format() != QImage::Format_RGB32)
        return;
    // QImage assignment shares the pixel data without copying it.
    bitmap_ = picture;
    update();
}

QRectF TRemoteCanvas::PictureRect() const
{
    const double w = width();
    const double h = height();
    if (w <= 0 || h <= 0 || bitmap_.isNull())
        return {};
    // A wider frame is letterboxed and a taller one pillarboxed. Example: a 1080x2400 frame
    // (aspect 0.45) in an 800x600 widget is shown 270 wide at x = 265.
    const double aspect = static_cast<double>(bitmap_.width()) / bitmap_.height();
    if (aspect >= w / h) {
        const double shown = w / aspect;
        return {0, (h - shown) / 2, w, shown};
    }
    const double shown = aspect * h;
    return {(w - shown) / 2, 0, shown, h};
}

void TRemoteCanvas::paintEvent(QPaintEvent *)
{
    {
        QPainter painter(this);
        const QRectF picture = PictureRect();
        // The picture covers its edge pixels only in part: they are filled first.
        const QRegion margins = QRegion(rect()) - QRegion(picture.toAlignedRect().adjusted(1, 1, -1, -1));
        for (const QRect &margin : margins)
            painter.fillRect(margin, palette().window());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The image is stretched into the fractional rectangle, and smooth scaling softens the
        // resampling.
        painter.drawImage(picture, bitmap_);
    }
    // The painter's block has already ended, so painting is finished when OnPainted runs.
    if (OnPainted)
        OnPainted();
}

void TRemoteCanvas::HandlePress(QMouseEvent *event, bool isDouble)
{
    TMouseButton button;
    if (!OnMouseDown || !ButtonOf(event->button(), button))
        return;
    TShiftState shift = ShiftOf(*event);
    // Qt delivers the second press of a double click here, not to mousePressEvent.
    if (isDouble)
        shift |= ssDouble;
    // The coordinates are in widget units, not picture pixels. The handler maps them.
    OnMouseDown(button, shift, static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
}

void TRemoteCanvas::mousePressEvent(QMouseEvent *event) { HandlePress(event, false); }

void TRemoteCanvas::mouseDoubleClickEvent(QMouseEvent *event) { HandlePress(event, true); }

void TRemoteCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    TMouseButton button;
    if (!OnMouseUp || !ButtonOf(event->button(), button))
        return;
    // On release, Qt's buttons() no longer includes the released button, so its flag is absent
    // from the shift state.
    OnMouseUp(button, ShiftOf(*event), static_cast<float>(event->position().x()),
              static_cast<float>(event->position().y()));
}

void TRemoteCanvas::mouseMoveEvent(QMouseEvent *event)
{
    // Because mouse tracking is on, moves arrive even with no button held.
    if (OnMouseMove)
        OnMouseMove(ShiftOf(*event), static_cast<float>(event->position().x()),
                    static_cast<float>(event->position().y()));
}

void TRemoteCanvas::leaveEvent(QEvent *)
{
    if (OnMouseLeave)
        OnMouseLeave();
}

void TRemoteCanvas::wheelEvent(QWheelEvent *event)
{
    bool handled = false;
    // angleDelta is in eighths of a degree, so a usual wheel notch is 120.
    if (OnMouseWheel)
        OnMouseWheel(ShiftOf(event->modifiers(), event->buttons()), event->angleDelta().y(), handled);
    // An event left unhandled is not accepted, so Qt passes the wheel event on to the parent
    // widget.
    event->setAccepted(handled);
}

} // namespace pivrel
