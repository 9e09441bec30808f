#pragma once

#include "session/RemoteScreen.h"
#include "session/ui/NavigationButtonGroup.h"
#include "session/ui/RemoteCanvasWidget.h"
#include "session/ui/RemotePanelWidget.h"
#include "tests/session/support/ExpectedWire.h"
#include "tests/session/support/RemoteTestAccess.h"

#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pivrel {

// A session object wired to a shown picture panel, with the device
// information of a 1080 x 2340 phone arrived. The image control is 540 x 585:
// the frame shows 270 wide with bands of 135 left and right, 4 phone pixels
// to a control pixel.
class RemoteInputFixture : public ::testing::Test {
protected:
    static constexpr int kFrameW = 1080;
    static constexpr int kFrameH = 2340;

    void SetUp() override
    {
        panel = std::make_unique<RemotePanelWidget>();
        panel->resize(540, 585);
        remote.SetForm(panel.get());
        remote.SetRemoteCanvas(panel->Canvas());
        remote.SetRemotePanel(panel.get());
        remote.SetFootPanel(panel->FootPanel());
        remote.SetArmPanel(panel->ArmPanel());
        remote.SetHorizonAction(panel->HorizonAction());
        remote.SetVerticalAction(panel->VerticalAction());
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        ASSERT_EQ(panel->Canvas()->size(), QSize(540, 585));
        RemoteTestAccess::Connect(remote, kFrameW, kFrameH);
    }

    // The test toolkit keeps the buttons a test pressed for the next test of
    // the process: each test starts with none held.
    void TearDown() override
    {
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            QTest::mouseRelease(panel->Canvas(), button, Qt::NoModifier, QPoint(0, 0));
    }

    std::vector<std::string> Sent() { return RemoteTestAccess::TakeMessages(remote); }

    // What the platform delivers for a double click on the image control:
    // press, release, double-click press, release.
    void DoubleClick(QPoint at)
    {
        QWidget *canvas = panel->Canvas();
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, at);
    }

    // The control point that shows a phone point.
    static QPoint At(int deviceX, int deviceY) { return {135 + deviceX / 4, deviceY / 4}; }

    TRemote remote;
    std::unique_ptr<RemotePanelWidget> panel; // goes before the session object that points at it
};

} // namespace pivrel
