#pragma once

#include "session/ShiftState.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace pivrel {

// The image control that shows the phone's screen: its bitmap (32-bit BGRA in
// memory, QImage::Format_RGB32), converted to the size it is shown at and drawn
// 1:1 in device pixels at the place FitPicture gives, centred, with the aspect
// of the phone's frame (drawn scaled only until a picture of the new size
// follows a resize), with black margins beside it.
// Mouse input is handed to the hooks in the control's local coordinates.
// User-interface thread only.
class RemoteCanvasWidget : public QWidget {
    Q_OBJECT
public:
    explicit RemoteCanvasWidget(QWidget *parent = nullptr);

    // May share its rows with a video frame that is written again later:
    // copy() it to keep the picture.
    const QImage &Bitmap() const { return bitmap_; }
    // The phone's frame size, which the picture stands for; the bitmap becomes
    // black, at the size it is shown at. A size no phone has (FrameSizeAllowed)
    // changes nothing.
    void SetBitmapSize(int width, int height);
    // Fills the bitmap with black (the format has no alpha to clear).
    void ClearBitmap();
    // Shows a new Format_RGB32 picture of a frame of frameSize, which becomes
    // the bitmap (sharing its rows, no copy), and repaints once: only the
    // picture's place while the frame keeps its size.
    void ShowPicture(const QImage &picture, QSize frameSize);
    // Whole device pixels the control has for the picture.
    QSize AreaPixels() const;
    // Where the bitmap is drawn, in device pixels of the control and in local coordinates.
    QRect PictureDeviceRect() const;
    QRectF PictureRect() const;
    // Whether the last paint drew the bitmap scaled, not 1:1.
    bool DrawnScaled() const { return drawnScaled_; }

    // Input hooks, fired only when assigned.
    std::function<void(MouseButton button, ShiftState shift, float x, float y)> OnMouseDown;
    std::function<void(MouseButton button, ShiftState shift, float x, float y)> OnMouseUp;
    std::function<void(ShiftState shift, float x, float y)> OnMouseMove;
    std::function<void()> OnMouseLeave;
    std::function<void(ShiftState shift, int wheelDelta, bool &handled)> OnMouseWheel;
    // Fired at the end of every paint, and after every change of size.
    std::function<void()> OnPainted;
    std::function<void()> OnResized;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void HandlePress(QMouseEvent *event, bool isDouble);

    QImage bitmap_;
    QSize frameSize_{1, 1};
    bool drawnScaled_ = false;
};

} // namespace pivrel
