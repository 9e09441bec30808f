// The simulated phone's picture: what is drawn where, and how input changes it.

#include "tools/simphone/SyntheticScreen.h"

#include <gtest/gtest.h>

using namespace pivrel::simphone;

namespace {

// A drawn frame in plain planes.
struct Planes {
    explicit Planes(FrameSize s) : size(s), y(static_cast<size_t>(s.width) * s.height), u(y.size() / 4), v(y.size() / 4)
    {
    }
    void drawFrom(const SyntheticScreen &screen, int64_t frame)
    {
        uint8_t *planes[3] = {y.data(), u.data(), v.data()};
        const int strides[3] = {size.width, size.width / 2, size.width / 2};
        screen.draw(planes, strides, frame);
    }
    Yuv at(int px, int py) const
    {
        const size_t c = static_cast<size_t>(py / 2) * (size.width / 2) + px / 2;
        return {y[static_cast<size_t>(py) * size.width + px], u[c], v[c]};
    }
    FrameSize size;
    std::vector<uint8_t> y, u, v;
};

void expectDrawnAsDescribed(const SyntheticScreen &screen, int64_t frame)
{
    Planes planes(screen.size());
    planes.drawFrom(screen, frame);
    const FrameSize s = screen.size();
    for (int py = 0; py < s.height; py += 7) {
        for (int px = 0; px < s.width; px += 5) {
            const Yuv want = toYuv(screen.colourAt(px, py, frame));
            const Yuv got = planes.at(px, py);
            ASSERT_TRUE(want.y == got.y && want.u == got.u && want.v == got.v) << px << "," << py;
        }
    }
}

TEST(SyntheticScreen, DrawsFourPanelsBarsAndTickerEverywhereAsDescribed)
{
    SyntheticScreen screen({880, 1920});
    expectDrawnAsDescribed(screen, 0);
    expectDrawnAsDescribed(screen, 37);
    // The four panels differ from each other and from the bars.
    const Rgb a = screen.colourAt(200, 500, 0), b = screen.colourAt(660, 500, 0);
    const Rgb c = screen.colourAt(200, 1400, 0), d = screen.colourAt(660, 1400, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(b, d);
    EXPECT_NE(c, d);
}

TEST(SyntheticScreen, OddSizedFramesDrawWithoutStrayChroma)
{
    SyntheticScreen screen({1004, 2002});
    expectDrawnAsDescribed(screen, 3);
}

TEST(SyntheticScreen, TouchLeavesAMarkAtTheMappedDevicePoint)
{
    SyntheticScreen screen({880, 1920});
    const Rgb before = screen.colourAt(440, 960, 0);
    // The client reports the point on a frame twice as large: it lands at half.
    ASSERT_TRUE(screen.touch(880, 1920, 1760, 3840));
    EXPECT_EQ(screen.colourAt(440, 960, 0), (Rgb{0, 0, 0}));
    EXPECT_NE(before, (Rgb{0, 0, 0}));
    EXPECT_EQ(screen.colourAt(300, 960, 0), screen.colourAt(300, 961, 0));
    expectDrawnAsDescribed(screen, 0);

    const struct {
        int x, y, w, h;
    } outside[] = {{-1, 5, 880, 1920}, {880, 5, 880, 1920}, {5, 1920, 880, 1920}, {5, 5, 0, 1920}, {5, 5, 880, 0}};
    for (const auto &o : outside)
        EXPECT_FALSE(screen.touch(o.x, o.y, o.w, o.h)) << o.x << "," << o.y << " on " << o.w << "x" << o.h;
}

TEST(SyntheticScreen, MarksAreBounded)
{
    SyntheticScreen screen({880, 1920});
    screen.touch(700, 1500, 880, 1920);
    EXPECT_EQ(screen.colourAt(700, 1500, 0), (Rgb{0, 0, 0}));
    for (size_t i = 0; i < SyntheticScreen::kMaxMarks; ++i)
        screen.touch(100, 400, 880, 1920);
    // The oldest mark went away, the newest stay.
    EXPECT_NE(screen.colourAt(700, 1500, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(screen.colourAt(100, 400, 0), (Rgb{0, 0, 0}));
}

TEST(SyntheticScreen, RotationSwapsSizeTurnsPanelsAndClearsMarks)
{
    SyntheticScreen screen({880, 1920});
    const Rgb topLeft = screen.colourAt(100, 400, 0);
    screen.touch(100, 400, 880, 1920);
    screen.setRotation(1);
    EXPECT_EQ(screen.size().width, 1920);
    EXPECT_EQ(screen.size().height, 880);
    EXPECT_NE(screen.colourAt(100, 400, 0), topLeft);
    EXPECT_NE(screen.colourAt(100, 400, 0), (Rgb{0, 0, 0}));
    expectDrawnAsDescribed(screen, 0);
    screen.setRotation(2);
    EXPECT_EQ(screen.size().width, 880);
    screen.setRotation(4); // wraps to 0
    EXPECT_EQ(screen.rotation(), 0);
    EXPECT_EQ(screen.colourAt(100, 400, 0), topLeft);
}

TEST(SyntheticScreen, KeysColourTheStatusBarAndPowerOffBlacksOut)
{
    SyntheticScreen screen({880, 1920});
    const Rgb idle = screen.colourAt(440, 10, 0);
    screen.keyDown(3);
    const Rgb home = screen.colourAt(440, 10, 0);
    screen.keyDown(4);
    EXPECT_NE(idle, home);
    EXPECT_NE(home, screen.colourAt(440, 10, 0));
    screen.setPower(false);
    for (const auto &p : {std::pair{0, 0}, {440, 10}, {200, 500}, {879, 1919}})
        EXPECT_EQ(screen.colourAt(p.first, p.second, 0), (Rgb{0, 0, 0}));
}

} // namespace
