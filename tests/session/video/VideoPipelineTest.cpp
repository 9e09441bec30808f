// The video pipeline without sockets: H.264 packets in from a session-task
// thread, pictures out on the canvas, drops counted.
#include "session/video/VideoPipeline.h"
#include "platform/ui/UiThread.h"
#include "session/ui/RemoteCanvasWidget.h"
#include "tests/session/SessionTestSupport.h"
#include "tools/simphone/H264Encoder.h"
#include "tools/simphone/SyntheticScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace pivrel {
namespace {

constexpr int kStreamWidth = 96;
constexpr int kStreamHeight = 160;

// Grey level of frame i: tells the painted frames apart.
int LevelOf(int i) { return 20 + (i * 37) % 200; }

// A stream of frames of one flat grey each: configuration packet, then one packet a frame.
struct Stream {
    std::vector<std::uint8_t> configuration;
    std::vector<std::vector<std::uint8_t>> frames;
};

Stream Encode(int count)
{
    simphone::H264Encoder encoder;
    std::string error;
    EXPECT_TRUE(encoder.Open({kStreamWidth, kStreamHeight}, 2'000'000, 60, error)) << error;
    Stream stream;
    stream.configuration = encoder.Configuration();
    for (int i = 0; i < count; ++i) {
        simphone::YuvPicture *picture = encoder.Picture();
        if (!picture) {
            ADD_FAILURE() << "no picture to draw into";
            return stream;
        }
        const simphone::Yuv c =
            simphone::ToYuv({static_cast<std::uint8_t>(LevelOf(i)), static_cast<std::uint8_t>(LevelOf(i)),
                             static_cast<std::uint8_t>(LevelOf(i))});
        for (int y = 0; y < kStreamHeight; ++y)
            std::fill_n(picture->planes[0] + y * picture->strides[0], kStreamWidth, c.y);
        for (int y = 0; y < kStreamHeight / 2; ++y) {
            std::fill_n(picture->planes[1] + y * picture->strides[1], kStreamWidth / 2, c.u);
            std::fill_n(picture->planes[2] + y * picture->strides[2], kStreamWidth / 2, c.v);
        }
        std::vector<simphone::EncodedPacket> packets;
        EXPECT_TRUE(encoder.Encode(i * 16'667, packets));
        EXPECT_EQ(packets.size(), 1u);
        for (auto &packet : packets)
            stream.frames.push_back(std::move(packet.data));
    }
    return stream;
}

class VideoPipelineTest : public ::testing::Test {
protected:
    VideoPipelineTest()
        : pipeline(running, VideoPipelineHost{
                                .Accepting = [this] { return accepting.load(); },
                                .ConversionFailed = [this] { running.store(false); },
                                .FrameSizeChanged = [this](int w, int h) { sizes.emplace_back(w, h); },
                                .PostToUi = [](std::function<void()> body) { QueueToUi(std::move(body)); },
                            })
    {
        canvas.resize(kStreamWidth, kStreamHeight);
        canvas.show();
        pipeline.SetCanvas(&canvas);
        pipeline.InitSession();
        running.store(true);
        renderer = std::thread([this] { pipeline.RenderLoop(); });
    }

    ~VideoPipelineTest() override
    {
        EndSession();
        pipeline.ReleaseDecoder();
    }

    void EndSession()
    {
        running.store(false);
        pipeline.WakeRenderer();
        if (renderer.joinable())
            renderer.join();
    }

    // Pushes one packet as the session task does: from a thread of its own.
    bool Push(const std::vector<std::uint8_t> &bytes, bool configuration)
    {
        bool ok = false;
        std::thread session([&] {
            AVPacket *packet = av_packet_alloc();
            ok = av_new_packet(packet, static_cast<int>(bytes.size())) == 0;
            if (ok) {
                std::copy(bytes.begin(), bytes.end(), packet->data);
                packet->pts = configuration ? AV_NOPTS_VALUE : 0;
                ok = pipeline.PushPacket(*packet);
            }
            av_packet_free(&packet);
        });
        session.join();
        return ok;
    }

    // Grey level of the canvas's picture, or -1 when it shows none of the stream's frames.
    int ShownLevel() const
    {
        const QImage &bitmap = canvas.Bitmap();
        if (bitmap.width() != kStreamWidth || bitmap.height() != kStreamHeight)
            return -1;
        return qGreen(bitmap.pixel(kStreamWidth / 2, kStreamHeight / 2));
    }

    static bool Near(int level, int want) { return level >= 0 && std::abs(level - want) <= 6; }

    std::atomic<bool> running{false};
    std::atomic<bool> accepting{true};
    std::vector<std::pair<int, int>> sizes;
    RemoteCanvasWidget canvas;
    VideoPipeline pipeline;
    std::thread renderer;
};

TEST_F(VideoPipelineTest, EveryFrameFedAtItsOwnPaceIsPaintedAndTheSizeChangesOnce)
{
    const Stream stream = Encode(6);
    ASSERT_TRUE(Push(stream.configuration, true));
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(Push(stream.frames[i], false));
        ASSERT_TRUE(test::WaitUntil([&] { return pipeline.Counts().Painted == static_cast<unsigned>(i + 1); }))
            << "frame " << i;
        EXPECT_TRUE(Near(ShownLevel(), LevelOf(i))) << "frame " << i << " shows " << ShownLevel();
    }
    const VideoCounts counts = pipeline.Counts();
    EXPECT_EQ(counts.Decoded, 6u);
    EXPECT_EQ(counts.HandedOver, 6u);
    EXPECT_EQ(counts.DroppedAtHandOver + counts.DroppedWaiting, 0u);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], std::make_pair(kStreamWidth, kStreamHeight));
}

TEST_F(VideoPipelineTest, AFloodIsDroppedNotQueuedAndTheNewestFrameEndsOnScreen)
{
    constexpr int kFrames = 40;
    const Stream stream = Encode(kFrames);
    ASSERT_TRUE(Push(stream.configuration, true));
    // No event is processed meanwhile: the first painting step cannot finish.
    for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(Push(stream.frames[i], false));
    ASSERT_TRUE(test::WaitUntil([&] { return Near(ShownLevel(), LevelOf(kFrames - 1)); })) << "shows " << ShownLevel();
    // The last painting step is counted once its paint has ended, a moment after the picture shows.
    test::WaitUntil([&] {
        const VideoCounts now = pipeline.Counts();
        return now.Painted + now.DroppedAtHandOver + now.DroppedWaiting >= now.Decoded;
    });
    const VideoCounts counts = pipeline.Counts();
    EXPECT_EQ(counts.Decoded, static_cast<unsigned>(kFrames));
    EXPECT_EQ(counts.HandedOver + counts.DroppedAtHandOver, counts.Decoded);
    // Each frame is either painted or counted as dropped, once.
    EXPECT_EQ(counts.Painted + counts.DroppedAtHandOver + counts.DroppedWaiting, counts.Decoded);
    EXPECT_LT(counts.Painted, static_cast<unsigned>(kFrames));
}

TEST_F(VideoPipelineTest, NothingIsHandedOverWhileNotAcceptingAndDecodingGoesOn)
{
    const Stream stream = Encode(3);
    accepting.store(false);
    ASSERT_TRUE(Push(stream.configuration, true));
    for (const auto &frame : stream.frames)
        ASSERT_TRUE(Push(frame, false));
    test::WaitUntil([] { return false; }, std::chrono::milliseconds(100));
    const VideoCounts counts = pipeline.Counts();
    EXPECT_EQ(counts.Decoded, 3u);
    EXPECT_EQ(counts.DroppedAtHandOver, 3u);
    EXPECT_EQ(counts.Painted, 0u);
    EXPECT_TRUE(sizes.empty());
}

TEST_F(VideoPipelineTest, APaintingStepLeftQueuedByAnEndedSessionChangesNothing)
{
    const Stream stream = Encode(1);
    ASSERT_TRUE(Push(stream.configuration, true));
    ASSERT_TRUE(Push(stream.frames[0], false));
    // The conversion is done and its painting step queued, but not run.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (pipeline.Counts().Converted == 0 && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(pipeline.Counts().Converted, 1u);
    EndSession();
    test::WaitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(pipeline.Counts().Painted, 0u);
    EXPECT_EQ(ShownLevel(), -1);
    EXPECT_TRUE(sizes.empty());
}

TEST_F(VideoPipelineTest, FramesAreConvertedToTheShownSizeAndAResizeConvertsTheLastOneAgain)
{
    canvas.resize(kStreamWidth / 2, kStreamHeight / 2);
    const Stream stream = Encode(1);
    ASSERT_TRUE(Push(stream.configuration, true));
    ASSERT_TRUE(Push(stream.frames[0], false));
    ASSERT_TRUE(test::WaitUntil([&] { return canvas.Bitmap().size() == QSize(kStreamWidth / 2, kStreamHeight / 2); }))
        << canvas.Bitmap().width() << "x" << canvas.Bitmap().height();
    EXPECT_TRUE(Near(qGreen(canvas.Bitmap().pixel(kStreamWidth / 4, kStreamHeight / 4)), LevelOf(0)));
    // The size of the phone's frame keeps its meaning.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], std::make_pair(kStreamWidth, kStreamHeight));

    canvas.resize(kStreamWidth / 4, kStreamHeight / 4);
    ASSERT_TRUE(test::WaitUntil([&] { return canvas.Bitmap().size() == QSize(kStreamWidth / 4, kStreamHeight / 4); }));
    EXPECT_TRUE(Near(qGreen(canvas.Bitmap().pixel(kStreamWidth / 8, kStreamHeight / 8)), LevelOf(0)));
    EXPECT_EQ(sizes.size(), 1u);
    EXPECT_EQ(pipeline.Counts().Decoded, 1u);

    // A screenshot still has the frame's own size.
    const QImage full = pipeline.FullSizePicture();
    ASSERT_EQ(full.size(), QSize(kStreamWidth, kStreamHeight));
    EXPECT_TRUE(Near(qGreen(full.pixel(kStreamWidth / 2, kStreamHeight / 2)), LevelOf(0)));
}

TEST_F(VideoPipelineTest, NoScreenshotBeforeTheFirstFrame) { EXPECT_TRUE(pipeline.FullSizePicture().isNull()); }

} // namespace
} // namespace pivrel
