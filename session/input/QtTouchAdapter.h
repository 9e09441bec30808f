#pragma once

#include "session/input/TouchRecord.h"

#include <vector>

class QTouchEvent;

namespace pivrel {

// The contacts of a touch event in screen coordinates. A contact that does
// not move is reported as a move, as every contact of the event is; a
// cancelled touch lifts every contact it names.
std::vector<TouchRecord> TouchRecordsOf(const QTouchEvent &event);

} // namespace pivrel
