#pragma once

#include "session/video/PictureSize.h"

namespace pivrel::bench {

// The image control's size in the client's run (offscreen: one device pixel a
// pixel), which is also the size the reference converts to.
inline constexpr PictureSize kShownArea{440, 960};

} // namespace pivrel::bench
