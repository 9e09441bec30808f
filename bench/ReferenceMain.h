#pragma once

#include "bench/H264Stream.h"

#include <string>

namespace pivrel::bench {

// "reference": FFmpeg alone on the stream; writes the frame hashes at each bench
// window's shown size for the client runs, to <hashPath>.<window name>.
int RunReferenceCommand(const H264Stream &stream, int fps, const std::string &hashPath);

} // namespace pivrel::bench
