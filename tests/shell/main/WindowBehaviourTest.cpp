// The main window as a desktop window: its messages, closing, the tray menu,
// the settings panel and its switches, and the exits.
#include "shell/hook/WinMessage.h"
#include "shell/main/TrayIcon.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/platform/process/TempFolder.h"
#include "tests/session/support/RemoteTestAccess.h"
#include "tests/shell/main/MainWindowFixture.h"
#include "tests/shell/main/RecordingProcessActions.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pivrel {
namespace {

using ZCalls = std::vector<std::pair<std::string, bool>>;

class WindowBehaviourTest : public testing::Test, public test::MainWindowFixture {
protected:
    WindowBehaviourTest()
    {
        form.SetProcessActions(actions);
        form.AttachFloatForm(floatForm);
        form.OnWriteConfig = [this] { actions.Record("config"); };
        actions.State = [this] {
            return std::string(form.Controls().RightMenuPopup->IsOpen() ? " menu open" : " menu closed") +
                   (form.Tray().IsAdded() ? " tray" : " no tray");
        };
        form.InstallMessageHook();
        form.AddTrayIcon();
    }
    ~WindowBehaviourTest() override { form.Controls().RightMenuPopup->ClosePopup(); }

    TFloatForm floatForm;
    test::RecordingProcessActions actions;
};

struct MessageCase {
    const char *name;
    std::uint32_t msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    bool stayOnTop;
    // What follows from the message.
    bool handled;
    bool shown;
    bool menuOpen;
    ZCalls zorder;
};

TEST_F(WindowBehaviourTest, MessageTable)
{
    constexpr std::uint32_t kOther = WM_USER + 0x50;
    constexpr std::uintptr_t kMinimize = 0xF020;
    const ZCalls mainOff{{"MainForm", false}, {"FloatForm", true}};
    const MessageCase cases[] = {
        {"maximise with stay-on-top leaves the top layer", WM_SYSCOMMAND, SC_MAXIMIZE, 0, true, false, false, false,
         mainOff},
        {"maximise with the low bits set", WM_SYSCOMMAND, SC_MAXIMIZE | 2, 0, true, false, false, false, mainOff},
        {"restore with stay-on-top goes on top",
         WM_SYSCOMMAND,
         SC_RESTORE,
         0,
         true,
         false,
         false,
         false,
         {{"MainForm", true}}},
        {"restore without stay-on-top", WM_SYSCOMMAND, SC_RESTORE, 0, false, false, false, false, mainOff},
        {"other system command", WM_SYSCOMMAND, kMinimize, 0, true, false, false, false, {}},
        {"tray double click shows the window", WM_TRAY_CALLBACK, 0, WM_LBUTTONDBLCLK, false, false, true, false, {}},
        {"tray right click opens the menu",
         WM_TRAY_CALLBACK,
         0,
         WM_RBUTTONUP,
         false,
         false,
         false,
         true,
         {{"FloatForm", false}}},
        {"tray left release closes nothing open", WM_TRAY_CALLBACK, 0, WM_LBUTTONUP, false, false, false, false, {}},
        {"tray middle release", WM_TRAY_CALLBACK, 0, WM_MBUTTONUP, false, false, false, false, {}},
        {"show request", WM_SHOW_CLIENT, 0, 0, false, false, true, false, {}},
        {"any other message", kOther, 7, 9, false, false, false, false, {}},
    };
    for (const MessageCase &c : cases) {
        SCOPED_TRACE(c.name);
        form.hide();
        form.Controls().RightMenuPopup->ClosePopup();
        form.Controls().StayOnTopSwitch->setChecked(c.stayOnTop);
        zorder.calls.clear();
        TMessage message{c.msg, c.wParam, c.lParam, 5};
        EXPECT_EQ(form.WndProc(&form, message), c.handled);
        EXPECT_EQ(message.Result, 0);
        EXPECT_EQ(form.isVisible(), c.shown);
        EXPECT_EQ(form.Controls().RightMenuPopup->IsOpen(), c.menuOpen);
        EXPECT_EQ(zorder.calls, c.zorder);
        EXPECT_TRUE(actions.log.empty());
    }
    // A left release on the tray icon closes an open menu, which puts the floating icon back on top.
    form.Controls().RightMenuPopup->Open();
    zorder.calls.clear();
    EXPECT_EQ(SendWinMessage(&form, WM_TRAY_CALLBACK, 0, WM_LBUTTONUP), 0);
    EXPECT_FALSE(form.Controls().RightMenuPopup->IsOpen());
    EXPECT_EQ(zorder.calls, (ZCalls{{"FloatForm", true}}));
}

TEST_F(WindowBehaviourTest, MaximisingLeavesTheTopLayerAndRestoringReturnsToIt)
{
    form.Controls().StayOnTopSwitch->setChecked(true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    zorder.calls.clear();
    form.showMaximized();
    EXPECT_EQ(zorder.calls, (ZCalls{{"MainForm", false}, {"FloatForm", true}}));
    zorder.calls.clear();
    form.showNormal();
    EXPECT_EQ(zorder.calls, (ZCalls{{"MainForm", true}}));
}

TEST_F(WindowBehaviourTest, QuitRequestEndsAtOnceWithoutSaving)
{
    form.Controls().RightMenuPopup->Open();
    SendWinMessage(&form, WM_QUIT_CLIENT);
    EXPECT_EQ(actions.log, (std::vector<std::string>{"exit menu closed no tray"}));
}

TEST_F(WindowBehaviourTest, ExitEntrySavesRemovesTheIconEndsTheFoldersAdbThenTheProcess)
{
    form.Controls().RightMenuPopup->Open();
    form.Controls().ExitMenuBtn->click();
    EXPECT_EQ(actions.log, (std::vector<std::string>{"config menu closed tray",
                                                     "kill path " + adb.Folder() + "adb menu closed no tray",
                                                     "exit menu closed no tray"}));
}

TEST_F(WindowBehaviourTest, AnAdbOutsideTheProgramFolderEndsOnlyWhatTheClientStarted)
{
    // The system's adb, found on PATH: the program folder holds none.
    test::TempFolder programFolder;
    SetAppPath(programFolder.Path() + "/");
    test::ScopedEnv env;
    env.Set("PATH", adb.Folder());
    form.Controls().RightMenuPopup->Open();
    form.Controls().ExitMenuBtn->click();
    EXPECT_EQ(actions.log, (std::vector<std::string>{"config menu closed tray",
                                                     "kill started " + adb.Folder() + "adb menu closed no tray",
                                                     "exit menu closed no tray"}));
    SetAppPath(adb.Folder());
}

TEST_F(WindowBehaviourTest, ClosingTheFloatingIconTakesTheExitPathWhateverElseIsShown)
{
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "window shown" : "window hidden");
        actions.log.clear();
        form.AddTrayIcon();
        form.setVisible(shown);
        floatForm.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&floatForm));
        // Through the platform window, as a window manager's close arrives.
        floatForm.windowHandle()->close();
        EXPECT_EQ(actions.log, (std::vector<std::string>{"config menu closed tray",
                                                         "kill path " + adb.Folder() + "adb menu closed no tray",
                                                         "exit menu closed no tray"}));
        EXPECT_EQ(form.isVisible(), shown);
    }
}

TEST_F(WindowBehaviourTest, ClosingHidesTheWindowAndTheTrayBringsItBack)
{
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_NE(form.windowHandle(), nullptr);
    EXPECT_EQ(form.windowHandle()->minimumSize(), QSize(360, 600));
    EXPECT_FALSE(form.close());
    EXPECT_FALSE(form.isVisible());
    // Hidden, a close goes through and the window stays hidden.
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.Tray().IsAdded());
    EXPECT_TRUE(actions.log.empty());

    form.Tray().Activate(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(WindowBehaviourTest, MenuEntriesAndTheSettingsPanel)
{
    form.Controls().ShowFormMenuBtn->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(OwnVisible(form.Controls().SettingsPanel));

    form.hide();
    form.Controls().MultiView->ShowMaster();
    form.Controls().SettingsMenuBtn->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(OwnVisible(form.Controls().SettingsPanel));
    EXPECT_FALSE(OwnVisible(form.Controls().MultiView));
    EXPECT_FALSE(form.Controls().MultiView->IsShowed());

    form.Controls().SettingsBackBtn->click();
    EXPECT_FALSE(OwnVisible(form.Controls().SettingsPanel));
    EXPECT_TRUE(OwnVisible(form.Controls().MultiView));

    form.Controls().SettingsBtn->click();
    EXPECT_TRUE(OwnVisible(form.Controls().SettingsPanel));
    EXPECT_FALSE(OwnVisible(form.Controls().MultiView));
    EXPECT_TRUE(actions.log.empty());
}

struct StayOnTopCase {
    const char *name;
    bool on;
    bool maximised;
    ZCalls zorder;
};

TEST_F(WindowBehaviourTest, SwitchesTakeEffectAtOnce)
{
    const StayOnTopCase cases[] = {
        {"on", true, false, {{"MainForm", true}}},
        {"on while maximised", true, true, {{"MainForm", false}, {"FloatForm", true}}},
        {"off", false, false, {{"MainForm", false}, {"FloatForm", true}}},
    };
    for (const StayOnTopCase &c : cases) {
        SCOPED_TRACE(c.name);
        form.setWindowState(c.maximised ? Qt::WindowMaximized : Qt::WindowNoState);
        form.Controls().StayOnTopSwitch->setChecked(!c.on);
        zorder.calls.clear();
        form.Controls().StayOnTopSwitch->click();
        EXPECT_EQ(form.Controls().StayOnTopSwitch->isChecked(), c.on);
        EXPECT_EQ(zorder.calls, c.zorder);
    }

    for (const bool on : {true, false, true}) {
        form.Controls().ShowFloatingIconSwitch->setChecked(!on);
        form.Controls().ShowFloatingIconSwitch->click();
        EXPECT_EQ(floatForm.isVisible(), on);
    }

    form.Controls().KillAdbBtn->click();
    EXPECT_EQ(actions.log, (std::vector<std::string>{"kill name adb menu closed tray"}));
}

TEST_F(WindowBehaviourTest, NavigationBarFollowsItsSwitchAndTheWindowSize)
{
    RemoteTestAccess::Connect(remote, 100, 200);
    form.SwitchTab("");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const auto barShown = [this] {
        return OwnVisible(form.Controls().FootPanel) || OwnVisible(form.Controls().ArmPanel);
    };
    form.Controls().ShowNavigationSwitch->setChecked(false);
    form.Controls().ShowNavigationSwitch->click();
    EXPECT_TRUE(barShown());
    form.Controls().ShowNavigationSwitch->click();
    EXPECT_FALSE(barShown());

    // Only a size change of the window lays the bar out again.
    remote.SetShowNavigationBar(true);
    EXPECT_FALSE(barShown());
    form.resize(form.width() + 10, form.height());
    EXPECT_TRUE(barShown());
}

TEST_F(WindowBehaviourTest, FloatingIconOpensTheMenuAndShowsTheWindow)
{
    floatForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&floatForm));
    const QPoint centre = floatForm.FloatImage->rect().center();
    QTest::mouseClick(floatForm.FloatImage, Qt::MiddleButton, {}, centre);
    EXPECT_FALSE(form.Controls().RightMenuPopup->IsOpen());
    EXPECT_FALSE(form.isVisible());

    zorder.calls.clear();
    QTest::mousePress(floatForm.FloatImage, Qt::RightButton, {}, centre);
    EXPECT_TRUE(form.Controls().RightMenuPopup->IsOpen());
    EXPECT_EQ(zorder.calls, (ZCalls{{"FloatForm", false}}));
    form.Controls().RightMenuPopup->ClosePopup();
    EXPECT_EQ(zorder.calls, (ZCalls{{"FloatForm", false}, {"FloatForm", true}}));

    QTest::mouseDClick(floatForm.FloatImage, Qt::LeftButton, {}, centre);
    EXPECT_TRUE(form.isVisible());
}

} // namespace
} // namespace pivrel
