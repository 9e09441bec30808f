// Frames decoded into the pool's pictures must come out as FFmpeg's own
// allocator gives them: same rows, every plane aligned, across a change of size.
#include "session/video/DecoderPictures.h"
#include "tools/simphone/H264Encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace pivrel {
namespace {

constexpr int kFrames = 4;

using Packets = std::vector<std::vector<std::uint8_t>>;

// kFrames frames of a moving texture, one packet each, the configuration bytes in front of the first.
Packets Encode(int width, int height)
{
    simphone::H264Encoder encoder;
    std::string error;
    EXPECT_TRUE(encoder.Open({width, height}, 4'000'000, 60, error)) << error;
    Packets stream;
    std::vector<std::uint8_t> next = encoder.Configuration();
    for (int i = 0; i < kFrames; ++i) {
        simphone::YuvPicture *picture = encoder.Picture();
        EXPECT_NE(picture, nullptr);
        if (!picture)
            return stream;
        for (int plane = 0; plane < 3; ++plane) {
            const int w = plane ? width / 2 : width;
            const int h = plane ? height / 2 : height;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    picture->planes[plane][y * picture->strides[plane] + x] =
                        static_cast<std::uint8_t>((x * 7 + y * 3 + i * 11 + plane * 50) ^ (x * y));
        }
        std::vector<simphone::EncodedPacket> packets;
        EXPECT_TRUE(encoder.Encode(i * 16'667, packets));
        for (const auto &packet : packets)
            next.insert(next.end(), packet.data.begin(), packet.data.end());
        stream.push_back(std::exchange(next, {}));
    }
    return stream;
}

// The visible bytes of every plane of every decoded frame, in order.
struct Decoded {
    std::vector<std::vector<std::uint8_t>> frames;
    bool aligned = true;
    bool ownPages = true; // every picture starts a page of its own, as the pool's do
};

Decoded Decode(const Packets &stream, DecoderPictures *pictures)
{
    Decoded out;
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (pictures)
        pictures->Attach(*decoder);
    EXPECT_EQ(avcodec_open2(decoder.get(), codec, nullptr), 0);
    // Frames stay referenced a while, as the pipeline holds them, so that the pool grows.
    std::vector<FramePtr> held;
    const auto take = [&] {
        FramePtr frame(av_frame_alloc());
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            std::vector<std::uint8_t> bytes;
            for (int plane = 0; plane < 3; ++plane) {
                const int w = plane ? frame->width / 2 : frame->width;
                const int h = plane ? frame->height / 2 : frame->height;
                out.aligned = out.aligned && reinterpret_cast<std::uintptr_t>(frame->data[plane]) % 32 == 0 &&
                              frame->linesize[plane] % 32 == 0;
                for (int y = 0; y < h; ++y) {
                    const std::uint8_t *row = frame->data[plane] + y * frame->linesize[plane];
                    bytes.insert(bytes.end(), row, row + w);
                }
            }
            out.ownPages = out.ownPages && reinterpret_cast<std::uintptr_t>(frame->data[0]) % 4096 == 0;
            out.frames.push_back(std::move(bytes));
            held.push_back(std::move(frame));
            if (held.size() > 2)
                held.erase(held.begin());
            frame.reset(av_frame_alloc());
        }
    };
    PacketPtr packet(av_packet_alloc());
    for (const auto &bytes : stream) {
        EXPECT_EQ(av_new_packet(packet.get(), static_cast<int>(bytes.size())), 0);
        std::copy(bytes.begin(), bytes.end(), packet->data);
        EXPECT_EQ(avcodec_send_packet(decoder.get(), packet.get()), 0);
        av_packet_unref(packet.get());
        take();
    }
    EXPECT_EQ(avcodec_send_packet(decoder.get(), nullptr), 0);
    take();
    return out;
}

struct LayoutCase {
    const char *name;
    int width, height;
};

void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

class DecoderPicturesTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DecoderPicturesTest, FramesMatchFfmpegsOwnPictures)
{
    const LayoutCase &c = GetParam();
    const Packets stream = Encode(c.width, c.height);
    const Decoded own = Decode(stream, nullptr);
    DecoderPictures pictures;
    const Decoded pooled = Decode(stream, &pictures);
    ASSERT_EQ(own.frames.size(), static_cast<std::size_t>(kFrames));
    ASSERT_EQ(pooled.frames.size(), own.frames.size());
    for (std::size_t i = 0; i < own.frames.size(); ++i)
        EXPECT_TRUE(pooled.frames[i] == own.frames[i]) << "frame " << i;
    EXPECT_TRUE(pooled.aligned);
    EXPECT_TRUE(pooled.ownPages);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DecoderPicturesTest,
                         ::testing::Values(LayoutCase{"Macroblocks", 96, 160},
                                           // Widths and heights that leave part of a macroblock.
                                           LayoutCase{"PartMacroblocks", 136, 74},
                                           // A phone's width whose half is not a multiple of 32.
                                           LayoutCase{"PhoneWidth", 1080, 48}, LayoutCase{"Landscape", 360, 200}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(DecoderPicturesSizeTest, AChangeOfSizeInTheStreamDecodesAsWithoutThePool)
{
    // A rotation: the second half of the stream is of another size.
    Packets stream = Encode(96, 160);
    const Packets turned = Encode(160, 96);
    stream.insert(stream.end(), turned.begin(), turned.end());
    const Decoded own = Decode(stream, nullptr);
    DecoderPictures pictures;
    const Decoded pooled = Decode(stream, &pictures);
    ASSERT_EQ(own.frames.size(), static_cast<std::size_t>(2 * kFrames));
    ASSERT_EQ(pooled.frames.size(), own.frames.size());
    for (std::size_t i = 0; i < own.frames.size(); ++i)
        EXPECT_TRUE(pooled.frames[i] == own.frames[i]) << "frame " << i;
    EXPECT_TRUE(pooled.ownPages);
}

} // namespace
} // namespace pivrel
