/*
 * Table tests for the frame mapping functions. MapPointToFrame turns an image-control point into a
 * phone point and reports whether it lies on the frame. TrimWidth gives the panel width that fits
 * a frame. Each row's name becomes its test name, and outputs start at -7 so a test can tell
 * written values from untouched ones.
 */
#include "session/input/FrameMapping.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace pivrel;

namespace {

struct MapCase {
    const char *name;
    double controlW, controlH;
    FrameDimensions frame;
    double px, py;
    bool onFrame;
    PhonePoint point;
};

void PrintTo(const MapCase &c, std::ostream *os) { *os << c.name; }

class MapPointToFrameTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapPointToFrameTest, MapsAndTestsBothAxes)
{
    const MapCase &c = GetParam();
    // The main cases require both outputs to be overwritten even for off-frame points, while the
    // no-area cases require the -7 values left as they are.
    PhonePoint point{-7, -7};
    FrameDimensions size{-7, -7};
    // size must come back equal to the frame dimensions passed in.
    EXPECT_EQ(MapPointToFrame(c.controlW, c.controlH, c.frame, c.px, c.py, point, size), c.onFrame);
    EXPECT_EQ(point.x, c.point.x);
    EXPECT_EQ(point.y, c.point.y);
    EXPECT_EQ(size.width, c.frame.width);
    EXPECT_EQ(size.height, c.frame.height);
}

const MapCase kMapCases[] = {
    // Portrait frame in a wide control: shown width 270, bands of 135 left and right.
    {"BandsLeftRightTopLeftCorner", 540, 585, {1080, 2340}, 135, 0, true, {0, 0}},
    {"BandsLeftRightBottomRightCorner", 540, 585, {1080, 2340}, 405, 585, true, {1080, 2340}},
    {"BandsLeftRightPointOnBandIsOff", 540, 585, {1080, 2340}, 100, 300, false, {-140, 1200}},
    {"BandsLeftRightYBeyondBottomIsOff", 540, 585, {1080, 2340}, 270, 700, false, {540, 2800}},
    {"BandsLeftRightYAboveTopIsOff", 540, 585, {1080, 2340}, 270, -0.6, false, {540, -2}},
    {"BandsLeftRightJustPastRightEdgeIsOff", 540, 585, {1080, 2340}, 405.3, 10, false, {1081, 40}},
    // Landscape frame in a tall control: shown height 270, bands of 135 above and below.
    {"BandsAboveBelowTopEdge", 585, 540, {2340, 1080}, 0, 135, true, {0, 0}},
    {"BandsAboveBelowBottomEdge", 585, 540, {2340, 1080}, 585, 405, true, {2340, 1080}},
    {"BandsAboveBelowPointOnBandIsOff", 585, 540, {2340, 1080}, 300, 100, false, {1200, -140}},
    {"BandsAboveBelowXBeyondLeftIsOff", 585, 540, {2340, 1080}, -10, 270, false, {-40, 540}},
    {"BandsAboveBelowXBeyondRightIsOff", 585, 540, {2340, 1080}, 586, 270, false, {2344, 540}},
    // Same aspect: the width-filling case, no bands.
    {"EqualAspectFillsControl", 100, 200, {540, 1080}, 50, 100, true, {270, 540}},
    // Ties go to the even neighbour: X = px / 2.
    {"TieHalfRoundsDownToEven", 6, 2, {3, 1}, 1, 1, true, {0, 0}},
    {"TieOneAndHalfRoundsUpToEven", 6, 2, {3, 1}, 3, 1, true, {2, 0}},
    {"TieTwoAndHalfRoundsDownToEven", 6, 2, {3, 1}, 5, 1, true, {2, 0}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MapPointToFrameTest, ::testing::ValuesIn(kMapCases),
                         [](const auto &p) { return std::string(p.param.name); });

struct NoAreaCase {
    const char *name;
    double controlW, controlH;
    FrameDimensions frame;
};

void PrintTo(const NoAreaCase &c, std::ostream *os) { *os << c.name; }

class MapPointWithoutAreaTest : public ::testing::TestWithParam<NoAreaCase> {};

TEST_P(MapPointWithoutAreaTest, ReturnsFalseAndWritesNothing)
{
    const NoAreaCase &c = GetParam();
    PhonePoint point{-7, -7};
    FrameDimensions size{-7, -7};
    // A zero or negative control side, or a zero frame side, must give false before any output is
    // written.
    EXPECT_FALSE(MapPointToFrame(c.controlW, c.controlH, c.frame, 10, 10, point, size));
    EXPECT_EQ(point.x, -7);
    EXPECT_EQ(point.y, -7);
    EXPECT_EQ(size.width, -7);
    EXPECT_EQ(size.height, -7);
}

const NoAreaCase kNoAreaCases[] = {
    {"ControlWidthZero", 0, 100, {1080, 2340}},
    {"ControlHeightNegative", 100, -1, {1080, 2340}},
    {"FrameHeightZero", 100, 100, {1080, 0}},
    {"FrameWidthZero", 100, 100, {0, 2340}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MapPointWithoutAreaTest, ::testing::ValuesIn(kNoAreaCases),
                         [](const auto &p) { return std::string(p.param.name); });

struct TrimCase {
    const char *name;
    TrimInputs in;
    bool ok;
    float width;
};

void PrintTo(const TrimCase &c, std::ostream *os) { *os << c.name; }

class TrimWidthTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimWidthTest, GivesThePanelWidthThatFitsTheFrame)
{
    const TrimCase &c = GetParam();
    float width = -1;
    // Rows that fail expect width to stay at -1, so TrimWidth must leave it untouched when it
    // returns false.
    EXPECT_EQ(TrimWidth(c.in, width), c.ok);
    // A tolerance of 0.005 matches the expected widths, which are given to two decimals.
    EXPECT_NEAR(width, c.width, 0.005);
}

const TrimCase kTrimCases[] = {
    {"PortraitBarBelowSubtracted", {{1080, 2340}, true, 616, true, 28, false, 28}, true, 271.38f},
    {"PortraitNoBar", {{1080, 2340}, true, 616, false, 28, false, 28}, true, 284.31f},
    {"LandscapeBarBesideAdded", {{2340, 1080}, true, 616, false, 28, true, 28}, true, 1362.67f},
    {"MaximisedOrMinimisedWindow", {{1080, 2340}, false, 616, true, 28, false, 28}, false, -1},
    {"FrameWithoutHeight", {{1080, 0}, true, 616, true, 28, false, 28}, false, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, TrimWidthTest, ::testing::ValuesIn(kTrimCases),
                         [](const auto &p) { return std::string(p.param.name); });

} // namespace
