// The numbers and texts the connection flow decides on.
#include "shell/main/FlowRules.h"

#include <gtest/gtest.h>

#include <string>

namespace pivrel {
namespace {

TEST(FlowRules, QualityFollowsTheTrackBar)
{
    struct Case {
        double bar;
        std::int32_t quality;
    };
    // The bars step by 1 from 0 to 8; halves go to the even neighbour.
    const Case cases[] = {{0, 2},  {1, 4},  {2, 8},   {3, 12},  {4, 16},  {5, 20},   {6, 24},
                          {7, 28}, {8, 32}, {0.5, 2}, {1.5, 8}, {2.5, 8}, {0.49, 2}, {-1, 2}};
    for (const Case &c : cases)
        EXPECT_EQ(SessionQuality(c.bar), c.quality) << "bar " << c.bar;
}

TEST(FlowRules, TrimmedWidthAddsTheCollapsedPaneAndRoundsHalfToEven)
{
    struct Case {
        float width;
        int client;
    };
    // The collapsed pane of 40 is added and half-way widths round to even. 271.38 gives 311; 272.5
    // goes to 272 and gives 312; 273.5 goes to 274 and gives 314. A zero width gives 40, and -100
    // would give -60, which is held at 0.
    const Case cases[] = {{271.38f, 311}, {272.5f, 312}, {273.5f, 314}, {0.f, 40}, {-100.f, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(TrimmedClientWidth(c.width, 40), c.client) << "width " << c.width;
}

TEST(FlowRules, TrimmedWindowStaysInsideTheAvailableArea)
{
    struct Case {
        const char *name;
        int client, frameLeft, borders, areaLeft, areaWidth;
        TrimmedSpan span;
    };
    // In the first area the right edge is 1280 and a client can be at most 1280 - 2 = 1278 wide,
    // so 1630 shrinks to 1278 at left 0. A 1000 client at 500 would end at 1502, so it moves to
    // 1280 - 1002 = 278. On the second area (1280 to 3200) a 2500 client becomes 1910 at 1280. A
    // left of -50 moves to 0. Borders of 20 in a width of 10 leave {0, 0}.
    const Case cases[] = {
        {"fits where it stands", 1000, 100, 2, 0, 1280, {100, 1000}},
        {"narrower", 311, 600, 2, 0, 1280, {600, 311}},
        {"wider than the screen", 1630, 120, 2, 0, 1280, {0, 1278}},
        {"exactly as wide", 1278, 120, 2, 0, 1280, {0, 1278}},
        {"moved left only as far as it must", 1000, 500, 2, 0, 1280, {278, 1000}},
        {"the screen right of another one", 1630, 1400, 10, 1280, 1920, {1400, 1630}},
        {"too wide on the right screen", 2500, 1400, 10, 1280, 1920, {1280, 1910}},
        {"hanging off the area's left edge", 800, -50, 2, 0, 1280, {0, 800}},
        {"area below a taskbar's width", 900, 300, 2, 64, 1216, {300, 900}},
        {"no room beside the borders", 400, 0, 20, 0, 10, {0, 0}},
    };
    for (const Case &c : cases) {
        const TrimmedSpan span = BoundTrimmedWindow(c.client, c.frameLeft, c.borders, c.areaLeft, c.areaWidth);
        EXPECT_EQ(span.FrameLeft, c.span.FrameLeft) << c.name;
        EXPECT_EQ(span.ClientWidth, c.span.ClientWidth) << c.name;
    }
}

TEST(FlowRules, OppoIsTheWholeManufacturerNameInAnyCase)
{
    struct Case {
        std::string output;
        bool oppo;
    };
    // Surrounding whitespace and line ends are ignored and case does not matter, but the name must
    // be the whole text. "oppox" and "oppo phone" fail, and so do empty or blank output.
    const Case cases[] = {
        {"OPPO\n", true},      {"oppo", true},       {" \tOppo\r\n", true}, {"oppox\n", false},
        {"oppo phone", false}, {"samsung\n", false}, {"", false},           {"\n\n", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsOppoManufacturer(c.output), c.oppo) << "output \"" << c.output << "\"";
}

} // namespace
} // namespace pivrel
