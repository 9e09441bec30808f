#include "shell/main/MenuPlacement.h"

#include <cmath>

namespace pivrel {

QRect MenuPlacement(QPointF P, const QRect &WorkArea, QSize Panel, double scale)
{
    // Edges as the work area's outer bounds: a menu touching them ends there.
    const double right = WorkArea.x() + WorkArea.width();
    const double bottom = WorkArea.y() + WorkArea.height();
    const double w = Panel.width() * scale;
    const double h = Panel.height() * scale;
    double x = P.x();
    double y = P.y();
    if (x + w > right)
        x = right - w;
    if (y + h > bottom)
        y = bottom - h;
    const int left = static_cast<int>(std::lround(x));
    const int top = static_cast<int>(std::lround(y));
    return QRect(QPoint(left, top), QSize(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))));
}

} // namespace pivrel
