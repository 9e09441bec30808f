// The real program on a real X desktop with a window manager: the stay-on-top
// layer over maximise and restore, the floating icon's menu, dragging and
// closing the floating icon, the autostart argument, and a window shown while
// the client is short of descriptors.
#include "platform/instance/InstanceGuard.h"
#include "shell/hook/WinMessage.h"
#include "tests/platform/TempConfigHome.h"
#include "tests/platform/instance/TempRuntimeDir.h"
#include "tests/shell/main/ClientEnvironment.h"
#include "tests/shell/main/XDesktop.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <sys/resource.h>

namespace pivrel {
namespace {

using namespace std::chrono_literals;
using test::Eventually;
using test::XDesktop;

constexpr const char *kAbove = "_NET_WM_STATE_ABOVE";
constexpr const char *kMaximised = "_NET_WM_STATE_MAXIMIZED_VERT";
const QSize kFloatSize(38, 68);

class WindowSystemTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!desktop_.Missing().empty())
            GTEST_SKIP() << desktop_.Missing();
        folder_ = home_.Root() + "/program/";
        std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(PIVREL_CLIENT, folder_ + "Pivrel");
    }
    void TearDown() override
    {
        if (client_.state() != QProcess::NotRunning) {
            client_.kill();
            client_.waitForFinished(5000);
        }
    }

    void Start(const std::string &settings, const QStringList &arguments = {})
    {
        test::TempConfigHome::Write(home_.SettingsFolder() + "settings.cfg", settings);
        // No adb anywhere: the client waits for a phone.
        QProcessEnvironment env = test::ClientEnvironment(home_, runtime_, folder_);
        env.insert(QStringLiteral("DISPLAY"), desktop_.Display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        client_.setProcessEnvironment(env);
        client_.setProcessChannelMode(QProcess::ForwardedChannels);
        client_.start(QString::fromStdString(folder_ + "Pivrel"), arguments);
        ASSERT_TRUE(client_.waitForStarted(30000));
    }

    std::vector<XDesktop::Window> Windows() const { return desktop_.VisibleWindows(client_.processId()); }
    std::optional<XDesktop::Window> FloatingIcon() const
    {
        for (const XDesktop::Window &w : Windows())
            if (w.geometry.size() == kFloatSize)
                return w;
        return std::nullopt;
    }
    // The largest window of the client that is not the floating icon or the given one.
    std::optional<XDesktop::Window> Largest(unsigned long except = 0) const
    {
        std::optional<XDesktop::Window> largest;
        for (const XDesktop::Window &w : Windows()) {
            if (w.geometry.size() == kFloatSize || w.id == except)
                continue;
            if (!largest ||
                w.geometry.width() * w.geometry.height() > largest->geometry.width() * largest->geometry.height())
                largest = w;
        }
        return largest;
    }
    bool Shown(unsigned long id) const
    {
        const auto windows = Windows();
        return std::any_of(windows.begin(), windows.end(), [id](const XDesktop::Window &w) { return w.id == id; });
    }
    std::optional<QRect> GeometryOf(unsigned long id) const
    {
        for (const XDesktop::Window &w : Windows())
            if (w.id == id)
                return w.geometry;
        return std::nullopt;
    }
    // Both windows of a normal start: the main window and the floating icon.
    void WaitForBothWindows(XDesktop::Window &main, XDesktop::Window &icon)
    {
        ASSERT_TRUE(Eventually([&] { return FloatingIcon() && Largest(); })) << "the windows never showed";
        main = *Largest();
        icon = *FloatingIcon();
    }
    bool Wm(const QStringList &arguments) const
    {
        return desktop_.Run(QStringLiteral("wmctrl"), arguments).has_value();
    }
    bool Xdotool(const QStringList &arguments) const
    {
        return desktop_.Run(QStringLiteral("xdotool"), arguments).has_value();
    }
    bool Maximise(unsigned long id, bool on) const
    {
        return Wm({QStringLiteral("-i"), QStringLiteral("-r"), QString::number(id), QStringLiteral("-b"),
                   (on ? QStringLiteral("add") : QStringLiteral("remove")) +
                       QStringLiteral(",maximized_vert,maximized_horz")});
    }

    XDesktop desktop_;
    test::TempConfigHome home_;
    test::TempRuntimeDir runtime_;
    std::string folder_;
    QProcess client_;
};

class StayOnTopTest : public WindowSystemTest, public testing::WithParamInterface<bool> {};

TEST_P(StayOnTopTest, MaximiseAndRestoreChangeTheLayerOfTheSameWindowAndRestoreItsPlace)
{
    const bool stayOnTop = GetParam();
    Start(std::string(R"({"firstrun":false,"general":{"stayontop":)") + (stayOnTop ? "true" : "false") + "}}");
    XDesktop::Window main, icon;
    ASSERT_NO_FATAL_FAILURE(WaitForBothWindows(main, icon));
    EXPECT_TRUE(Eventually([&] { return desktop_.HasState(main.id, kAbove) == stayOnTop; }));
    EXPECT_TRUE(desktop_.HasState(icon.id, kAbove));

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(Maximise(main.id, true));
        ASSERT_TRUE(Eventually([&] {
            const auto now = GeometryOf(main.id);
            return desktop_.HasState(main.id, kMaximised) && now && now->width() > main.geometry.width();
        })) << "the same window never showed maximised";
        EXPECT_TRUE(Eventually([&] { return !desktop_.HasState(main.id, kAbove); }));
        EXPECT_TRUE(desktop_.HasState(icon.id, kAbove));

        ASSERT_TRUE(Maximise(main.id, false));
        EXPECT_TRUE(Eventually([&] { return GeometryOf(main.id) == main.geometry; }))
            << "restored to another place or size, or in another window";
        EXPECT_TRUE(Eventually([&] { return desktop_.HasState(main.id, kAbove) == stayOnTop; }));
        EXPECT_TRUE(Shown(icon.id));
    }
}

INSTANTIATE_TEST_SUITE_P(Switch, StayOnTopTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &param) { return param.param ? "On" : "Off"; });

struct MenuCase {
    const char *name;
    bool mainShown;
};

class FloatingIconMenuTest : public WindowSystemTest, public testing::WithParamInterface<MenuCase> {};

TEST_P(FloatingIconMenuTest, TheMenuClosesWhenAnEntryIsChosen)
{
    Start(R"({"firstrun":false})");
    XDesktop::Window main, icon;
    ASSERT_NO_FATAL_FAILURE(WaitForBothWindows(main, icon));
    if (!GetParam().mainShown) {
        ASSERT_TRUE(Wm({QStringLiteral("-i"), QStringLiteral("-c"), QString::number(main.id)}));
        ASSERT_TRUE(Eventually([&] { return !Shown(main.id); }));
    }

    const QPoint centre = icon.geometry.center();
    ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(centre.x()),
                         QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("3")}));
    std::optional<XDesktop::Window> menu;
    ASSERT_TRUE(Eventually([&] { return (menu = Largest(main.id)).has_value(); })) << "the menu never opened";
    // The menu stays above the floating icon, whose window is kept.
    EXPECT_TRUE(Eventually([&] { return !desktop_.HasState(icon.id, kAbove); }));
    EXPECT_TRUE(Shown(icon.id));

    // The second of the four entries: "Settings".
    const QPoint settings(menu->geometry.center().x(), menu->geometry.top() + menu->geometry.height() * 3 / 8);
    ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(settings.x()),
                         QString::number(settings.y()), QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(Eventually([&] { return !Shown(menu->id); })) << "the menu stayed open";
    EXPECT_TRUE(Eventually([&] { return Shown(main.id); })) << "the window was not shown";
    EXPECT_TRUE(Eventually([&] { return desktop_.HasState(icon.id, kAbove); }));
    EXPECT_TRUE(Shown(icon.id));
}

INSTANTIATE_TEST_SUITE_P(Table, FloatingIconMenuTest,
                         testing::Values(MenuCase{"WindowShown", true}, MenuCase{"WindowHidden", false}),
                         [](const testing::TestParamInfo<MenuCase> &param) { return std::string(param.param.name); });

class FloatingIconCloseTest : public WindowSystemTest, public testing::WithParamInterface<bool> {};

TEST_P(FloatingIconCloseTest, ClosingTheFloatingIconSavesTheSettingsAndEndsWithCodeZero)
{
    const bool mainShown = GetParam();
    // With a notification area the tray icon has a window of its own too.
    ASSERT_TRUE(desktop_.StartTrayHost());
    Start(R"({"firstrun":false})");
    XDesktop::Window main, icon;
    ASSERT_NO_FATAL_FAILURE(WaitForBothWindows(main, icon));
    if (!mainShown) {
        ASSERT_TRUE(Wm({QStringLiteral("-i"), QStringLiteral("-c"), QString::number(main.id)}));
        ASSERT_TRUE(Eventually([&] { return !Shown(main.id); }));
    }
    ASSERT_TRUE(Wm({QStringLiteral("-i"), QStringLiteral("-c"), QString::number(icon.id)}));
    ASSERT_TRUE(client_.waitForFinished(30000)) << "the client kept running";
    EXPECT_EQ(client_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client_.exitCode(), 0);
    const auto saved = test::TempConfigHome::Read(home_.SettingsFolder() + "settings.cfg");
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved->find("\"floatform\":{\"x\":" + std::to_string(icon.geometry.x())), std::string::npos) << *saved;
}

INSTANTIATE_TEST_SUITE_P(MainWindow, FloatingIconCloseTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &param) { return param.param ? "Shown" : "Hidden"; });

TEST_F(WindowSystemTest, TheFloatingIconFollowsTheDragFromItsFirstMotion)
{
    Start(R"({"firstrun":false})");
    XDesktop::Window main, icon;
    ASSERT_NO_FATAL_FAILURE(WaitForBothWindows(main, icon));
    const QPoint grab = icon.geometry.center();
    ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(grab.x()),
                         QString::number(grab.y()), QStringLiteral("mousedown"), QStringLiteral("1")}));
    // The first motion goes well past the drag distance at once, as a quick hand does;
    // away from the corner of the screen where the icon starts.
    QPoint moved;
    for (const QPoint step : {QPoint(-31, -16), QPoint(-40, -25), QPoint(12, -30)}) {
        moved += step;
        const QPoint at = grab + moved;
        ASSERT_TRUE(Xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y())}));
        EXPECT_TRUE(Eventually([&] {
            const auto now = GeometryOf(icon.id);
            return now && now->topLeft() == icon.geometry.topLeft() + moved;
        })) << "the icon is not under the pointer after moving by "
            << moved.x() << "," << moved.y() << ": at " << GeometryOf(icon.id).value_or(QRect()).x() << ","
            << GeometryOf(icon.id).value_or(QRect()).y() << " from " << icon.geometry.x() << "," << icon.geometry.y();
    }
    ASSERT_TRUE(Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
}

struct BootCase {
    const char *name;
    QStringList arguments;
    bool mainShown;
};

class BootArgumentTest : public WindowSystemTest, public testing::WithParamInterface<BootCase> {};

TEST_P(BootArgumentTest, OnlyAFirstOwnArgumentBootKeepsTheWindowHidden)
{
    Start(R"({"firstrun":false})", GetParam().arguments);
    ASSERT_TRUE(Eventually([&] { return FloatingIcon().has_value(); })) << "the floating icon never showed";
    // The floating icon is shown last; by then the main window is shown or hidden for good.
    EXPECT_TRUE(Eventually([&] { return Largest().has_value() == GetParam().mainShown; }));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BootArgumentTest,
    testing::Values(BootCase{"Boot", {QStringLiteral("boot")}, false},
                    BootCase{"BootAfterQtsOptions",
                             {QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("boot")},
                             true},
                    BootCase{"QtsOptionsAfterBoot",
                             {QStringLiteral("boot"), QStringLiteral("-platform"), QStringLiteral("xcb")},
                             false}),
    [](const testing::TestParamInfo<BootCase> &param) { return std::string(param.param.name); });

// Leaves a running process one free descriptor: its limit lowered to its lowest
// free descriptor number plus one, until Release or the end of scope.
class OneFreeDescriptor {
public:
    explicit OneFreeDescriptor(pid_t pid) : pid_(pid)
    {
        std::set<int> open;
        for (const auto &entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
            open.insert(std::stoi(entry.path().filename().string()));
        int lowestFree = 0;
        while (open.count(lowestFree) != 0)
            ++lowestFree;
        held_ = ::prlimit(pid_, RLIMIT_NOFILE, nullptr, &saved_) == 0;
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree) + 1;
        held_ = held_ && ::prlimit(pid_, RLIMIT_NOFILE, &lowered, nullptr) == 0;
    }
    ~OneFreeDescriptor() { Release(); }
    OneFreeDescriptor(const OneFreeDescriptor &) = delete;
    OneFreeDescriptor &operator=(const OneFreeDescriptor &) = delete;

    bool Held() const { return held_; }
    void Release()
    {
        if (held_)
            ::prlimit(pid_, RLIMIT_NOFILE, &saved_, nullptr);
        held_ = false;
    }

private:
    pid_t pid_;
    rlimit saved_{};
    bool held_ = false;
};

// The main window, kept hidden by the autostart, is shown while the client is
// short of descriptors (as a second start that waited through a shortage shows
// it): painting its pictures starts no thread that would need a descriptor, and
// second starts are answered during the shortage and after it.
TEST_F(WindowSystemTest, TheWindowShownWhileDescriptorsAreShortLeavesTheClientAnswering)
{
#ifdef PIVREL_TYPE_CHECKS_OPEN_PIPES
    GTEST_SKIP() << "the sanitizer's type checks need descriptors of their own";
#endif
    Start(R"({"firstrun":false})", {QStringLiteral("boot")});
    std::optional<XDesktop::Window> icon;
    ASSERT_TRUE(Eventually([&] { return (icon = FloatingIcon()).has_value(); })) << "the floating icon never showed";
    ASSERT_FALSE(Largest().has_value());

    OneFreeDescriptor shortage(static_cast<pid_t>(client_.processId()));
    ASSERT_TRUE(shortage.Held());
    const QPoint centre = icon->geometry.center();
    ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(centre.x()),
                         QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                         QStringLiteral("2"), QStringLiteral("1")}));
    ASSERT_TRUE(Eventually([&] { return Largest().has_value() || client_.waitForFinished(0); }))
        << "the window was not shown";
    EXPECT_TRUE(NotifyRunningInstance("Pivrel", WM_SHOW_CLIENT, 30s)) << "no answer while descriptors are short";

    shortage.Release();
    EXPECT_TRUE(NotifyRunningInstance("Pivrel", WM_SHOW_CLIENT, 30s)) << "no answer once descriptors are back";
    EXPECT_EQ(client_.state(), QProcess::Running);
}

} // namespace
} // namespace pivrel
