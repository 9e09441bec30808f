#pragma once

#include "bench/H264Stream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pivrel::bench {

// Decode + conversion to the size one bench window shows the frames at.
struct ShownReference {
    std::string window;
    int shownWidth = 0; // FitPicture into the window's image control
    int shownHeight = 0;
    double cpuMsPerFrame = 0;          // thread CPU time of decode + convert to that size, per frame
    std::vector<std::uint64_t> hashes; // HashBgraRows of every frame converted to that size, by index
};

// FFmpeg alone on a stream: the floor the client's path is compared with.
struct ReferenceResult {
    int width = 0;
    int height = 0;
    int frames = 0;
    double decodeFps = 0;                // decoder alone, 1 thread, as fast as it goes (median of 3)
    std::vector<double> decodeLatencyMs; // per frame, send to decoded, packets fed at the frame rate
    std::vector<double> convertMs;       // swscale alone, YUV420P to BGRA at the same size, per frame
    double cpuMsPerFrame = 0;            // thread CPU time of decode + convert at the same size, per frame
    std::vector<ShownReference> shown;   // one for each bench window, in kBenchWindows's order
};

// One pass of the decoder alone over the stream, as fast as it goes: frames per second.
double DecoderAloneFps(const H264Stream &stream);

bool RunReference(const H264Stream &stream, int fps, ReferenceResult &result, std::string &error);

} // namespace pivrel::bench
