/*
 * Drives the navigation layout through a session object wired to real panel widgets, checking
 * which fillers and bars end up shown and where the bar lands. Each test starts from a 796 x 616
 * panel showing a 1080 x 2340 frame with the bar switched on. It then changes the frame, the panel
 * size or the switch before calling ResizeNavigationBar.
 */
#include "tests/session/support/RemoteInputFixture.h"

using namespace pivrel;

namespace {

class RemoteNavigationTest : public RemoteInputFixture {
protected:
    void SetUp() override
    {
        RemoteInputFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(ResizePanel(796, 616));
        remote.SetShowNavigationBar(true);
    }

    // The window system can apply a resize after the call returns, so this waits up to ten seconds
    // for the panel to report the new size.
    void ResizePanel(int width, int height)
    {
        panel->resize(width, height);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->size() == QSize(width, height); }, 10000));
    }

    // Visibility of foot panel, horizontal bar, arm panel, vertical bar.
    std::vector<bool> Shown() const
    {
        return {!panel->FootPanel()->isHidden(), !panel->HorizonAction()->isHidden(), !panel->ArmPanel()->isHidden(),
                !panel->VerticalAction()->isHidden()};
    }
};

TEST_F(RemoteNavigationTest, PortraitFrameGetsTheBarBelowThePicture)
{
    remote.ResizeNavigationBar();
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false, false}));
    // Left 296.23, three buttons of 67.85.
    EXPECT_EQ(panel->HorizonAction()->geometry(), QRect(296, 588, 204, 28));
    // The expected size is worked out in float, 588 * 1080 / 2340 / 4 = 67.85, then widened for
    // the exact comparison.
    EXPECT_DOUBLE_EQ(panel->HorizonAction()->ButtonSize(), static_cast<double>(1080.0f / 2340 * 588 / 4));
    EXPECT_EQ(panel->FootPanel()->height(), 28);
}

TEST_F(RemoteNavigationTest, LandscapeFrameGetsTheBarBesideThePicture)
{
    RemoteTestAccess::Connect(remote, 2340, 1080);
    remote.ResizeNavigationBar();
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true, true}));
    // Top 175.08, three buttons of 88.62.
    EXPECT_EQ(panel->VerticalAction()->geometry(), QRect(768, 175, 28, 266));
    EXPECT_EQ(panel->ArmPanel()->width(), 28);
}

TEST_F(RemoteNavigationTest, TrimWidthLeavesOutTheBarBelow)
{
    std::vector<float> widths;
    remote.OnTrimScreen = [&](float width) { widths.push_back(width); };
    remote.ResizeNavigationBar();
    // The foot filler must first take its 28 pixels off the image control, so the width reported
    // on the double click comes from 588 rather than 616.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->Canvas()->height() == 588; }, 10000));
    DoubleClick(QPoint(10, 10));
    // 1080 / 2340 of 616 less the bar's 28.
    ASSERT_EQ(widths.size(), 1u);
    EXPECT_NEAR(widths[0], 271.38f, 0.005f);
}

TEST_F(RemoteNavigationTest, RoomyPanelCentresThePictureWithoutFiller)
{
    ASSERT_NO_FATAL_FAILURE(ResizePanel(1000, 400));
    RemoteTestAccess::Connect(remote, 1280, 1000);
    remote.ResizeNavigationBar();
    // A zero filler leaves the arm panel hidden; the bar sits at 756, the right edge of the
    // 512-wide picture centred in 1000, with three buttons of 100 centred in 400 high.
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(panel->VerticalAction()->geometry(), QRect(756, 50, 28, 300));
}

TEST_F(RemoteNavigationTest, SwitchingTheBarOffHidesAllAndOnBringsItBack)
{
    remote.ResizeNavigationBar();
    remote.SetShowNavigationBar(false);
    remote.ResizeNavigationBar();
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false}));
    // With everything hidden the fillers take no room, so the image control grows back to the
    // whole panel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->Canvas()->size() == panel->size(); }, 10000));
    remote.SetShowNavigationBar(true);
    remote.ResizeNavigationBar();
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false, false}));
}

TEST_F(RemoteNavigationTest, NothingChangesWithoutDeviceInformationOrRoom)
{
    remote.ResizeNavigationBar();
    const QRect placed = panel->HorizonAction()->geometry();
    RemoteTestAccess::Disconnect(remote);
    remote.SetShowNavigationBar(false);
    remote.ResizeNavigationBar();
    // While disconnected, switching off changes nothing and the earlier visibility stays.
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false, false}));

    RemoteTestAccess::Connect(remote, 1080, 2340);
    remote.SetShowNavigationBar(true);
    ASSERT_NO_FATAL_FAILURE(ResizePanel(796, 56)); // no room above a bar and its filler
    remote.ResizeNavigationBar();
    EXPECT_EQ(panel->HorizonAction()->geometry(), placed);

    RemoteTestAccess::Connect(remote, 1080, 0);
    ASSERT_NO_FATAL_FAILURE(ResizePanel(796, 616));
    remote.ResizeNavigationBar();
    EXPECT_EQ(panel->HorizonAction()->geometry(), placed);
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false, false}));
}

} // namespace
