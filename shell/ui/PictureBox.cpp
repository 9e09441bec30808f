/*
 * Draws its pixmap scaled to fit inside the widget, centred, at the stored opacity; both setters
 * schedule a repaint.
 */
#include "shell/ui/PictureBox.h"

#include <QPainter>

#include <algorithm>

namespace pivrel {

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

void PictureBox::SetPicture(const QPixmap &picture)
{
    picture_ = picture;
    update();
}

void PictureBox::SetAlpha(int alpha)
{
    // Out-of-range values clamp; for example, 300 becomes 255.
    alpha_ = std::clamp(alpha, 0, 255);
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    // Nothing is drawn when there is no picture or the widget has no area.
    if (picture_.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(alpha_ / 255.0);
    const QSizeF size = QSizeF(picture_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    // For example, a 400 by 200 picture in a 300 by 300 box scales to 300 by 150 and is drawn at
    // 0,75.
    const QRectF target((width() - size.width()) / 2.0, (height() - size.height()) / 2.0, size.width(), size.height());
    painter.drawPixmap(target, picture_, QRectF(picture_.rect()));
}

} // namespace pivrel
