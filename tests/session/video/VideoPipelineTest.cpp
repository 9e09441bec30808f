// The video pipeline without sockets: H.264 packets in from a session-task
// thread, pictures out on the canvas, drops counted.
#include "session/video/VideoPipeline.h"
#include "platform/ui/UiThread.h"
#include "session/ui/RemoteCanvasWidget.h"
#include "session/ui/RemotePanelWidget.h"
#include "tests/session/SessionTestSupport.h"
#include "tools/simphone/H264Encoder.h"
#include "tools/simphone/SyntheticScreen.h"

#include <QPaintEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace pivrel {
namespace {

constexpr int kStreamWidth = 96;
constexpr int kStreamHeight = 160;

// Grey level of frame i: tells the painted frames apart.
int LevelOf(int i) { return 20 + (i * 37) % 200; }

// A stream of frames: configuration packet, then one packet a frame.
struct Stream {
    std::vector<std::uint8_t> configuration;
    std::vector<std::vector<std::uint8_t>> frames;
};

// Draws frame i of a stream into the encoder's picture.
using DrawFrame = std::function<void(const simphone::YuvPicture &picture, int i)>;

// Frame i is one flat grey, LevelOf(i).
void DrawFlat(const simphone::YuvPicture &picture, int i)
{
    const auto level = static_cast<std::uint8_t>(LevelOf(i));
    const simphone::Yuv c = simphone::ToYuv({level, level, level});
    for (int y = 0; y < picture.size.height; ++y)
        std::fill_n(picture.planes[0] + y * picture.strides[0], picture.size.width, c.y);
    for (int y = 0; y < picture.size.height / 2; ++y) {
        std::fill_n(picture.planes[1] + y * picture.strides[1], picture.size.width / 2, c.u);
        std::fill_n(picture.planes[2] + y * picture.strides[2], picture.size.width / 2, c.v);
    }
}

Stream Encode(int count, simphone::FrameSize size = {kStreamWidth, kStreamHeight}, const DrawFrame &draw = DrawFlat)
{
    simphone::H264Encoder encoder;
    std::string error;
    EXPECT_TRUE(encoder.Open(size, 2'000'000, 60, error)) << error;
    Stream stream;
    stream.configuration = encoder.Configuration();
    for (int i = 0; i < count; ++i) {
        simphone::YuvPicture *picture = encoder.Picture();
        if (!picture) {
            ADD_FAILURE() << "no picture to draw into";
            return stream;
        }
        draw(*picture, i);
        std::vector<simphone::EncodedPacket> packets;
        EXPECT_TRUE(encoder.Encode(i * 16'667, packets));
        EXPECT_EQ(packets.size(), 1u);
        for (auto &packet : packets)
            stream.frames.push_back(std::move(packet.data));
    }
    return stream;
}

// Waits for the render task's progress without processing any event; false once the bound passes.
bool WaitWithoutEvents(const std::function<bool()> &done)
{
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= bound)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The pipeline and its render task painting on a canvas, as a session runs them.
struct PipelineRun {
    using PostToUi = std::function<void(std::function<void()>)>;

    explicit PipelineRun(RemoteCanvasWidget &canvas, PostToUi post = QueueToUi)
        : pipeline(running, VideoPipelineHost{
                                .Accepting = [this] { return accepting.load(); },
                                .ConversionFailed = [this] { running.store(false); },
                                .FrameSizeChanged = [this](int w, int h) { sizes.emplace_back(w, h); },
                                .PostToUi = std::move(post),
                            })
    {
        pipeline.SetCanvas(&canvas);
        pipeline.InitSession();
        running.store(true);
        renderer = std::thread([this] { pipeline.RenderLoop(); });
    }

    ~PipelineRun()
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

    std::atomic<bool> running{false};
    std::atomic<bool> accepting{true};
    std::vector<std::pair<int, int>> sizes;
    VideoPipeline pipeline;
    std::thread renderer;
};

class VideoPipelineTest : public ::testing::Test {
protected:
    VideoPipelineTest()
    {
        canvas.resize(kStreamWidth, kStreamHeight);
        canvas.show();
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

    bool Push(const std::vector<std::uint8_t> &bytes, bool configuration) { return run.Push(bytes, configuration); }

    RemoteCanvasWidget canvas;
    PipelineRun run{canvas};
    VideoPipeline &pipeline = run.pipeline;
    std::atomic<bool> &accepting = run.accepting;
    std::vector<std::pair<int, int>> &sizes = run.sizes;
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

// Painting steps kept back from the event loop: the test runs each itself.
class HeldPaintingSteps {
public:
    void Post(std::function<void()> body)
    {
        std::lock_guard hold(lock_);
        bodies_.push_back(std::move(body));
    }

    // Runs the oldest step once the render task has queued it; false if none comes.
    bool RunNext()
    {
        std::function<void()> body;
        const bool queued = WaitWithoutEvents([&] {
            std::lock_guard hold(lock_);
            if (bodies_.empty())
                return false;
            body = std::move(bodies_.front());
            bodies_.erase(bodies_.begin());
            return true;
        });
        if (queued)
            body();
        return queued;
    }

private:
    std::mutex lock_;
    std::vector<std::function<void()>> bodies_;
};

TEST(VideoPipelinePaintTest, AFramePaintedAtOnceLetsTheNextOneBeConvertedWithoutTheEventLoop)
{
    RemoteCanvasWidget canvas;
    canvas.resize(kStreamWidth, kStreamHeight);
    canvas.show();
    HeldPaintingSteps steps;
    PipelineRun run(canvas, [&steps](std::function<void()> body) { steps.Post(std::move(body)); });
    const Stream stream = Encode(3);
    ASSERT_TRUE(run.Push(stream.configuration, true));
    // The first frame sets the size; the canvas paints it from the event loop.
    ASSERT_TRUE(run.Push(stream.frames[0], false));
    ASSERT_TRUE(steps.RunNext());
    ASSERT_TRUE(run.Push(stream.frames[1], false));
    ASSERT_TRUE(test::WaitUntil([&] { return run.pipeline.Counts().Converted == 2; }));
    // The second keeps the size: its painting step paints it and ends, with no event processed.
    ASSERT_TRUE(steps.RunNext());
    ASSERT_TRUE(run.Push(stream.frames[2], false));
    EXPECT_TRUE(WaitWithoutEvents([&] { return run.pipeline.Counts().Converted == 3; }));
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
    ASSERT_TRUE(WaitWithoutEvents([&] { return pipeline.Counts().Converted != 0; }));
    ASSERT_EQ(pipeline.Counts().Converted, 1u);
    run.EndSession();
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

// Grain no scaling leaves as it is: neighbouring pixels differ, and so do frames.
void DrawGrain(const simphone::YuvPicture &picture, int i)
{
    for (int y = 0; y < picture.size.height; ++y)
        for (int x = 0; x < picture.size.width; ++x)
            picture.planes[0][y * picture.strides[0] + x] =
                static_cast<std::uint8_t>(((x * 7919 + y * 104'729 + i * 31) * 2'654'435'761u) >> 24);
    for (int y = 0; y < picture.size.height / 2; ++y) {
        for (int x = 0; x < picture.size.width / 2; ++x) {
            picture.planes[1][y * picture.strides[1] + x] = static_cast<std::uint8_t>(x * 3 + i);
            picture.planes[2][y * picture.strides[2] + x] = static_cast<std::uint8_t>(y * 5);
        }
    }
}

struct PlaceCase {
    const char *name;
    simphone::FrameSize frame;
    QSize panel; // the page the session's panel fills
    int foot;    // the navigation bar's filler below the picture, 0 without it
    int arm;     // the same at the right
};

void PrintTo(const PlaceCase &c, std::ostream *os) { *os << c.name; }

// The session's panel in a window, off the window's corner so that at a
// device-pixel ratio of 1.5 it starts between device pixels.
class PictureDrawnOneToOneTest : public ::testing::TestWithParam<PlaceCase> {
protected:
    PictureDrawnOneToOneTest()
    {
        // Whatever the window shows through a seam is told apart from the margins.
        QPalette window = host.palette();
        window.setColor(QPalette::Window, kWindowColor);
        host.setPalette(window);
        canvas.installEventFilter(&paints);
        host.resize(1400, 1000);
        panel.setGeometry(7, 5, 440, 960);
        host.show();
    }

    // Every painted region of the canvas, in its local coordinates.
    struct PaintRegions : QObject {
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                regions.push_back(static_cast<QPaintEvent *>(event)->region());
            return false;
        }
        std::vector<QRegion> regions;
    };

    static constexpr QRgb kWindowColor = qRgb(255, 0, 255);
    static constexpr QRgb kMarginColor = qRgb(0, 0, 0);

    QWidget host;
    RemotePanelWidget panel{&host};
    RemoteCanvasWidget &canvas = *panel.Canvas();
    PaintRegions paints;
    PipelineRun run{canvas};
};

TEST_P(PictureDrawnOneToOneTest, AtAWindowSizeThatDoesNotDivideEvenly)
{
    const PlaceCase &c = GetParam();
    const Stream stream = Encode(2, c.frame, DrawGrain);
    ASSERT_TRUE(run.Push(stream.configuration, true));
    ASSERT_TRUE(run.Push(stream.frames[0], false));
    ASSERT_TRUE(test::WaitUntil([&] { return run.pipeline.Counts().Painted == 1; }));

    // The window takes the case's size while frame 0 is shown: it is converted again.
    panel.resize(c.panel);
    panel.FootPanel()->setFixedHeight(c.foot);
    panel.FootPanel()->setVisible(c.foot > 0);
    panel.ArmPanel()->setFixedWidth(c.arm);
    panel.ArmPanel()->setVisible(c.arm > 0);
    const QSize canvasSize = c.panel - QSize(c.arm, c.foot);
    ASSERT_TRUE(test::WaitUntil([&] {
        return canvas.size() == canvasSize && canvas.Bitmap().size() == canvas.PictureDeviceRect().size();
    })) << canvas.Bitmap().width()
        << "x" << canvas.Bitmap().height();

    // The next frame is converted to the size it is shown at and repaints only its place.
    const std::uint64_t painted = run.pipeline.Counts().Painted;
    paints.regions.clear();
    ASSERT_TRUE(run.Push(stream.frames[1], false));
    ASSERT_TRUE(test::WaitUntil([&] { return run.pipeline.Counts().Painted > painted && !paints.regions.empty(); }));
    const QRect place = canvas.PictureDeviceRect();
    ASSERT_EQ(canvas.Bitmap().size(), place.size());
    EXPECT_FALSE(canvas.DrawnScaled());
    EXPECT_EQ(paints.regions.back(), QRegion(canvas.PictureRect().toAlignedRect()));

    // On screen, the bitmap's pixels one for one at the place, edged by the margins' colour.
    const double ratio = canvas.devicePixelRatioF();
    const QImage shot = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage &bitmap = canvas.Bitmap();
    const QPointF origin = QPointF(canvas.mapTo(&host, QPoint())) * ratio + place.topLeft();
    const auto matches = [&](QPoint at) {
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                if (shot.pixel(at.x() + x, at.y() + y) != bitmap.pixel(x, y))
                    return false;
        return true;
    };
    // Between device pixels, the painter puts the picture on either neighbour.
    QPoint at;
    bool found = false;
    for (const int x : {static_cast<int>(std::floor(origin.x())), static_cast<int>(std::ceil(origin.x()))})
        for (const int y : {static_cast<int>(std::floor(origin.y())), static_cast<int>(std::ceil(origin.y()))})
            if (!found && matches(QPoint(x, y))) {
                at = QPoint(x, y);
                found = true;
            }
    ASSERT_TRUE(found) << "the bitmap is not on screen pixel for pixel near " << origin.x() << "," << origin.y();
    // No seam: the pixels around the picture, where the canvas has them, are margins.
    const QRect canvasOnShot = QRectF(QPointF(canvas.mapTo(&host, QPoint())) * ratio, QSizeF(canvas.size()) * ratio)
                                   .toAlignedRect()
                                   .adjusted(1, 1, -1, -1);
    int seams = 0;
    const QRect ring = QRect(at, bitmap.size()).adjusted(-1, -1, 1, 1);
    for (int x = ring.left(); x <= ring.right(); ++x)
        for (const int y : {ring.top(), ring.bottom()})
            seams += canvasOnShot.contains(x, y) && shot.pixel(x, y) != kMarginColor;
    for (int y = ring.top(); y <= ring.bottom(); ++y)
        for (const int x : {ring.left(), ring.right()})
            seams += canvasOnShot.contains(x, y) && shot.pixel(x, y) != kMarginColor;
    EXPECT_EQ(seams, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PictureDrawnOneToOneTest,
    ::testing::Values(
        // The client's default window (1036 x 716 less the side pane) with the navigation bar below: 317.5 wide.
        PlaceCase{"DefaultWindowBarBelow", {1080, 2340}, {996, 716}, 28, 0},
        PlaceCase{"DefaultWindowNoBar", {1080, 2340}, {996, 716}, 0, 0},
        PlaceCase{"Window1280x800BarBeside", {1080, 2340}, {1240, 800}, 0, 28},
        // A landscape window, and the phone turned.
        PlaceCase{"Landscape900x700", {1080, 2340}, {860, 700}, 28, 0},
        PlaceCase{"PhoneTurned", {2340, 1080}, {861, 701}, 28, 0},
        // Room for more than the frame: enlarged.
        PlaceCase{"Enlarged", {216, 468}, {333, 701}, 0, 0}),
    [](const auto &p) { return std::string(p.param.name); });

} // namespace
} // namespace pivrel
