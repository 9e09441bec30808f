#pragma once

#include <QPointF>
#include <QRect>
#include <QSize>

namespace pivrel {

// The screen rectangle of a menu opened at the mouse point P: the panel's
// size times scale, moved left or up only as far as needed to keep its right
// and bottom edges inside the work area; never moved right or down.
QRect MenuPlacement(QPointF P, const QRect &WorkArea, QSize Panel, double scale);

} // namespace pivrel
