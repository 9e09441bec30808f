#pragma once

#include "bench/H264Stream.h"

#include <string>

namespace pivrel::bench {

// "client": the client's real path on the stream in one bench window (its
// frame hashes read from <hashPath>.<window name>), one mode per run:
//   throughput  the stream sent as fast as the client reads it
//   latency     sent at fps; latency, drops, CPU per frame, peak RSS, open to first frame
//   control     sent at fps while mouse presses are put on the picture
int RunClientCommand(int argc, char **argv, const H264Stream &stream, const std::string &hashPath,
                     const std::string &mode, const std::string &windowName, int fps);

} // namespace pivrel::bench
