#include "RemoteCanvasWidget.h"

#include "session/video/BgraConversion.h"
#include "session/video/BgraPicture.h"
#include "session/video/PictureSize.h"
#include "session/video/VideoStreamFormat.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QWheelEvent>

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
        area.isEmpty() ? PictureSize{1, 1} : FitPicture({width, height}, {area.width(), area.height()}).Size();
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
    // The margins stay as they are while the frame keeps its size. A frame is
    // painted now rather than from a queued update: one event-loop pass less a frame.
    if (frameSize == frameSize_) {
        repaint(PictureRect().toAlignedRect());
        return;
    }
    frameSize_ = frameSize;
    update();
}

QSize RemoteCanvasWidget::AreaPixels() const
{
    // Whole pixels inside the control: at a ratio like 1.5 an odd width ends
    // halfway through a pixel, which the control does not paint.
    const double ratio = devicePixelRatioF();
    const auto whole = [](double pixels) { return static_cast<int>(std::floor(pixels + 1e-6)); };
    return {whole(width() * ratio), whole(height() * ratio)};
}

QRect RemoteCanvasWidget::PictureDeviceRect() const
{
    const QSize area = AreaPixels();
    if (area.isEmpty() || frameSize_.isEmpty())
        return {};
    const PicturePlace place = FitPicture({frameSize_.width(), frameSize_.height()}, {area.width(), area.height()});
    return {place.X, place.Y, place.Width, place.Height};
}

QRectF RemoteCanvasWidget::PictureRect() const
{
    const QRectF device = PictureDeviceRect();
    const double ratio = devicePixelRatioF();
    return {device.topLeft() / ratio, device.size() / ratio};
}

void RemoteCanvasWidget::paintEvent(QPaintEvent *)
{
    {
        QPainter painter(this);
        // Drawn in device pixels, so that the picture and the margins meet on
        // whole pixels at any device-pixel ratio.
        const double ratio = devicePixelRatioF();
        painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
        const QRect picture = PictureDeviceRect();
        const QRect all = QRectF(QPointF(), QSizeF(size()) * ratio).toAlignedRect();
        // Black like the window around it, whatever the palette says.
        for (const QRect &margin : QRegion(all) - QRegion(picture))
            painter.fillRect(margin, Qt::black);
        // A picture of the size shown is drawn without scaling; until one
        // follows a resize it is scaled into the place.
        drawnScaled_ = bitmap_.size() != picture.size();
        if (drawnScaled_) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(picture), bitmap_);
        } else {
            painter.drawImage(picture.topLeft(), bitmap_);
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
