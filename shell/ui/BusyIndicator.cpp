/*
 * Draws an accent arc turning over a faint full ring, moved on by a timer that runs only while the
 * widget is shown.
 */
#include "shell/ui/BusyIndicator.h"

#include "shell/ui/DarkSkin.h"

#include <QPainter>

#include <algorithm>

namespace pivrel {

BusyIndicator::BusyIndicator(QWidget *parent) : QWidget(parent)
{
    setFixedSize(40, 40);
    timer_.setInterval(40);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Twelve degrees every 40 ms makes one turn in 30 steps, 1.2 seconds.
        angle_ = (angle_ + 12) % 360;
        update();
    });
}

void BusyIndicator::showEvent(QShowEvent *) { timer_.start(); }
void BusyIndicator::hideEvent(QHideEvent *) { timer_.stop(); }

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height()) - 6;
    const QRectF ring((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 4));
    painter.drawEllipse(ring);
    painter.setPen(QPen(AccentColor(), 4, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree; the 100-degree arc starts at minus angle_, so it
    // moves clockwise as angle_ grows.
    painter.drawArc(ring, -angle_ * 16, 100 * 16);
}

} // namespace pivrel
