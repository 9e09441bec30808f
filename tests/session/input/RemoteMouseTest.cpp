/*
 * Sends Qt mouse and wheel events to the panel's canvas widget and checks the touch, key and
 * scroll messages the session sends. A left drag over the frame becomes a mouse pointer's down,
 * moves and up, and Ctrl adds a second, mirrored finger. Leaving the frame or the widget lifts the
 * pointer once, at its last frame point. Right and middle presses become fixed messages, double
 * clicks on the bands beside the frame ask for a trim, and wheel notches become scroll steps.
 * Nothing goes out before the device is connected or while paused.
 */
#include "tests/session/support/RemoteInputFixture.h"

#include "session/ui/RemoteCanvasWidget.h"

#include <QCursor>
#include <QWheelEvent>

using namespace pivrel;
using namespace expect;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class RemoteMouseTest : public RemoteInputFixture {
protected:
    RemoteCanvasWidget *Canvas() const { return panel->Canvas(); }

    void Wheel(QPoint at, int delta)
    {
        // The cursor is put over the same point as the event, so both describe one place.
        QCursor::setPos(Canvas()->mapToGlobal(at));
        QWheelEvent event(at, Canvas()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Canvas(), &event);
        // Kept so tests can check that the canvas took the wheel even when it sent nothing.
        lastWheelAccepted = event.isAccepted();
    }

    bool lastWheelAccepted = false;
};

TEST_F(RemoteMouseTest, LeftDragOnTheFrameSendsPressMovesAndRelease)
{
    QTest::mousePress(Canvas(), Qt::LeftButton, Qt::NoModifier, At(100, 200));
    // The first press is spelled out in full bytes; 0x64 and 0xC8 are 100 and 200.
    EXPECT_THAT(Sent(),
                ElementsAre("02 00 FF FF FF FF FF FF FF FF 00 00 00 64 00 00 00 C8 04 38 09 24 FF FF 00 00 00 01"));
    QTest::mouseMove(Canvas(), At(140, 240));
    EXPECT_THAT(Sent(), ElementsAre(Touch(kMove, kMouse, 140, 240, kFrameW, kFrameH, true, 1)));
    QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::NoModifier, At(140, 240));
    EXPECT_THAT(Sent(), ElementsAre(Touch(kUp, kMouse, 140, 240, kFrameW, kFrameH, false, 1)));
}

TEST_F(RemoteMouseTest, CtrlLeftPutsAMirroredVirtualFingerDownThatFollowsAndLifts)
{
    QTest::mousePress(Canvas(), Qt::LeftButton, Qt::ControlModifier, At(100, 200));
    // The finger point reflects the mouse point through the frame: 100 + 980 = 1080 and 200 + 2140
    // = 2340. The move keeps those sums (140 + 940, 240 + 2100).
    EXPECT_THAT(Sent(), ElementsAre(Touch(kDown, kMouse, 100, 200, kFrameW, kFrameH, true, 1),
                                    Touch(kDown, kFinger, 980, 2140, kFrameW, kFrameH, true, 0)));
    QTest::mouseMove(Canvas(), At(140, 240));
    EXPECT_THAT(Sent(), ElementsAre(Touch(kMove, kMouse, 140, 240, kFrameW, kFrameH, true, 1),
                                    Touch(kMove, kFinger, 940, 2100, kFrameW, kFrameH, true, 0)));
    QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::NoModifier, At(140, 240));
    EXPECT_THAT(Sent(), ElementsAre(Touch(kUp, kMouse, 140, 240, kFrameW, kFrameH, false, 1),
                                    Touch(kUp, kFinger, 940, 2100, kFrameW, kFrameH, false, 0)));
}

TEST_F(RemoteMouseTest, VirtualFingerStaysDownUntilAReleaseOverTheFrame)
{
    QTest::mousePress(Canvas(), Qt::LeftButton, Qt::ControlModifier, At(100, 200));
    Sent();
    // Released over a band: neither a mouse up nor a finger lift goes out, and the finger stays
    // down.
    QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::ControlModifier, QPoint(50, 300));
    EXPECT_THAT(Sent(), IsEmpty());
    // A second Ctrl press does not put a second finger down.
    QTest::mousePress(Canvas(), Qt::LeftButton, Qt::ControlModifier, At(200, 400));
    // Only the mouse goes down, because a finger is already down.
    EXPECT_THAT(Sent(), ElementsAre(Touch(kDown, kMouse, 200, 400, kFrameW, kFrameH, true, 1)));
    QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::NoModifier, At(200, 400));
    // The finger lifts at the reflection of the last mouse point: 1080 − 200 = 880 and 2340 − 400
    // = 1940.
    EXPECT_THAT(Sent(), ElementsAre(Touch(kUp, kMouse, 200, 400, kFrameW, kFrameH, false, 1),
                                    Touch(kUp, kFinger, 880, 1940, kFrameW, kFrameH, false, 0)));
}

TEST_F(RemoteMouseTest, DraggingOffTheFrameReleasesOnceAtTheLastPoint)
{
    QTest::mousePress(Canvas(), Qt::LeftButton, Qt::NoModifier, At(100, 200));
    QTest::mouseMove(Canvas(), At(8, 200));
    Sent();
    QTest::mouseMove(Canvas(), QPoint(100, 50));
    // The up goes out at 8,200, the last point on the frame, not where the cursor ended.
    EXPECT_THAT(Sent(), ElementsAre(Touch(kUp, kMouse, 8, 200, kFrameW, kFrameH, false, 1)));
    QTest::mouseMove(Canvas(), QPoint(90, 60));
    // Once lifted, further moves off the frame send nothing.
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(RemoteMouseTest, LeavingTheControlReleasesThePointerOnlyWhileDown)
{
    QTest::mousePress(Canvas(), Qt::LeftButton, Qt::NoModifier, At(100, 200));
    QTest::mouseMove(Canvas(), At(120, 220));
    Sent();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(Canvas(), &leave);
    // Leave lifts the pointer at its last point; a second Leave finds it up and sends nothing.
    EXPECT_THAT(Sent(), ElementsAre(Touch(kUp, kMouse, 120, 220, kFrameW, kFrameH, false, 1)));
    QCoreApplication::sendEvent(Canvas(), &leave);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(RemoteMouseTest, MoveWithoutTheLeftButtonSendsNothing)
{
    QTest::mouseMove(Canvas(), At(100, 200));
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(RemoteMouseTest, RightPressIsBackEvenOverABandAndMiddlePressIsHome)
{
    QTest::mousePress(Canvas(), Qt::RightButton, Qt::NoModifier, QPoint(20, 300));
    // A right press over a band still sends the one-byte message.
    EXPECT_THAT(Sent(), ElementsAre("04"));
    QTest::mouseRelease(Canvas(), Qt::RightButton, Qt::NoModifier, QPoint(20, 300));
    QTest::mousePress(Canvas(), Qt::MiddleButton, Qt::NoModifier, At(100, 200));
    // The right release sent nothing, since only the middle press's two messages are read here,
    // and they differ only in their second byte.
    EXPECT_THAT(Sent(),
                ElementsAre("00 00 00 00 00 03 00 00 00 00 00 00 00 00", "00 01 00 00 00 03 00 00 00 00 00 00 00 00"));
    // Context menus are blocked, so a right click gives only its message.
    EXPECT_EQ(Canvas()->contextMenuPolicy(), Qt::PreventContextMenu);
}

TEST_F(RemoteMouseTest, DoubleClickOnABandAsksOnceToTrimTheWindow)
{
    std::vector<float> widths;
    remote.OnTrimScreen = [&](float width) { widths.push_back(width); };
    // Exactly one width is reported for the two clicks.
    DoubleClick(QPoint(60, 300));
    // 1080 / 2340 of the panel's 585, no bar shown.
    EXPECT_THAT(widths, ElementsAre(270.0f));
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(RemoteMouseTest, DoubleClickOnTheFrameIsASecondPress)
{
    int trims = 0;
    remote.OnTrimScreen = [&](float) { ++trims; };
    DoubleClick(At(100, 200));
    const std::string down = Touch(kDown, kMouse, 100, 200, kFrameW, kFrameH, true, 1);
    const std::string up = Touch(kUp, kMouse, 100, 200, kFrameW, kFrameH, false, 1);
    // The second press of a double click goes out as an ordinary down and up pair, so the frame
    // sees two clicks.
    EXPECT_THAT(Sent(), ElementsAre(down, up, down, up));
    EXPECT_EQ(trims, 0);
}

TEST_F(RemoteMouseTest, DoubleClickOnABandOfAMaximisedWindowAsksNothing)
{
    int trims = 0;
    remote.OnTrimScreen = [&](float) { ++trims; };
    panel->setWindowState(Qt::WindowMaximized);
    // With the window maximised, a band double click asks for no trim.
    DoubleClick(QPoint(2, 2));
    EXPECT_EQ(trims, 0);
}

TEST_F(RemoteMouseTest, TouchMadeMousePressOnlyAsksToTrim)
{
    int trims = 0;
    remote.OnTrimScreen = [&](float) { ++trims; };
    ShiftState touchDouble;
    touchDouble |= ssTouch;
    touchDouble |= ssDouble;
    touchDouble |= ssLeft;
    // Mouse events marked ssTouch send no mouse messages here; together these ask to trim exactly
    // once.
    Canvas()->OnMouseDown(MouseButton::mbLeft, touchDouble, 60, 300);
    Canvas()->OnMouseDown(MouseButton::mbLeft, touchDouble, 160, 50);
    Canvas()->OnMouseUp(MouseButton::mbLeft, touchDouble, 160, 50);
    Canvas()->OnMouseMove(touchDouble, 170, 50);
    EXPECT_EQ(trims, 1);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(RemoteMouseTest, WheelNotchesBecomeScrollStepsAtTheCursor)
{
    const QPoint at = At(540, 1168);
    for (const int delta : {120, 60, 180, -240})
        Wheel(at, delta);
    EXPECT_TRUE(lastWheelAccepted);
    EXPECT_THAT(Sent(), ElementsAre(Scroll(540, 1168, kFrameW, kFrameH, 1), Scroll(540, 1168, kFrameW, kFrameH, 0),
                                    Scroll(540, 1168, kFrameW, kFrameH, 2), Scroll(540, 1168, kFrameW, kFrameH, -2)));
}

TEST_F(RemoteMouseTest, WheelOverABandIsTakenButSendsNothing)
{
    Wheel(QPoint(30, 300), 120);
    // The wheel is accepted, so Qt does not pass it on to the parent, yet nothing is sent.
    EXPECT_TRUE(lastWheelAccepted);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(RemoteMouseTest, NothingIsSentBeforeTheDeviceInformationOrWhilePaused)
{
    for (const bool paused : {false, true}) {
        if (paused) {
            // The second round reconnects first, so that only the pause holds messages back.
            RemoteTestAccess::Connect(remote, kFrameW, kFrameH);
            remote.SetPauseRender(true);
        } else {
            // The first round drops the device information the fixture set up.
            RemoteTestAccess::Disconnect(remote);
        }
        QTest::mousePress(Canvas(), Qt::LeftButton, Qt::ControlModifier, At(100, 200));
        QTest::mouseMove(Canvas(), At(110, 200));
        QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::NoModifier, At(110, 200));
        QTest::mousePress(Canvas(), Qt::RightButton, Qt::NoModifier, At(100, 200));
        QTest::mouseRelease(Canvas(), Qt::RightButton, Qt::NoModifier, At(100, 200));
        Wheel(At(100, 200), 120);
        EXPECT_THAT(Sent(), IsEmpty()) << (paused ? "paused" : "not connected");
    }
}

} // namespace
