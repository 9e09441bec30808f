/*
 * Decodes an H.264 stream read from a file descriptor into frames a test can inspect.
 * ReadDeviceInfo must take the fixed 68-byte header first. ReadUntil then reads packets, each a
 * 12-byte header (a 64-bit pts and a 32-bit length) followed by its payload. Packets whose pts has
 * every bit set are parameter sets; they are held in pendingConfig_ and put in front of the next
 * picture packet. Decode feeds each picture packet to libavcodec and passes every frame, copied
 * into packed planes, to the caller's callback until it returns true.
 */
#include "tests/tools/support/TestDecoder.h"

#include "platform/net/BigEndian.h"

#include <poll.h>
#include <unistd.h>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace pivrel::testing {

using Clock = std::chrono::steady_clock;

struct TestDecoder::Impl {
    AVCodecContext *ctx = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    ~Impl()
    {
        avcodec_free_context(&ctx);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

TestDecoder::TestDecoder(int videoFd) : impl_(std::make_unique<Impl>()), fd_(videoFd)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    impl_->ctx = avcodec_alloc_context3(codec);
    avcodec_open2(impl_->ctx, codec, nullptr);
    impl_->frame = av_frame_alloc();
    impl_->packet = av_packet_alloc();
}

TestDecoder::~TestDecoder() = default;

bool TestDecoder::ReadExactWithin(uint8_t *data, size_t size, Clock::time_point until)
{
    while (size > 0) {
        // The remaining time is worked out again on each pass, so all reads of one call share a
        // single deadline. A 12-byte header that arrives as 5 and then 7 bytes takes two passes.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd p{fd_, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            return false;
        const ssize_t n = ::read(fd_, data, size);
        // End of file or a read error fails the whole read.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool TestDecoder::ReadDeviceInfo(DeviceInfo &info, std::chrono::milliseconds timeout)
{
    uint8_t bytes[68];
    if (!ReadExactWithin(bytes, sizeof bytes, Clock::now() + timeout))
        return false;
    // The name takes the first 64 bytes, and byte 63 is forced to 0 so the string always ends
    // inside the buffer; width and height follow at offsets 64 and 66.
    bytes[63] = 0;
    info.name = reinterpret_cast<const char *>(bytes);
    info.width = GetU16(bytes + 64);
    info.height = GetU16(bytes + 66);
    return true;
}

bool TestDecoder::ReadUntil(const std::function<bool(const DecodedFrame &)> &done, std::chrono::milliseconds timeout)
{
    const auto until = Clock::now() + timeout;
    for (;;) {
        uint8_t header[12];
        if (!ReadExactWithin(header, sizeof header, until))
            return false;
        const uint64_t pts = GetU64(header);
        const uint32_t length = GetU32(header + 8);
        // Rejects an empty payload, a payload over 1<<26 (67108864) bytes, and a pts with its top
        // bit set unless every bit is set, such as 0x8000000000000001.
        if (length == 0 || length > (1u << 26) || (pts >> 63 && pts != ~uint64_t{0}))
            return false;
        std::vector<uint8_t> payload(length);
        if (!ReadExactWithin(payload.data(), length, until))
            return false;
        if (pts == ~uint64_t{0}) {
            // Parameter sets alone make no frame; they go in front of the next picture.
            ++configPackets_;
            pendingConfig_.insert(pendingConfig_.end(), payload.begin(), payload.end());
            continue;
        }
        ++dataPackets_;
        // Held config bytes go in front of the picture bytes and are then cleared, so each set is
        // used once.
        payload.insert(payload.begin(), pendingConfig_.begin(), pendingConfig_.end());
        pendingConfig_.clear();
        bool finished = false;
        if (!Decode(payload, done, finished))
            return false;
        if (finished)
            return true;
    }
}

bool TestDecoder::Decode(const std::vector<uint8_t> &payload, const std::function<bool(const DecodedFrame &)> &done,
                         bool &finished)
{
    AVPacket *packet = impl_->packet;
    if (av_new_packet(packet, static_cast<int>(payload.size())) < 0)
        return false;
    // The one packet is reused: after sending, the unref releases its buffer for the next
    // av_new_packet.
    std::memcpy(packet->data, payload.data(), payload.size());
    const int sent = avcodec_send_packet(impl_->ctx, packet);
    av_packet_unref(packet);
    if (sent < 0)
        return false;
    for (;;) {
        const int r = avcodec_receive_frame(impl_->ctx, impl_->frame);
        // EAGAIN means the decoder wants more input, so every frame from this packet has been
        // handed out.
        if (r == AVERROR(EAGAIN))
            return true;
        if (r < 0)
            return false;
        const AVFrame *f = impl_->frame;
        DecodedFrame out;
        out.width = f->width;
        out.height = f->height;
        // Rows are copied without the decoder's line padding, and chroma planes take half the
        // width and height, so 880x1920 gives 440x960 chroma.
        auto copyPlane = [](std::vector<uint8_t> &dst, const uint8_t *src, int stride, int w, int h) {
            dst.resize(static_cast<size_t>(w) * h);
            for (int row = 0; row < h; ++row)
                std::memcpy(dst.data() + static_cast<size_t>(row) * w, src + static_cast<ptrdiff_t>(row) * stride,
                            static_cast<size_t>(w));
        };
        copyPlane(out.y, f->data[0], f->linesize[0], f->width, f->height);
        copyPlane(out.u, f->data[1], f->linesize[1], f->width / 2, f->height / 2);
        copyPlane(out.v, f->data[2], f->linesize[2], f->width / 2, f->height / 2);
        av_frame_unref(impl_->frame);
        // finished is set but the loop goes on, handing out any further frames until EAGAIN.
        if (done(out))
            finished = true;
    }
}

} // namespace pivrel::testing
