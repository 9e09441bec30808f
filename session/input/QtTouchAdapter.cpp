/*
 * Converts each point of a Qt touch event into a TouchRecord holding the point's id, a phase and
 * its global position in hundredths of a pixel; x 12.3456 gives 1235.
 */
#include "session/input/QtTouchAdapter.h"

#include "platform/math/Rounding.h"

#include <QtGui/QTouchEvent>

namespace pivrel {

namespace {

TouchPhase PhaseOf(QEventPoint::State state, bool cancelled)
{
    if (cancelled)
        return TouchPhase::Up;
    switch (state) {
    case QEventPoint::State::Pressed:
        return TouchPhase::Down;
    case QEventPoint::State::Released:
        return TouchPhase::Up;
    case QEventPoint::State::Updated:
    case QEventPoint::State::Stationary:
        return TouchPhase::Move;
    default:
        return TouchPhase::Other;
    }
}

} // namespace

std::vector<TouchRecord> TouchRecordsOf(const QTouchEvent &event)
{
    std::vector<TouchRecord> records;
    const bool cancelled = event.type() == QEvent::TouchCancel;
    for (const QEventPoint &point : event.points()) {
        const QPointF global = point.globalPosition();
        // The position is scaled by 100 before rounding, so two decimals survive in an integer.
        records.push_back({static_cast<std::uint32_t>(point.id()), PhaseOf(point.state(), cancelled),
                           RoundHalfEven(global.x() * 100), RoundHalfEven(global.y() * 100)});
    }
    return records;
}

} // namespace pivrel
