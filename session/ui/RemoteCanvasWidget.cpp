#include "RemoteCanvasWidget.h"

#include "session/video/BgraConversion.h"
#include "session/video/BgraPicture.h"
#include "session/video/PictureSize.h"
#include "session/video/VideoStreamFormat.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pivrel {

namespace {
ShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    ShiftState shift;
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

ShiftState ShiftOf(const QMouseEvent &event)
{
    ShiftState shift = ShiftOf(event.modifiers(), event.buttons());
    const QPointingDevice *device = event.pointingDevice();
    if (device && device->type() == QInputDevice::DeviceType::TouchScreen)
        shift |= ssTouch;
    return shift;
}

// A black picture in the memory converted frames use: a fresh buffer costs a
// few page faults there, where a plain QImage costs one every 4 KiB.
QImage BlackPicture(QSize size)
{
    const FramePtr frame = AllocBgraFrame(size.width(), size.height());
    QImage picture = frame ? WrapBgraFrame(*frame) : QImage();
    if (picture.isNull()) {
        picture = QImage(size, QImage::Format_RGB32);
        picture.fill(Qt::black);
    }
    return picture;
}

bool ButtonOf(Qt::MouseButton qtButton, MouseButton &button)
{
    switch (qtButton) {
    case Qt::LeftButton:
        button = MouseButton::mbLeft;
        return true;
    case Qt::RightButton:
        button = MouseButton::mbRight;
        return true;
    case Qt::MiddleButton:
        button = MouseButton::mbMiddle;
        return true;
    default:
        return false;
    }
}

} // namespace

RemoteCanvasWidget::RemoteCanvasWidget(QWidget *parent) : QWidget(parent), bitmap_(1, 1, QImage::Format_RGB32)
{
    bitmap_.fill(Qt::black);
    setMouseTracking(true);
    // Every pixel is painted here, margins included: the parents need not paint under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RemoteCanvasWidget::SetBitmapSize(int width, int height)
{
    if (!FrameSizeAllowed(width, height))
        return;
    frameSize_ = QSize(width, height);
    // Black needs no more pixels than are shown; a control without room shows none.
    const QSize area = AreaPixels();
    const PictureSize shown =
        area.isEmpty() ? PictureSize{1, 1} : FitPictureSize({width, height}, {area.width(), area.height()});
    bitmap_ = BlackPicture(QSize(shown.Width, shown.Height));
    update();
}

void RemoteCanvasWidget::ClearBitmap()
{
    // A new image: the current one may share a video frame's rows.
    bitmap_ = BlackPicture(bitmap_.size());
    update();
}

void RemoteCanvasWidget::ShowPicture(const QImage &picture, QSize frameSize)
{
    if (picture.isNull() || picture.format() != QImage::Format_RGB32 ||
        !FrameSizeAllowed(frameSize.width(), frameSize.height()))
        return;
    bitmap_ = picture;
    frameSize_ = frameSize;
    update();
}

QSize RemoteCanvasWidget::AreaPixels() const
{
    const double ratio = devicePixelRatioF();
    return {static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio))};
}

QRectF RemoteCanvasWidget::PictureRect() const
{
    const double w = width();
    const double h = height();
    if (w <= 0 || h <= 0 || frameSize_.isEmpty())
        return {};
    const double aspect = static_cast<double>(frameSize_.width()) / frameSize_.height();
    if (aspect >= w / h) {
        const double shown = w / aspect;
        return {0, (h - shown) / 2, w, shown};
    }
    const double shown = aspect * h;
    return {(w - shown) / 2, 0, shown, h};
}

void RemoteCanvasWidget::paintEvent(QPaintEvent *)
{
    {
        QPainter painter(this);
        const QRectF picture = PictureRect();
        // The picture covers its edge pixels only in part: they are filled first.
        const QRegion margins = QRegion(rect()) - QRegion(picture.toAlignedRect().adjusted(1, 1, -1, -1));
        for (const QRect &margin : margins)
            painter.fillRect(margin, palette().window());
        // A picture of the size shown is drawn without scaling; until one
        // follows a resize, or when the frame is smaller than the room, it is scaled.
        const QSizeF shown = QSizeF(bitmap_.size()) / devicePixelRatioF();
        if (std::abs(shown.width() - picture.width()) < 1 && std::abs(shown.height() - picture.height()) < 1) {
            painter.drawImage(QRectF(picture.center() - QPointF(shown.width(), shown.height()) / 2, shown), bitmap_);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(picture, bitmap_);
        }
    }
    if (OnPainted)
        OnPainted();
}

void RemoteCanvasWidget::resizeEvent(QResizeEvent *)
{
    if (OnResized)
        OnResized();
}

void RemoteCanvasWidget::HandlePress(QMouseEvent *event, bool isDouble)
{
    MouseButton button;
    if (!OnMouseDown || !ButtonOf(event->button(), button))
        return;
    ShiftState shift = ShiftOf(*event);
    if (isDouble)
        shift |= ssDouble;
    OnMouseDown(button, shift, static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
}

void RemoteCanvasWidget::mousePressEvent(QMouseEvent *event) { HandlePress(event, false); }

void RemoteCanvasWidget::mouseDoubleClickEvent(QMouseEvent *event) { HandlePress(event, true); }

void RemoteCanvasWidget::mouseReleaseEvent(QMouseEvent *event)
{
    MouseButton button;
    if (!OnMouseUp || !ButtonOf(event->button(), button))
        return;
    OnMouseUp(button, ShiftOf(*event), static_cast<float>(event->position().x()),
              static_cast<float>(event->position().y()));
}

void RemoteCanvasWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (OnMouseMove)
        OnMouseMove(ShiftOf(*event), static_cast<float>(event->position().x()),
                    static_cast<float>(event->position().y()));
}

void RemoteCanvasWidget::leaveEvent(QEvent *)
{
    if (OnMouseLeave)
        OnMouseLeave();
}

void RemoteCanvasWidget::wheelEvent(QWheelEvent *event)
{
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(ShiftOf(event->modifiers(), event->buttons()), event->angleDelta().y(), handled);
    event->setAccepted(handled);
}

} // namespace pivrel
