#include "bench/ReferenceMain.h"

#include "bench/BenchReport.h"
#include "bench/HashFile.h"
#include "bench/ReferenceBench.h"

#include <sys/resource.h>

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
    if (!WriteHashFile(hashPath, {result.shownWidth, result.shownHeight, result.hashes})) {
        std::fprintf(stderr, "reference: cannot write %s\n", hashPath.c_str());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    Report("ref.width", result.width);
    Report("ref.height", result.height);
    Report("ref.frames", result.frames);
    Report("ref.stream_mb", static_cast<double>(stream.bytes) / 1e6);
    Report("ref.decode_fps", result.decodeFps);
    ReportPercentiles("ref.decode_ms", result.decodeLatencyMs);
    // A fresh decoder's first frame, a key frame: what frame 0 on the client's screen can't go below.
    if (!result.decodeLatencyMs.empty())
        Report("ref.decode_ms.frame0", result.decodeLatencyMs.front());
    ReportPercentiles("ref.convert_ms", result.convertMs);
    Report("ref.convert_fps", 1000.0 / Mean(result.convertMs));
    Report("ref.shown_width", result.shownWidth);
    Report("ref.shown_height", result.shownHeight);
    Report("ref.cpu_ms_per_frame", result.cpuMsPerFrame);
    Report("ref.cpu_shown_ms_per_frame", result.cpuShownMsPerFrame);
    Report("ref.peak_rss_mb", static_cast<double>(usage.ru_maxrss) / 1024.0);
    // It holds the stream twice (as read and cut into frames); not the decoder's memory.
    Report("ref.bench_data_mb", 2.0 * static_cast<double>(stream.bytes) / 1e6);
    return 0;
}

} // namespace pivrel::bench
