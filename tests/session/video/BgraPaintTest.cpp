// Real H.264 of widths that leave padding behind each converted row, decoded,
// converted and painted: every row of the picture must come out straight.
#include "session/ui/RemoteCanvasWidget.h"
#include "session/video/BgraConversion.h"
#include "session/video/BgraPicture.h"
#include "tests/session/SessionTestSupport.h"
#include "tools/simphone/H264Encoder.h"
#include "tools/simphone/SyntheticScreen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace pivrel {
namespace {

const simphone::Rgb kBands[] = {{220, 40, 40}, {40, 200, 60}, {40, 60, 220}, {235, 235, 235}, {30, 30, 30}};
constexpr int kBandCount = 5;
constexpr int kHeight = 64;

// Band of column x: five vertical bands with even edges, the same in every row.
int BandOf(int x, int width) { return std::min(kBandCount - 1, (x / 2) * 2 * kBandCount / width); }

void DrawBands(const simphone::YuvPicture &picture)
{
    for (int y = 0; y < picture.size.height; ++y) {
        for (int x = 0; x < picture.size.width; ++x) {
            const simphone::Yuv c = simphone::ToYuv(kBands[BandOf(x, picture.size.width)]);
            picture.planes[0][y * picture.strides[0] + x] = c.y;
            picture.planes[1][(y / 2) * picture.strides[1] + x / 2] = c.u;
            picture.planes[2][(y / 2) * picture.strides[2] + x / 2] = c.v;
        }
    }
}

// Encodes one picture of bands and decodes it back to a YUV frame.
FramePtr EncodeAndDecode(int width)
{
    simphone::H264Encoder encoder;
    std::string error;
    EXPECT_TRUE(encoder.Open({width, kHeight}, 8'000'000, 30, error)) << error;
    const simphone::YuvPicture *picture = encoder.Picture();
    EXPECT_NE(picture, nullptr);
    if (picture)
        DrawBands(*picture);
    std::vector<simphone::EncodedPacket> packets;
    EXPECT_TRUE(encoder.Encode(0, packets));
    std::vector<std::uint8_t> stream = encoder.Configuration();
    for (const auto &packet : packets)
        stream.insert(stream.end(), packet.data.begin(), packet.data.end());

    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    EXPECT_EQ(avcodec_open2(decoder.get(), codec, nullptr), 0);
    PacketPtr packet(av_packet_alloc());
    EXPECT_EQ(av_new_packet(packet.get(), static_cast<int>(stream.size())), 0);
    std::copy(stream.begin(), stream.end(), packet->data);
    EXPECT_EQ(avcodec_send_packet(decoder.get(), packet.get()), 0);
    FramePtr frame(av_frame_alloc());
    EXPECT_EQ(avcodec_receive_frame(decoder.get(), frame.get()), 0);
    return frame;
}

class BgraPaintTest : public ::testing::TestWithParam<int> {};

TEST_P(BgraPaintTest, PaintedRowsAreStraight)
{
    const int width = GetParam();
    FramePtr decoded = EncodeAndDecode(width);
    ASSERT_EQ(decoded->width, width);

    FramePtr bgra = AllocBgraFrame(width, kHeight);
    ASSERT_TRUE(bgra);
    // Rows are padded: the converter may write past a tightly packed row.
    EXPECT_EQ(bgra->linesize[0] % 64, 0);
    EXPECT_GE(bgra->linesize[0], width * 4);
    ScalerPtr scaler = CreateBgraScaler(width, kHeight, width, kHeight);
    ASSERT_TRUE(scaler);
    ASSERT_TRUE(ConvertToBgra(*scaler, *decoded, *bgra));

    RemoteCanvasWidget canvas;
    canvas.ShowPicture(WrapBgraFrame(*bgra), QSize(width, kHeight));
    // The picture shares the frame's rows and keeps them after the frame is gone.
    EXPECT_EQ(canvas.Bitmap().constBits(), bgra->data[0]);
    bgra.reset();

    const QImage &image = canvas.Bitmap();
    ASSERT_EQ(image.size(), QSize(width, kHeight));
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < width; ++x) {
            const int band = BandOf(x, width);
            // Compression blurs a couple of pixels at each band edge.
            if (BandOf(std::max(0, x - 3), width) != band || BandOf(std::min(width - 1, x + 3), width) != band)
                continue;
            const QRgb pixel = image.pixel(x, y);
            const simphone::Rgb want = kBands[band];
            if (std::abs(qRed(pixel) - want.r) > 24 || std::abs(qGreen(pixel) - want.g) > 24 ||
                std::abs(qBlue(pixel) - want.b) > 24)
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// 100 and 202 are not multiples of 8; 1080 is the width whose rows swscale overruns.
INSTANTIATE_TEST_SUITE_P(Widths, BgraPaintTest, ::testing::Values(100, 202, 1080));

TEST(BgraConversion, RefusesFramesWithoutChromaPlanes)
{
    FramePtr gray(av_frame_alloc());
    gray->format = AV_PIX_FMT_GRAY8;
    gray->width = 16;
    gray->height = 16;
    ASSERT_EQ(av_frame_get_buffer(gray.get(), 32), 0);
    FramePtr bgra = AllocBgraFrame(16, 16);
    ScalerPtr scaler = CreateBgraScaler(16, 16, 16, 16);
    EXPECT_FALSE(ConvertToBgra(*scaler, *gray, *bgra));
    EXPECT_FALSE(AllocBgraFrame(0, 10));
}

TEST(BgraPicture, NoPictureOverAFrameWithoutBufferOrWithRowsShorterThanItsWidth)
{
    FramePtr empty(av_frame_alloc());
    empty->width = 16;
    empty->height = 16;
    EXPECT_TRUE(WrapBgraFrame(*empty).isNull());
    FramePtr bgra = AllocBgraFrame(16, 16);
    bgra->linesize[0] = 16 * 4 - 4;
    EXPECT_TRUE(WrapBgraFrame(*bgra).isNull());
    bgra->linesize[0] = 16 * 4;
    EXPECT_FALSE(WrapBgraFrame(*bgra).isNull());
}

} // namespace
} // namespace pivrel
