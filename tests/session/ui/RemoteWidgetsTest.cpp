/*
 * Tests the session's widgets on their own. It covers how the image control fits a picture, hands
 * mouse events to its hooks, shares or refuses pictures and limits its bitmap. It also checks how
 * the button group sizes and orders its buttons, and how the panel's fillers take room from the
 * image control.
 */
#include "session/ui/NavigationButtonGroup.h"
#include "session/ui/RemoteCanvasWidget.h"
#include "session/ui/RemotePanelWidget.h"
#include "session/video/VideoStreamFormat.h"
#include "tests/session/SessionTestSupport.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace pivrel {
namespace {

struct FitCase {
    const char *name;
    QSize control;
    QSize bitmap;
    QRectF picture;
};

void PrintTo(const FitCase &c, std::ostream *os) { *os << c.name; }

class CanvasFitTest : public ::testing::TestWithParam<FitCase> {};

// A 1080 x 2340 bitmap in 540 x 585 scales by 585 / 2340 = 0.25 to 270 x 585 and is centred at
// (540 - 270) / 2 = 135; a 10 x 10 one is scaled up to 300 x 300.
TEST_P(CanvasFitTest, PictureIsFittedCentredWithItsAspectKept)
{
    const FitCase &c = GetParam();
    RemoteCanvasWidget canvas;
    canvas.resize(c.control);
    canvas.SetBitmapSize(c.bitmap.width(), c.bitmap.height());
    EXPECT_EQ(canvas.PictureRect(), c.picture);
}

INSTANTIATE_TEST_SUITE_P(Table, CanvasFitTest,
                         ::testing::Values(FitCase{"portraitInWide", {540, 585}, {1080, 2340}, {135, 0, 270, 585}},
                                           FitCase{"landscapeInTall", {400, 700}, {200, 100}, {0, 250, 400, 200}},
                                           FitCase{"enlarged", {300, 300}, {10, 10}, {0, 0, 300, 300}}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(RemoteCanvas, HandsMouseEventsToItsHooksInLocalCoordinates)
{
    RemoteCanvasWidget canvas;
    canvas.resize(200, 200);
    canvas.show();
    std::vector<std::string> seen;
    // Buttons are recorded by enum value, left 0 and right 1, with the double and Ctrl flags and
    // the position cut to whole pixels.
    canvas.OnMouseDown = [&](MouseButton button, ShiftState shift, float x, float y) {
        seen.push_back("down " + std::to_string(static_cast<int>(button)) +
                       (shift.Contains(ssDouble) ? " double" : "") + (shift.Contains(ssCtrl) ? " ctrl" : "") + " " +
                       std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
    };
    canvas.OnMouseUp = [&](MouseButton button, ShiftState, float, float) {
        seen.push_back("up " + std::to_string(static_cast<int>(button)));
    };
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::ControlModifier, QPoint(30, 40));
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::ControlModifier, QPoint(30, 40));
    QTest::mouseDClick(&canvas, Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
    // mouseDClick can deliver several events, so the double press is searched for rather than
    // expected at a fixed index.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], "down 0 ctrl 30,40");
    EXPECT_EQ(seen[1], "up 0");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "down 1 double 5,6"), seen.end());
}

TEST(RemoteCanvas, ShowsAPictureWithoutCopyingItAndRefusesOtherFormats)
{
    RemoteCanvasWidget canvas;
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(qRgb(200, 0, 0));
    canvas.ShowPicture(picture, QSize(16, 8));
    // Equal pixel pointers show the canvas shares the image's data through QImage's implicit
    // sharing.
    EXPECT_EQ(canvas.Bitmap().constBits(), picture.constBits());
    EXPECT_EQ(canvas.Bitmap().size(), QSize(8, 4));

    // An ARGB32 image, a null image and an oversized frame size are each refused, so the red
    // picture stays.
    canvas.ShowPicture(QImage(8, 4, QImage::Format_ARGB32), QSize(16, 8));
    canvas.ShowPicture(QImage(), QSize(16, 8));
    canvas.ShowPicture(picture, QSize(65535, 65535));
    EXPECT_EQ(canvas.Bitmap().pixel(0, 0), qRgb(200, 0, 0));
    // Clearing never writes into the picture's rows.
    canvas.ClearBitmap();
    EXPECT_EQ(canvas.Bitmap().pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(0, 0), qRgb(200, 0, 0));
}

TEST(RemoteCanvas, NeverSizesItsBitmapBeyondAPhonesScreen)
{
    RemoteCanvasWidget canvas;
    canvas.resize(400, 700);
    // 100 x 200 in 400 x 700 is limited by height: 700 high and 350 wide.
    canvas.SetBitmapSize(100, 200);
    // Black at the size it is shown at.
    ASSERT_EQ(canvas.Bitmap().size(), QSize(350, 700));
    // 65535 x 65535 would be a 17 GB picture.
    for (const QSize size : {QSize(65535, 65535), QSize(kMaxFrameSide + 1, 10), QSize(0, 10)}) {
        // Sizes too large or zero are ignored, leaving the previous bitmap.
        canvas.SetBitmapSize(size.width(), size.height());
        EXPECT_EQ(canvas.Bitmap().size(), QSize(350, 700));
    }
}

TEST(NavigationButtonGroup, LengthFollowsTheButtonSizeAndOrderFollowsTheOrientation)
{
    NavigationButtonGroup horizontal(Qt::Horizontal, 28);
    // Length is three buttons, 3 * 67.85 = 203.55 shown as 204 and 3 * 100 = 300, while the cross
    // size stays the 28 given.
    horizontal.SetButtonSize(67.85);
    EXPECT_EQ(horizontal.size(), QSize(204, 28));
    NavigationButtonGroup vertical(Qt::Vertical, 28);
    vertical.SetButtonSize(100);
    EXPECT_EQ(vertical.size(), QSize(28, 300));

    const auto buttons = vertical.findChildren<QToolButton *>();
    ASSERT_EQ(buttons.size(), 3);
    std::vector<NavigationButton> clicked;
    vertical.OnButtonClick = [&](NavigationButton which) { clicked.push_back(which); };
    // findChildren returns children in creation order, so the callback order shows app switch,
    // home and back were made in that order.
    for (QToolButton *button : buttons)
        button->click();
    EXPECT_EQ(clicked, (std::vector<NavigationButton>{NavigationButton::AppSwitch, NavigationButton::Home,
                                                      NavigationButton::Back}));
    EXPECT_LT(vertical.findChild<QToolButton *>(QStringLiteral("appswitch"))->y(),
              vertical.findChild<QToolButton *>(QStringLiteral("back"))->y());
}

TEST(RemotePanel, FillersShrinkTheImageControl)
{
    RemotePanelWidget panel;
    panel.resize(400, 600);
    panel.show();
    ASSERT_TRUE(test::WaitUntil([&] { return panel.Canvas()->size() == QSize(400, 600); }));
    panel.FootPanel()->setFixedHeight(30);
    panel.FootPanel()->show();
    panel.ArmPanel()->setFixedWidth(16);
    panel.ArmPanel()->show();
    // The foot's 30 come off the height, 600 - 30 = 570, and the arm's 16 off the width, 400 - 16
    // = 384.
    EXPECT_TRUE(test::WaitUntil([&] { return panel.Canvas()->size() == QSize(384, 570); }));
    EXPECT_FALSE(panel.HorizonAction()->isVisible());
    EXPECT_FALSE(panel.VerticalAction()->isVisible());
}

} // namespace
} // namespace pivrel
