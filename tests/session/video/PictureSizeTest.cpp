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
    PicturePlace want;
};

void PrintTo(const PictureFitCase &c, std::ostream *os) { *os << c.name; }

class FitPictureTest : public ::testing::TestWithParam<PictureFitCase> {};

TEST_P(FitPictureTest, FitsCentredOnWholePixelsWithTheAspectAndAnEvenScaledWidth)
{
    const PictureFitCase &c = GetParam();
    const PicturePlace got = FitPicture(c.frame, c.area);
    EXPECT_EQ(got.X, c.want.X);
    EXPECT_EQ(got.Y, c.want.Y);
    EXPECT_EQ(got.Width, c.want.Width);
    EXPECT_EQ(got.Height, c.want.Height);
    if (!(got.Size() == c.frame) && c.area.Width > 1) {
        EXPECT_EQ(got.Width % 2, 0);
        // The aspect is kept to within a pixel of the width.
        EXPECT_NEAR(static_cast<double>(got.Height) * c.frame.Width / c.frame.Height, got.Width, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FitPictureTest,
                         ::testing::Values(
                             // The client's default window: a 996 x 688 image control, 317.54 wide exactly.
                             PictureFitCase{"DefaultWindow", {1080, 2340}, {996, 688}, {339, 0, 318, 688}},
                             // The same at a device-pixel ratio of 1.5: 476.3 wide, the nearest even width.
                             PictureFitCase{"DefaultWindowRatio1_5", {1080, 2340}, {1494, 1032}, {509, 0, 476, 1032}},
                             // 1080 x 2340 into a 960-pixel-tall window: 443.07 wide, the nearest even width.
                             PictureFitCase{"TallWindow", {1080, 2340}, {1200, 960}, {378, 0, 444, 960}},
                             PictureFitCase{"WideWindowLimitsByWidth", {1080, 2340}, {300, 2000}, {0, 675, 300, 650}},
                             // An odd width is filled but for its last column.
                             PictureFitCase{"OddWidthFilled", {1080, 2340}, {301, 2000}, {0, 675, 300, 650}},
                             // The nearest even width would pass the area's edge.
                             PictureFitCase{"EvenWidthWithinTheArea", {1000, 1000}, {501, 501}, {0, 0, 500, 501}},
                             PictureFitCase{"LandscapeFrame", {2340, 1080}, {1000, 1000}, {0, 269, 1000, 462}},
                             // A bigger area enlarges the frame too.
                             PictureFitCase{"RoomForMore", {100, 200}, {400, 700}, {25, 0, 350, 700}},
                             PictureFitCase{"ExactRoom", {720, 1600}, {720, 1600}, {0, 0, 720, 1600}},
                             // An odd frame width is kept only at its own size.
                             PictureFitCase{"OddFrameWidthAtItsOwnSize", {101, 200}, {500, 200}, {199, 0, 101, 200}},
                             PictureFitCase{"NoRoom", {1080, 2340}, {0, 0}, {0, 0, 1080, 2340}},
                             PictureFitCase{"TinyRoom", {1080, 2340}, {1, 1}, {0, 0, 2, 1}}),
                         [](const auto &p) { return std::string(p.param.name); });

} // namespace
} // namespace pivrel
