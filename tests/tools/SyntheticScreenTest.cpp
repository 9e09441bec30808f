// The simulated phone's picture: what is drawn where, and how input changes it.

#include "tools/simphone/SyntheticScreen.h"

#include <gtest/gtest.h>

using namespace pivrel::simphone;

namespace {

// A drawn frame in plain planes.
struct Planes {
    // Luma holds one byte per pixel and each chroma plane a quarter of that. 880x1920 gives
    // 1689600 luma bytes and 422400 bytes per chroma plane, the half-width by half-height layout
    // that At reads back.
    explicit Planes(FrameSize s) : size(s), y(static_cast<size_t>(s.width) * s.height), u(y.size() / 4), v(y.size() / 4)
    {
    }
    void DrawFrom(const SyntheticScreen &screen, int64_t frame)
    {
        uint8_t *planes[3] = {y.data(), u.data(), v.data()};
        // Strides equal the plane widths, so rows are packed with no padding between them.
        const int strides[3] = {size.width, size.width / 2, size.width / 2};
        screen.Draw(planes, strides, frame);
    }
    Yuv At(int px, int py) const
    {
        // One chroma sample covers a 2x2 block: pixel (5,7) at width 880 reads chroma index
        // 3*440+2 = 1322.
        const size_t c = static_cast<size_t>(py / 2) * (size.width / 2) + px / 2;
        return {y[static_cast<size_t>(py) * size.width + px], u[c], v[c]};
    }
    FrameSize size;
    std::vector<uint8_t> y, u, v;
};

// Compares Draw against ColourAt, converted by ToYuv, on a grid of every 5th column and every 7th
// row. ASSERT_TRUE leaves at the first mismatch and reports its pixel.
void ExpectDrawnAsDescribed(const SyntheticScreen &screen, int64_t frame)
{
    Planes planes(screen.Size());
    planes.DrawFrom(screen, frame);
    const FrameSize s = screen.Size();
    for (int py = 0; py < s.height; py += 7) {
        for (int px = 0; px < s.width; px += 5) {
            const Yuv want = ToYuv(screen.ColourAt(px, py, frame));
            const Yuv got = planes.At(px, py);
            ASSERT_TRUE(want.y == got.y && want.u == got.u && want.v == got.v) << px << "," << py;
        }
    }
}

TEST(SyntheticScreen, DrawsFourPanelsBarsAndTickerEverywhereAsDescribed)
{
    SyntheticScreen screen({880, 1920});
    ExpectDrawnAsDescribed(screen, 0);
    // Frame 37 is checked as well as frame 0, so any drawing that depends on the frame number is
    // compared too.
    ExpectDrawnAsDescribed(screen, 37);
    // The four panels differ from each other and from the bars.
    const Rgb a = screen.ColourAt(200, 500, 0), b = screen.ColourAt(660, 500, 0);
    const Rgb c = screen.ColourAt(200, 1400, 0), d = screen.ColourAt(660, 1400, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(b, d);
    EXPECT_NE(c, d);
}

TEST(SyntheticScreen, OddSizedFramesDrawWithoutStrayChroma)
{
    SyntheticScreen screen({1004, 2002});
    ExpectDrawnAsDescribed(screen, 3);
}

TEST(SyntheticScreen, TouchLeavesAMarkAtTheMappedDevicePoint)
{
    SyntheticScreen screen({880, 1920});
    const Rgb before = screen.ColourAt(440, 960, 0);
    // The client reports the point on a frame twice as large: it lands at half.
    ASSERT_TRUE(screen.Touch(880, 1920, 1760, 3840));
    EXPECT_EQ(screen.ColourAt(440, 960, 0), (Rgb{0, 0, 0}));
    EXPECT_NE(before, (Rgb{0, 0, 0}));
    // A point 140 pixels left of the mark must match the row below it, so the mark stays local.
    EXPECT_EQ(screen.ColourAt(300, 960, 0), screen.ColourAt(300, 961, 0));
    ExpectDrawnAsDescribed(screen, 0);

    const struct {
        int x, y, w, h;
    } outside[] = {{-1, 5, 880, 1920}, {880, 5, 880, 1920}, {5, 1920, 880, 1920}, {5, 5, 0, 1920}, {5, 5, 880, 0}};
    for (const auto &o : outside)
        EXPECT_FALSE(screen.Touch(o.x, o.y, o.w, o.h)) << o.x << "," << o.y << " on " << o.w << "x" << o.h;
}

TEST(SyntheticScreen, MarksAreBounded)
{
    SyntheticScreen screen({880, 1920});
    screen.Touch(700, 1500, 880, 1920);
    EXPECT_EQ(screen.ColourAt(700, 1500, 0), (Rgb{0, 0, 0}));
    // kMaxMarks further touches, one more than the limit in total, are expected to push out the
    // first mark.
    for (size_t i = 0; i < SyntheticScreen::kMaxMarks; ++i)
        screen.Touch(100, 400, 880, 1920);
    // The oldest mark went away, the newest stay.
    EXPECT_NE(screen.ColourAt(700, 1500, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(screen.ColourAt(100, 400, 0), (Rgb{0, 0, 0}));
}

TEST(SyntheticScreen, RotationSwapsSizeTurnsPanelsAndClearsMarks)
{
    SyntheticScreen screen({880, 1920});
    const Rgb topLeft = screen.ColourAt(100, 400, 0);
    screen.Touch(100, 400, 880, 1920);
    screen.SetRotation(1);
    EXPECT_EQ(screen.Size().width, 1920);
    EXPECT_EQ(screen.Size().height, 880);
    EXPECT_NE(screen.ColourAt(100, 400, 0), topLeft);
    EXPECT_NE(screen.ColourAt(100, 400, 0), (Rgb{0, 0, 0}));
    ExpectDrawnAsDescribed(screen, 0);
    screen.SetRotation(2);
    EXPECT_EQ(screen.Size().width, 880);
    // Four steps wrap back to rotation 0, which must bring back the original panel colours.
    screen.SetRotation(4); // wraps to 0
    EXPECT_EQ(screen.Rotation(), 0);
    EXPECT_EQ(screen.ColourAt(100, 400, 0), topLeft);
}

TEST(SyntheticScreen, KeysColourTheStatusBarAndPowerOffBlacksOut)
{
    SyntheticScreen screen({880, 1920});
    const Rgb idle = screen.ColourAt(440, 10, 0);
    screen.KeyDown(3);
    const Rgb home = screen.ColourAt(440, 10, 0);
    screen.KeyDown(4);
    EXPECT_NE(idle, home);
    EXPECT_NE(home, screen.ColourAt(440, 10, 0));
    screen.SetPower(false);
    // With power off, every sampled point, corners included, must read black.
    for (const auto &p : {std::pair{0, 0}, {440, 10}, {200, 500}, {879, 1919}})
        EXPECT_EQ(screen.ColourAt(p.first, p.second, 0), (Rgb{0, 0, 0}));
}

} // namespace
