// pivrel-bench-rss <stream.h264> <width>x<height>
// The memory floor of the client's path: decode and convert to the shown size
// only, without Qt and without a copy at the frame's own size.
#include "bench/BenchReport.h"
#include "bench/FfmpegPass.h"
#include "bench/H264Stream.h"

#include <cstdio>

using namespace pivrel::bench;

int main(int argc, char **argv)
{
    // The process before it reads or decodes anything: its libraries loaded, untouched.
    const double startRss = PeakRssMb();
    int width = 0;
    int height = 0;
    if (argc != 3 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width < 1 || height < 1) {
        std::fprintf(stderr, "usage: pivrel-bench-rss <stream.h264> <width>x<height>\n");
        return 2;
    }
    H264Stream stream;
    std::string error;
    if (!LoadH264Stream(argv[1], stream, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<Payload> frames = FramePayloads(stream);
    Decoder decoder;
    Converter shown(width, height);
    for (Payload &frame : frames) {
        if (decoder.Decode(frame) == 1 && !shown.Convert(decoder.Frame())) {
            std::fprintf(stderr, "swscale failed\n");
            return 1;
        }
    }
    Report("rssref.peak_rss_mb", PeakRssMb());
    Report("rssref.start_rss_mb", startRss);
    // It holds the stream twice (as read and cut into frames); not the decoder's memory.
    Report("rssref.bench_data_mb", 2.0 * static_cast<double>(stream.bytes) / 1e6);
    return 0;
}
