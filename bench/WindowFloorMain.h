#pragma once

#include <string>

namespace pivrel::bench {

// "floor": the client's window in a bench window with no session, its image
// control repainted at 60 fps with a still picture of the size a frame of the
// given size is shown at; prints its peak RSS, the memory the window costs
// before any video.
int RunWindowFloorCommand(int argc, char **argv, const std::string &windowName, const std::string &frameSize);

} // namespace pivrel::bench
