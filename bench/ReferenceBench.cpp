#include "bench/ReferenceBench.h"

#include "bench/FrameHash.h"
#include "bench/ShownArea.h"
#include "bench/Stats.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <thread>
#include <utility>

namespace pivrel::bench {
namespace {

// One frame's bytes with the configuration that precedes it joined in front, as
// the decoder receives them, followed by the zero padding the decoder may read.
struct Payload {
    std::vector<std::uint8_t> bytes;
    int size = 0;
};

std::vector<Payload> FramePayloads(const H264Stream &stream)
{
    std::vector<Payload> frames;
    std::vector<std::uint8_t> pending;
    for (const StreamPacket &packet : stream.packets) {
        pending.insert(pending.end(), packet.payload.begin(), packet.payload.end());
        if (packet.config)
            continue;
        Payload payload;
        payload.size = static_cast<int>(pending.size());
        payload.bytes = std::exchange(pending, {});
        payload.bytes.resize(payload.bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        frames.push_back(std::move(payload));
    }
    return frames;
}

// A default decoder context (one thread), as the client opens it.
class Decoder {
public:
    Decoder()
    {
        const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        context_ = avcodec_alloc_context3(codec);
        if (context_ && avcodec_open2(context_, codec, nullptr) != 0)
            avcodec_free_context(&context_);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
    }
    ~Decoder()
    {
        avcodec_free_context(&context_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
    }
    bool Ok() const { return context_ && frame_ && packet_; }

    // Sends one frame's bytes and takes at most one frame, as the client does.
    // -1 on a decoder error, 0 when no frame came out yet, 1 with Frame() filled.
    int Decode(Payload &payload)
    {
        packet_->data = payload.bytes.data();
        packet_->size = payload.size;
        if (avcodec_send_packet(context_, packet_) < 0)
            return -1;
        const int r = avcodec_receive_frame(context_, frame_);
        if (r == AVERROR(EAGAIN))
            return 0;
        return r == 0 ? 1 : -1;
    }
    const AVFrame &Frame() const { return *frame_; }

private:
    AVCodecContext *context_ = nullptr;
    AVFrame *frame_ = nullptr;
    AVPacket *packet_ = nullptr;
};

// YUV420P to BGRA as the client converts: to the size the frame is shown at
// (an area filter when it is smaller), or at the frame's own size.
class Converter {
public:
    explicit Converter(bool toShownSize) : toShownSize_(toShownSize) {}

    bool Convert(const AVFrame &source)
    {
        if (!target_ || width_ != source.width || height_ != source.height) {
            sws_freeContext(scaler_);
            av_frame_free(&target_);
            width_ = source.width;
            height_ = source.height;
            const PictureSize shown = toShownSize_ ? FitPicture({source.width, source.height}, kShownArea).Size()
                                                   : PictureSize{source.width, source.height};
            const bool same = shown.Width == source.width && shown.Height == source.height;
            scaler_ = sws_getContext(source.width, source.height, AV_PIX_FMT_YUV420P, shown.Width, shown.Height,
                                     AV_PIX_FMT_BGRA, same ? SWS_BICUBIC : SWS_AREA, nullptr, nullptr, nullptr);
            target_ = av_frame_alloc();
            target_->format = AV_PIX_FMT_BGRA;
            target_->width = shown.Width;
            target_->height = shown.Height;
            if (!scaler_ || av_frame_get_buffer(target_, 64) != 0)
                return false;
        }
        return sws_scale(scaler_, source.data, source.linesize, 0, source.height, target_->data, target_->linesize) ==
               target_->height;
    }
    int Width() const { return target_ ? target_->width : 0; }
    int Height() const { return target_ ? target_->height : 0; }
    std::uint64_t Hash() const
    {
        return HashBgraRows(target_->data[0], target_->linesize[0], target_->width, target_->height);
    }
    ~Converter()
    {
        sws_freeContext(scaler_);
        av_frame_free(&target_);
    }

private:
    bool toShownSize_;
    int width_ = 0;
    int height_ = 0;
    SwsContext *scaler_ = nullptr;
    AVFrame *target_ = nullptr;
};

double DecoderAloneFps(std::vector<Payload> &frames)
{
    Decoder decoder;
    const auto start = Clock::now();
    for (Payload &frame : frames)
        decoder.Decode(frame);
    return static_cast<double>(frames.size()) / (Ms(Clock::now() - start) / 1000.0);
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

    // Pass 1, untimed but for the conversion: the frame size, every frame's hash, swscale alone.
    {
        Decoder decoder;
        Converter converter(false);
        Converter shown(true);
        if (!decoder.Ok()) {
            error = "no H.264 decoder";
            return false;
        }
        for (Payload &payload : frames) {
            if (decoder.Decode(payload) != 1) {
                error = "the reference decoder did not return a frame for every packet";
                return false;
            }
            const AVFrame &frame = decoder.Frame();
            result.width = frame.width;
            result.height = frame.height;
            const auto start = Clock::now();
            if (!converter.Convert(frame)) {
                error = "swscale failed";
                return false;
            }
            result.convertMs.push_back(Ms(Clock::now() - start));
            if (!shown.Convert(frame)) {
                error = "swscale failed";
                return false;
            }
            result.hashes.push_back(shown.Hash());
            result.shownWidth = shown.Width();
            result.shownHeight = shown.Height();
        }
    }

    // Pass 2: decoder alone, as fast as it goes.
    std::vector<double> fpsRuns;
    for (int run = 0; run < 3; ++run)
        fpsRuns.push_back(DecoderAloneFps(frames));
    result.decodeFps = Percentile(fpsRuns, 50);

    // Pass 3: fed at the frame rate, as a phone sends; decode latency and CPU
    // per frame, the conversion at the same size and to the shown size apart.
    {
        Decoder decoder;
        Converter converter(false);
        Converter shown(true);
        const auto period = std::chrono::nanoseconds(1'000'000'000 / fps);
        const auto start = Clock::now();
        double decodeCpu = 0;
        double convertCpu = 0;
        double shownCpu = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            std::this_thread::sleep_until(start + period * static_cast<long>(i));
            const double cpuStart = ThreadCpuMs();
            const auto sent = Clock::now();
            if (decoder.Decode(frames[i]) == 1) {
                result.decodeLatencyMs.push_back(Ms(Clock::now() - sent));
                const double decoded = ThreadCpuMs();
                decodeCpu += decoded - cpuStart;
                converter.Convert(decoder.Frame());
                const double converted = ThreadCpuMs();
                convertCpu += converted - decoded;
                shown.Convert(decoder.Frame());
                shownCpu += ThreadCpuMs() - converted;
            } else {
                decodeCpu += ThreadCpuMs() - cpuStart;
            }
        }
        const double n = static_cast<double>(frames.size());
        result.cpuMsPerFrame = (decodeCpu + convertCpu) / n;
        result.cpuShownMsPerFrame = (decodeCpu + shownCpu) / n;
    }
    return true;
}

} // namespace pivrel::bench
