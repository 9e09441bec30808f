/*
 * Measures FFmpeg's decoder and swscale alone on a stream, as the baseline the client is compared
 * with. RunReference makes three passes over the same frame payloads. The first learns the frame
 * size, times conversion at that size and hashes every frame at each bench window's shown size.
 * The second makes three unpaced decoder runs, and their median is the decode rate. The third is
 * paced at the given frame rate and records decode latency and thread CPU time, reusing the
 * shown-size converters built in the first pass.
 */
#include "bench/ReferenceBench.h"

#include "bench/BenchWindows.h"
#include "bench/FfmpegPass.h"
#include "bench/Stats.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <memory>
#include <thread>

namespace pivrel::bench {
namespace {

// Takes the payloads by non-const reference because Decoder::Decode does. Example: 600 frames
// decoded in 2000 ms give 600 / 2.0 = 300 fps.
double DecoderAloneFps(std::vector<Payload> &frames)
{
    Decoder decoder;
    const auto start = Clock::now();
    for (Payload &frame : frames)
        decoder.Decode(frame);
    return static_cast<double>(frames.size()) / (Ms(Clock::now() - start) / 1000.0);
}

// A converter to each bench window's shown size, for frames of the given size.
std::vector<std::unique_ptr<Converter>> ShownConverters(PictureSize frame)
{
    std::vector<std::unique_ptr<Converter>> converters;
    for (const BenchWindow &window : kBenchWindows) {
        // The shown size is the frame fitted into the window's canvas area, so it can differ from
        // one window to the next.
        const PictureSize shown = FitPicture(frame, CanvasArea(window, frame)).Size();
        converters.push_back(std::make_unique<Converter>(shown.Width, shown.Height));
    }
    return converters;
}

} // namespace

double DecoderAloneFps(const H264Stream &stream)
{
    std::vector<Payload> frames = FramePayloads(stream);
    return DecoderAloneFps(frames);
}

bool RunReference(const H264Stream &stream, int fps, ReferenceResult &result, std::string &error)
{
    std::vector<Payload> frames = FramePayloads(stream);
    result = {};
    result.frames = static_cast<int>(frames.size());

    // Pass 1, untimed but for the conversion: the frame size, every frame's
    // hash at each shown size, swscale alone at the frame's size.
    std::vector<std::unique_ptr<Converter>> shown;
    {
        Decoder decoder;
        if (!decoder.Ok()) {
            error = "no H.264 decoder";
            return false;
        }
        std::unique_ptr<Converter> converter;
        for (Payload &payload : frames) {
            // Any result but 1 fails the run: the hashes are stored by frame index, so every
            // packet must yield a picture.
            if (decoder.Decode(payload) != 1) {
                error = "the reference decoder did not return a frame for every packet";
                return false;
            }
            const AVFrame &frame = decoder.Frame();
            // Built on the first decoded frame because the frame size is known only then;
            // result.shown is filled in kBenchWindows's order, matching the shown converters.
            if (!converter) {
                result.width = frame.width;
                result.height = frame.height;
                converter = std::make_unique<Converter>(frame.width, frame.height);
                shown = ShownConverters({frame.width, frame.height});
                for (std::size_t i = 0; i < shown.size(); ++i)
                    result.shown.push_back({kBenchWindows[i].name, shown[i]->Width(), shown[i]->Height(), 0, {}});
            }
            // Only the same-size conversion is timed here; the shown-size conversions exist to
            // produce the hashes.
            const auto start = Clock::now();
            if (!converter->Convert(frame)) {
                error = "swscale failed";
                return false;
            }
            result.convertMs.push_back(Ms(Clock::now() - start));
            for (std::size_t i = 0; i < shown.size(); ++i) {
                if (!shown[i]->Convert(frame)) {
                    error = "swscale failed";
                    return false;
                }
                result.shown[i].hashes.push_back(shown[i]->Hash());
            }
        }
    }

    // Pass 2: decoder alone, as fast as it goes.
    std::vector<double> fpsRuns;
    for (int run = 0; run < 3; ++run)
        fpsRuns.push_back(DecoderAloneFps(frames));
    // The median of the three runs.
    result.decodeFps = Percentile(fpsRuns, 50);

    // Pass 3: fed at the frame rate, as a phone sends; decode latency and CPU
    // per frame, the conversion at the same size and to each shown size apart.
    {
        Decoder decoder;
        Converter converter(result.width, result.height);
        // fps is used as a divisor, so it must be above zero. Example: 30 fps gives a period of
        // 33,333,333 ns, and frame i is fed at start plus i periods.
        const auto period = std::chrono::nanoseconds(1'000'000'000 / fps);
        const auto start = Clock::now();
        double decodeCpu = 0;
        double convertCpu = 0;
        std::vector<double> shownCpu(shown.size(), 0.0);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            std::this_thread::sleep_until(start + period * static_cast<long>(i));
            const double cpuStart = ThreadCpuMs();
            const auto sent = Clock::now();
            // When no frame comes out, only decode CPU is counted and no latency is recorded, so
            // decodeLatencyMs can hold fewer entries than there are frames.
            if (decoder.Decode(frames[i]) == 1) {
                result.decodeLatencyMs.push_back(Ms(Clock::now() - sent));
                double at = ThreadCpuMs();
                decodeCpu += at - cpuStart;
                converter.Convert(decoder.Frame());
                convertCpu += ThreadCpuMs() - at;
                for (std::size_t w = 0; w < shown.size(); ++w) {
                    at = ThreadCpuMs();
                    shown[w]->Convert(decoder.Frame());
                    shownCpu[w] += ThreadCpuMs() - at;
                }
            } else {
                decodeCpu += ThreadCpuMs() - cpuStart;
            }
        }
        const double n = static_cast<double>(frames.size());
        // The totals are divided by all packets, not only those that produced a frame. Each shown
        // size gets the same decode time plus its own conversion time.
        result.cpuMsPerFrame = (decodeCpu + convertCpu) / n;
        for (std::size_t w = 0; w < shown.size(); ++w)
            result.shown[w].cpuMsPerFrame = (decodeCpu + shownCpu[w]) / n;
    }
    return true;
}

} // namespace pivrel::bench
