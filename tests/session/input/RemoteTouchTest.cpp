/*
 * Feeds touch contacts to TRemote::SendTouch and checks both the touch messages sent and the
 * return value. Contacts are either hand-built TouchRecords in screen hundredths or Qt touch
 * events converted by the touch adapter. A contact is tracked by its id: it goes down and moves
 * while over the frame, is lifted once at its last frame point when it leaves the frame or the
 * widget, and later records for it are refused. The return value is false when nothing in the call
 * was taken.
 */
#include "tests/session/support/RemoteInputFixture.h"

#include "session/input/QtTouchAdapter.h"
#include "session/ui/RemoteCanvasWidget.h"

#include <QPointingDevice>
#include <QTouchEvent>

using namespace pivrel;
using namespace expect;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class RemoteTouchTest : public RemoteInputFixture {
protected:
    // A contact at a point of the image control, in hundredths of a screen pixel.
    TouchRecord Contact(std::uint32_t id, TouchPhase phase, QPoint local) const
    {
        const QPoint global = panel->Canvas()->mapToGlobal(local);
        // Global pixels are scaled by 100 because SendTouch takes hundredths; they come back
        // truncated, as the truncation test shows.
        return {id, phase, global.x() * 100, global.y() * 100};
    }

    // Wraps one record in a span and returns SendTouch's answer.
    bool Touch1(TouchRecord record) { return remote.SendTouch(std::span<const TouchRecord>(&record, 1)); }
};

TEST_F(RemoteTouchTest, ContactSlidingOffTheFrameIsLiftedOnceAtItsLastPoint)
{
    EXPECT_TRUE(Touch1(Contact(7, TouchPhase::Down, At(100, 200))));
    EXPECT_TRUE(Touch1(Contact(7, TouchPhase::Move, At(140, 240))));
    EXPECT_THAT(Sent(), ElementsAre(Touch(kDown, 7, 100, 200, kFrameW, kFrameH, true, 0),
                                    Touch(kMove, 7, 140, 240, kFrameW, kFrameH, true, 0)));
    EXPECT_TRUE(Touch1(Contact(7, TouchPhase::Move, QPoint(60, 60))));
    // Leaving the frame sends one up at the last frame point, 140,240, and still counts as taken.
    EXPECT_THAT(Sent(), ElementsAre(Touch(kUp, 7, 140, 240, kFrameW, kFrameH, true, 0)));
    EXPECT_FALSE(Touch1(Contact(7, TouchPhase::Move, QPoint(50, 60))));
    // Once lifted off the frame, the contact's moves and its up are refused and send nothing.
    EXPECT_FALSE(Touch1(Contact(7, TouchPhase::Up, QPoint(50, 60))));
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(RemoteTouchTest, ContactLeavingTheControlIsLiftedEvenWhereTheFrameWouldGoOn)
{
    // Bands lie left and right, so only X is tested; below the control is still outside it.
    Touch1(Contact(3, TouchPhase::Down, At(100, 2300)));
    Sent();
    // Lifted at its last point, though only Y changed.
    EXPECT_TRUE(Touch1(Contact(3, TouchPhase::Move, At(100, 2300) + QPoint(0, 20))));
    EXPECT_THAT(Sent(), ElementsAre(Touch(kUp, 3, 100, 2300, kFrameW, kFrameH, true, 0)));
}

TEST_F(RemoteTouchTest, ReleaseOnTheFrameKeepsThePointForALaterContactStartingOff)
{
    Touch1(Contact(5, TouchPhase::Down, At(100, 200)));
    EXPECT_TRUE(Touch1(Contact(5, TouchPhase::Up, At(120, 220))));
    EXPECT_THAT(Sent(), ElementsAre(Touch(kDown, 5, 100, 200, kFrameW, kFrameH, true, 0),
                                    Touch(kUp, 5, 120, 220, kFrameW, kFrameH, true, 0)));
    EXPECT_TRUE(Touch1(Contact(5, TouchPhase::Down, QPoint(20, 20))));
    // A new Down off the frame first lifts the contact at 100,200, the point of its earlier Down,
    // not the 120,220 of its Up.
    EXPECT_THAT(Sent(), ElementsAre(Touch(kUp, 5, 100, 200, kFrameW, kFrameH, true, 0)));
    // A repeated Down off the frame is refused.
    EXPECT_FALSE(Touch1(Contact(5, TouchPhase::Down, QPoint(20, 20))));
}

TEST_F(RemoteTouchTest, HundredthsAreTruncatedToWholePixels)
{
    TouchRecord record = Contact(1, TouchPhase::Down, At(100, 200));
    // Adding 0.99 of a pixel leaves the sent point at 100,200.
    record.x += 99;
    record.y += 99;
    Touch1(record);
    EXPECT_THAT(Sent(), ElementsAre(Touch(kDown, 1, 100, 200, kFrameW, kFrameH, true, 0)));
}

TEST_F(RemoteTouchTest, SeveralContactsInOneEventAndUnknownPhasesSkipped)
{
    const TouchRecord records[] = {Contact(1, TouchPhase::Down, At(100, 200)),
                                   Contact(2, TouchPhase::Other, At(200, 200)),
                                   Contact(0xFFFFFFFFu, TouchPhase::Down, At(300, 400))};
    EXPECT_TRUE(remote.SendTouch(records));
    // The Other-phase record is skipped within the batch, and id 0xFFFFFFFF goes out unchanged.
    EXPECT_THAT(Sent(), ElementsAre(Touch(kDown, 1, 100, 200, kFrameW, kFrameH, true, 0),
                                    Touch(kDown, 0xFFFFFFFFu, 300, 400, kFrameW, kFrameH, true, 0)));
    // A call whose only record has an unknown phase returns false.
    EXPECT_FALSE(Touch1(Contact(2, TouchPhase::Other, At(200, 200))));
}

TEST_F(RemoteTouchTest, NothingIsTakenWhilePaused)
{
    remote.SetPauseRender(true);
    EXPECT_FALSE(Touch1(Contact(1, TouchPhase::Down, At(100, 200))));
    EXPECT_THAT(Sent(), IsEmpty());
}

// Hands the panel's touch events to the session the way the main window's hook does.
class TouchForwarder : public QObject {
public:
    explicit TouchForwarder(TRemote &remote) : remote_(remote) {}

    // Returning true with the event accepted keeps touch events from the panel's own handlers,
    // while other events pass through.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            remote_.SendTouch(TouchRecordsOf(*static_cast<QTouchEvent *>(event)));
            event->accept();
            return true;
        default:
            return false;
        }
    }

private:
    TRemote &remote_;
};

TEST_F(RemoteTouchTest, QtTouchEventsReachThePhoneAsContacts)
{
    TouchForwarder forwarder(remote);
    // Without this attribute the panel would get no touch events to filter.
    panel->setAttribute(Qt::WA_AcceptTouchEvents);
    panel->installEventFilter(&forwarder);
    std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QWidget *canvas = panel->Canvas();
    // Touch points are given in panel coordinates, so canvas points are shifted by the canvas's
    // offset inside the panel.
    const QPoint offset = canvas->mapTo(panel.get(), QPoint(0, 0));

    QTest::touchEvent(panel.get(), device.get()).press(4, At(100, 200) + offset);
    QTest::touchEvent(panel.get(), device.get()).move(4, At(140, 240) + offset);
    QTest::touchEvent(panel.get(), device.get()).release(4, At(140, 240) + offset);
    EXPECT_THAT(Sent(), ElementsAre(Touch(kDown, 4, 100, 200, kFrameW, kFrameH, true, 0),
                                    Touch(kMove, 4, 140, 240, kFrameW, kFrameH, true, 0),
                                    Touch(kUp, 4, 140, 240, kFrameW, kFrameH, true, 0)));
}

} // namespace
