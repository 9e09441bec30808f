/*
 * Tests TWinMessageManager, which offers each message sent or posted to its owner window to an
 * OnWinMessage handler before the window's own event handling. A handler that returns true, or
 * returns false after setting a nonzero Result, stops the message and decides the answer.
 * Otherwise the window receives the original arguments with Result 0. Touches and window-state
 * changes reach the handler as WM_TOUCH and WM_SYSCOMMAND messages, and posted device changes keep
 * their payload. The shared Managers registry holds one manager per window; construction refuses a
 * null or duplicate owner, and a manager leaves the registry when it or its window is destroyed.
 */
#include "shell/hook/WinMessageManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointingDevice>
#include <QTest>
#include <QWidget>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pivrel {
namespace {

// A window whose own handling answers every message with 77 and records what it saw.
class OwnWindow : public QWidget {
public:
    // Copies of each message that reached the window's own handling, in arrival order.
    std::vector<TMessage> seen;
    // Counts mouse presses, including those made from touches the handler left unhandled.
    int mousePresses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++mousePresses; }

    // Only WinMessageEvent is taken here; everything else goes on to QWidget. Answering 77 lets a
    // test tell when the window itself replied.
    bool event(QEvent *e) override
    {
        if (e->type() != WinMessageEvent::EventType())
            return QWidget::event(e);
        auto &message = static_cast<WinMessageEvent *>(e)->Message();
        seen.push_back(message);
        message.Result = 77;
        return true;
    }
};

// One routing row: whether a handler is set, what it returns and writes to Result, the answer
// SendWinMessage should give, and whether the window sees the message.
struct HookCase {
    const char *name;
    bool assignHandler;
    bool handlerReturns;
    std::intptr_t handlerResult;
    std::intptr_t expectedResult;
    bool reachesWindow;
};

// Prints only the row's name in gtest output.
void PrintTo(const HookCase &c, std::ostream *os) { *os << c.name; }

class HookRoutingTest : public testing::TestWithParam<HookCase> {};

TEST_P(HookRoutingTest, HandledResultOrPassThrough)
{
    const HookCase &c = GetParam();
    OwnWindow window;
    // The manager is never deleted here; ManagerDiesWithItsWindow shows it goes with its window.
    auto *manager = new TWinMessageManager(&window);
    int handlerCalls = 0;
    if (c.assignHandler) {
        // The handler must see its own window and a zero Result. It then rewrites WParam and
        // LParam to prove the window still gets the originals.
        manager->OnWinMessage = [&](QWidget *hWd, TMessage &m) {
            ++handlerCalls;
            EXPECT_EQ(hWd, &window);
            EXPECT_EQ(m.Result, 0);
            // Changed arguments must not reach the window's own handling.
            m.WParam = 999;
            m.LParam = -999;
            m.Result = c.handlerResult;
            return c.handlerReturns;
        };
    }
    // Read down the table: unhandled with Result 0 passes on and the window answers 77; unhandled
    // with Result 1 stops and answers 1; a handled message answers its Result, even 0 or -5.
    EXPECT_EQ(SendWinMessage(&window, WM_SHOW_CLIENT, 5, 6), c.expectedResult);
    EXPECT_EQ(handlerCalls, c.assignHandler ? 1 : 0);
    ASSERT_EQ(window.seen.size(), c.reachesWindow ? 1u : 0u);
    if (c.reachesWindow) {
        EXPECT_EQ(window.seen[0].Msg, WM_SHOW_CLIENT);
        // The window sees 5, 6 and Result 0, not the handler's 999, -999 and result, so it gets
        // the message as sent.
        EXPECT_EQ(window.seen[0].WParam, 5u);
        EXPECT_EQ(window.seen[0].LParam, 6);
        EXPECT_EQ(window.seen[0].Result, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HookRoutingTest,
                         testing::Values(HookCase{"NotHandledResultZeroPassesOn", true, false, 0, 77, true},
                                         HookCase{"NotHandledResultOneStops", true, false, 1, 1, false},
                                         HookCase{"HandledResultZeroStops", true, true, 0, 0, false},
                                         HookCase{"HandledResultKept", true, true, -5, -5, false},
                                         HookCase{"NoHandlerPassesOn", false, false, 0, 77, true}),
                         [](const testing::TestParamInfo<HookCase> &param) { return std::string(param.param.name); });

// LParam is copied, but the memory it points at is not, so values the handler writes through it
// reach the sender. The handler returns false with Result 0, so the window still receives the
// message.
TEST(HookTest, DataBehindLParamIsSharedWithTheWindow)
{
    OwnWindow window;
    auto *manager = new TWinMessageManager(&window);
    int limits[2] = {0, 0};
    manager->OnWinMessage = [](QWidget *, TMessage &m) {
        auto *data = reinterpret_cast<int *>(m.LParam);
        data[0] = 360;
        data[1] = 600;
        return false;
    };
    SendWinMessage(&window, WM_DEVICECHANGE, 0, reinterpret_cast<std::intptr_t>(limits));
    ASSERT_EQ(window.seen.size(), 1u);
    EXPECT_EQ(limits[0], 360);
    EXPECT_EQ(limits[1], 600);
}

// Posted messages go through the handler when sendPostedEvents delivers them. The tray callback is
// stopped and the device change reaches the window.
TEST(HookTest, PostedMessagesPassTheSameFilter)
{
    OwnWindow window;
    auto *manager = new TWinMessageManager(&window);
    std::vector<std::uint32_t> handled;
    manager->OnWinMessage = [&](QWidget *, TMessage &m) {
        handled.push_back(m.Msg);
        return m.Msg == WM_TRAY_CALLBACK;
    };
    PostWinMessage(&window, WM_TRAY_CALLBACK, 0, 0x205);
    PostWinMessage(&window, WM_DEVICECHANGE, 7, 0);
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(handled, (std::vector<std::uint32_t>{WM_TRAY_CALLBACK, WM_DEVICECHANGE}));
    ASSERT_EQ(window.seen.size(), 1u);
    EXPECT_EQ(window.seen[0].Msg, WM_DEVICECHANGE);
}

// A device change queued from a scope that has ended still carries its header.
TEST(HookTest, PostedDeviceChangeKeepsItsHeader)
{
    // The header is moved into the posted message, so it outlives the inner scope. The second post
    // has no payload, so DeviceHeaderOf gives null and the handler records 0.
    OwnWindow window;
    auto *manager = new TWinMessageManager(&window);
    std::vector<std::uint32_t> deviceTypes;
    manager->OnWinMessage = [&](QWidget *, TMessage &m) {
        const DevBroadcastHeader *header = DeviceHeaderOf(m);
        deviceTypes.push_back(header ? header->dbch_devicetype : 0);
        return false;
    };
    {
        TMessage message{WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0, 0, {}};
        message.Payload = DevBroadcastHeader{sizeof(DevBroadcastHeader), DBT_DEVTYP_DEVICEINTERFACE, 0};
        PostWinMessage(&window, std::move(message));
    }
    PostWinMessage(&window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL);
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(deviceTypes, (std::vector<std::uint32_t>{DBT_DEVTYP_DEVICEINTERFACE, 0}));
    ASSERT_EQ(window.seen.size(), 2u);
    ASSERT_NE(DeviceHeaderOf(window.seen[0]), nullptr);
    EXPECT_EQ(DeviceHeaderOf(window.seen[0])->dbch_devicetype, DBT_DEVTYP_DEVICEINTERFACE);
}

// A row for the touch test: whether the handler stops WM_TOUCH and how many mouse presses should
// follow.
struct TouchCase {
    const char *name;
    bool handlerStops;
    int expectedMousePresses; // an unhandled touch becomes a mouse press
};

void PrintTo(const TouchCase &c, std::ostream *os) { *os << c.name; }

class HookTouchTest : public testing::TestWithParam<TouchCase> {};

TEST_P(HookTouchTest, TouchesArriveAsContactRecords)
{
    // The window must be shown and exposed before QTest touch events are delivered to it.
    OwnWindow window;
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *manager = new TWinMessageManager(&window);
    std::vector<std::vector<TouchRecord>> touches;
    manager->OnWinMessage = [&](QWidget *, TMessage &m) {
        if (m.Msg != WM_TOUCH)
            return false;
        const auto records = TouchRecordsOf(m);
        // WParam carries the number of contact records.
        EXPECT_EQ(records.size(), m.WParam);
        touches.emplace_back(records.begin(), records.end());
        return GetParam().handlerStops;
    };
    std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QTest::touchEvent(&window, device.get()).press(7, QPoint(30, 40));
    QTest::touchEvent(&window, device.get()).release(7, QPoint(30, 40));
    ASSERT_GE(touches.size(), 1u);
    ASSERT_EQ(touches[0].size(), 1u);
    const QPoint global = window.mapToGlobal(QPoint(30, 40));
    EXPECT_EQ(touches[0][0].phase, TouchPhase::Down);
    // Records hold global coordinates times 100. For example, if (30, 40) maps to global (130,
    // 240), the record holds 13000, 24000.
    EXPECT_EQ(touches[0][0].x, global.x() * 100);
    EXPECT_EQ(touches[0][0].y, global.y() * 100);
    EXPECT_EQ(window.mousePresses, GetParam().expectedMousePresses);
}

INSTANTIATE_TEST_SUITE_P(Table, HookTouchTest,
                         testing::Values(TouchCase{"HandledStops", true, 0},
                                         TouchCase{"UnhandledBecomesMouse", false, 1}),
                         [](const testing::TestParamInfo<TouchCase> &param) { return std::string(param.param.name); });

// The handler refuses the first record (phases has size 1) and takes every later one. The test
// checks that the later moves and the lift are still offered.
TEST(HookTest, ATouchRefusedAtItsStartStillOffersItsMovesAndLift)
{
    OwnWindow window;
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *manager = new TWinMessageManager(&window);
    std::vector<TouchPhase> phases;
    // As the session does with a contact that starts beside the picture and slides onto it.
    manager->OnWinMessage = [&](QWidget *, TMessage &m) {
        if (m.Msg != WM_TOUCH)
            return false;
        for (const TouchRecord &r : TouchRecordsOf(m))
            phases.push_back(r.phase);
        return phases.size() > 1;
    };
    std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QTest::touchEvent(&window, device.get()).press(3, QPoint(10, 40));
    QTest::touchEvent(&window, device.get()).move(3, QPoint(60, 40));
    QTest::touchEvent(&window, device.get()).move(3, QPoint(90, 40));
    QTest::touchEvent(&window, device.get()).release(3, QPoint(90, 40));
    EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Down, TouchPhase::Move, TouchPhase::Move, TouchPhase::Up}));
    // Its refused start still became a mouse press, as an unhandled touch does.
    EXPECT_EQ(window.mousePresses, 1);
}

// Showing the window maximised and restoring it report SC_MAXIMIZE and SC_RESTORE. The minimise in
// between records nothing, while the following restore does. Hooking also turns on touch events
// for the window.
TEST(HookTest, MaximiseAndRestoreArriveAsSystemCommands)
{
    OwnWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *manager = new TWinMessageManager(&window);
    std::vector<std::uintptr_t> commands;
    manager->OnWinMessage = [&](QWidget *, TMessage &m) {
        if (m.Msg == WM_SYSCOMMAND)
            commands.push_back(m.WParam);
        return false;
    };
    window.showMaximized();
    window.showNormal();
    window.showMinimized();
    window.showNormal();
    EXPECT_EQ(commands, (std::vector<std::uintptr_t>{SC_MAXIMIZE, SC_RESTORE, SC_RESTORE}));
    EXPECT_TRUE(window.testAttribute(Qt::WA_AcceptTouchEvents));
}

// A null owner throws with this exact text and adds nothing to Managers.
TEST(HookTest, OwnerMissingIsRefused)
{
    const std::size_t before = Managers.Count();
    try {
        TWinMessageManager manager(nullptr);
        FAIL() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Owner should be TForm");
    }
    EXPECT_EQ(Managers.Count(), before);
}

// The second manager's constructor throws, and afterwards only one manager is a child of the
// window. The first stays registered and still answers, with Result 3, without the window seeing
// the message.
TEST(HookTest, SecondManagerIsRefusedAndTheFirstKeepsWorking)
{
    OwnWindow window;
    auto *first = new TWinMessageManager(&window);
    first->OnWinMessage = [](QWidget *, TMessage &m) {
        m.Result = 3;
        return true;
    };
    try {
        new TWinMessageManager(&window);
        FAIL() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Duplicated MessageManager");
    }
    EXPECT_EQ(window.findChildren<TWinMessageManager *>().size(), 1);
    EXPECT_EQ(Managers.Find(&window), first);
    EXPECT_EQ(SendWinMessage(&window, WM_QUIT_CLIENT), 3);
    EXPECT_TRUE(window.seen.empty());
}

// Duplicates are refused even for an owner that is not a window and is never registered.
TEST(HookTest, DuplicateIsRefusedForAnyOwner)
{
    QObject owner;
    new TWinMessageManager(&owner);
    EXPECT_THROW(new TWinMessageManager(&owner), std::runtime_error);
}

// Neither a plain QObject nor a child widget gets a handle or a hook, and neither enters Managers.
TEST(HookTest, OwnerThatIsNoWindowHooksNothing)
{
    QObject plain;
    QWidget window;
    QWidget child(&window);
    for (QObject *owner : {static_cast<QObject *>(&plain), static_cast<QObject *>(&child)}) {
        const std::size_t before = Managers.Count();
        auto *manager = new TWinMessageManager(owner);
        EXPECT_EQ(manager->Handle(), nullptr);
        EXPECT_FALSE(manager->IsHooked());
        EXPECT_EQ(Managers.Count(), before);
    }
}

// Destroying the manager removes it from the registry and restores normal handling: the window
// answers 77 again even though the handler stopped everything.
TEST(HookTest, DestroyedManagerUnhooksAndLeavesTheList)
{
    OwnWindow window;
    auto manager = std::make_unique<TWinMessageManager>(&window);
    manager->OnWinMessage = [](QWidget *, TMessage &) { return true; };
    EXPECT_EQ(Managers.Find(&window), manager.get());
    manager.reset();
    EXPECT_EQ(Managers.Find(&window), nullptr);
    EXPECT_EQ(SendWinMessage(&window, WM_SHOW_CLIENT), 77);
    EXPECT_EQ(window.seen.size(), 1u);
}

// The manager is created with new and never deleted; when the window's scope ends, the registry
// count falls back.
TEST(HookTest, ManagerDiesWithItsWindow)
{
    const std::size_t before = Managers.Count();
    {
        OwnWindow window;
        new TWinMessageManager(&window);
        EXPECT_EQ(Managers.Count(), before + 1);
    }
    EXPECT_EQ(Managers.Count(), before);
}

// A local TManagerClass is used, not Managers, and loose has a plain owner, so it is registered
// nowhere else. Add refuses a second copy, a second Remove changes nothing, and Find of an unknown
// window gives nullptr.
TEST(HookTest, RegistryAddRemoveFind)
{
    QObject plain;
    auto *loose = new TWinMessageManager(&plain);
    TManagerClass list;
    EXPECT_TRUE(list.Add(loose));
    EXPECT_FALSE(list.Add(loose));
    EXPECT_EQ(list.Count(), 1u);
    QWidget other;
    EXPECT_EQ(list.Find(&other), nullptr);
    list.Remove(loose);
    list.Remove(loose);
    EXPECT_EQ(list.Count(), 0u);
}

} // namespace
} // namespace pivrel
