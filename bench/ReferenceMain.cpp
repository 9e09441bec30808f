/*
 * Runs the reference measurement, writes one hash file per bench window for the client runs, and
 * prints the results as ref.* and ref@<window>.* report lines. It returns 1 when the measurement
 * or any file write fails, and 0 otherwise.
 */
#include "bench/ReferenceMain.h"

#include "bench/BenchReport.h"
#include "bench/HashFile.h"
#include "bench/ReferenceBench.h"

#include <cstdio>

namespace pivrel::bench {

int RunReferenceCommand(const H264Stream &stream, int fps, const std::string &hashPath)
{
    ReferenceResult result;
    std::string error;
    if (!RunReference(stream, fps, result, error)) {
        std::fprintf(stderr, "reference: %s\n", error.c_str());
        return 1;
    }
    for (const ShownReference &shown : result.shown) {
        // Example: a hashPath of out/hashes and a window named wide give out/hashes.wide.
        const std::string path = hashPath + "." + shown.window;
        if (!WriteHashFile(path, {shown.shownWidth, shown.shownHeight, shown.hashes})) {
            std::fprintf(stderr, "reference: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    Report("ref.width", result.width);
    Report("ref.height", result.height);
    Report("ref.frames", result.frames);
    // The stream size in megabytes of 10^6 bytes each.
    Report("ref.stream_mb", static_cast<double>(stream.bytes) / 1e6);
    Report("ref.decode_fps", result.decodeFps);
    ReportPercentiles("ref.decode_ms", result.decodeLatencyMs);
    // A fresh decoder's first frame, a key frame: what frame 0 on the client's screen can't go below.
    if (!result.decodeLatencyMs.empty())
        Report("ref.decode_ms.frame0", result.decodeLatencyMs.front());
    ReportPercentiles("ref.convert_ms", result.convertMs);
    // The mean conversion time turned into a rate: a mean of 2.5 ms gives 1000 / 2.5 = 400 fps.
    Report("ref.convert_fps", 1000.0 / Mean(result.convertMs));
    Report("ref.cpu_ms_per_frame", result.cpuMsPerFrame);
    for (const ShownReference &shown : result.shown) {
        Report("ref@" + shown.window + ".shown_width", shown.shownWidth);
        Report("ref@" + shown.window + ".shown_height", shown.shownHeight);
        Report("ref@" + shown.window + ".cpu_shown_ms_per_frame", shown.cpuMsPerFrame);
    }
    return 0;
}

} // namespace pivrel::bench
