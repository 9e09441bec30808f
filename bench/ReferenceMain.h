#pragma once

#include "bench/H264Stream.h"

#include <string>

namespace pivrel::bench {

// "reference": FFmpeg alone on the stream; writes the frame hashes for the client run.
int RunReferenceCommand(const H264Stream &stream, int fps, const std::string &hashPath);

} // namespace pivrel::bench
