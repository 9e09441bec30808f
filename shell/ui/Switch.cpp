/*
 * Paints a checkable button as a rounded track with a round knob. Checked shows an accent track
 * with the knob at the right; unchecked shows a gray track with the knob at the left. A disabled
 * switch draws at half opacity. Its size is fixed at 44×24.
 */
#include "shell/ui/Switch.h"

#include "shell/ui/DarkSkin.h"

#include <QPainter>

namespace pivrel {

Switch::Switch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize Switch::sizeHint() const { return {44, 24}; }

void Switch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // For 44×24 the track is 42×18, and a corner radius of 9 rounds its ends fully.
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    const QColor on = AccentColor();
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? on : QColor(0x4a, 0x4a, 0x4f));
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob is 20 px across, 2 px from the top. x is 2 when off and 44−20−2 = 22 when on.
    const qreal knob = height() - 4.0;
    const qreal x = isChecked() ? width() - knob - 2.0 : 2.0;
    painter.setBrush(QColor(0xf2, 0xf2, 0xf2));
    painter.drawEllipse(QRectF(x, 2.0, knob, knob));
}

} // namespace pivrel
