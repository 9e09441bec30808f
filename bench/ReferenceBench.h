#pragma once

#include "bench/H264Stream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pivrel::bench {

// FFmpeg alone on a stream: the floor the client's path is compared with.
struct ReferenceResult {
    int width = 0;
    int height = 0;
    int frames = 0;
    double decodeFps = 0;                // decoder alone, 1 thread, as fast as it goes (median of 3)
    std::vector<double> decodeLatencyMs; // per frame, send to decoded, packets fed at the frame rate
    int shownWidth = 0;                  // the size the client shows the frames at (kShownArea fitted)
    int shownHeight = 0;
    std::vector<double> convertMs;     // swscale alone, YUV420P to BGRA at the same size, per frame
    double cpuMsPerFrame = 0;          // thread CPU time of decode + convert at the same size, per frame
    double cpuShownMsPerFrame = 0;     // thread CPU time of decode + convert to the shown size, per frame
    std::vector<std::uint64_t> hashes; // HashBgraRows of every frame converted to the shown size, by index
};

// One pass of the decoder alone over the stream, as fast as it goes: frames per second.
double DecoderAloneFps(const H264Stream &stream);

bool RunReference(const H264Stream &stream, int fps, ReferenceResult &result, std::string &error);

} // namespace pivrel::bench
