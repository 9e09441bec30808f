#include "session/video/PictureSize.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pivrel {
namespace {

struct PictureFitCase {
    const char *name;
    PictureSize frame;
    PictureSize area;
    PictureSize want;
};

void PrintTo(const PictureFitCase &c, std::ostream *os) { *os << c.name; }

class FitPictureSizeTest : public ::testing::TestWithParam<PictureFitCase> {};

TEST_P(FitPictureSizeTest, FitsKeepsTheAspectAndAnEvenScaledWidth)
{
    const PictureFitCase &c = GetParam();
    const PictureSize got = FitPictureSize(c.frame, c.area);
    EXPECT_EQ(got.Width, c.want.Width);
    EXPECT_EQ(got.Height, c.want.Height);
    if (!(got == c.frame)) {
        EXPECT_EQ(got.Width % 2, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FitPictureSizeTest,
                         ::testing::Values(
                             // 1080 x 2340 into a 960-pixel-tall window: 443.07 wide, taken down to 442.
                             PictureFitCase{"TallWindow", {1080, 2340}, {1200, 960}, {442, 958}},
                             PictureFitCase{"WideWindowLimitsByWidth", {1080, 2340}, {300, 2000}, {300, 650}},
                             PictureFitCase{"LandscapeFrame", {2340, 1080}, {1000, 1000}, {1000, 462}},
                             // Never larger than the frame: a bigger window draws the frame scaled up.
                             PictureFitCase{"RoomForMore", {100, 200}, {400, 700}, {100, 200}},
                             PictureFitCase{"ExactRoom", {720, 1600}, {720, 1600}, {720, 1600}},
                             // An odd frame width is kept only unscaled.
                             PictureFitCase{"OddFrameWidthUnscaled", {101, 200}, {500, 500}, {101, 200}},
                             PictureFitCase{"NoRoom", {1080, 2340}, {0, 0}, {1080, 2340}},
                             PictureFitCase{"TinyRoom", {1080, 2340}, {1, 1}, {2, 4}}),
                         [](const auto &p) { return std::string(p.param.name); });

} // namespace
} // namespace pivrel
