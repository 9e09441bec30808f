// The real program mirroring a simulated phone on a real X desktop (Xvfb,
// openbox), driven by xdotool: what the phone receives for dead keys of the
// layout the user types with, and for a drag that leaves the window; what the
// window shows beside the picture, and where a double click beside it puts the window.
#include "tests/fakes/FakeAdb.h"
#include "tests/fakes/PhoneCommandPipe.h"
#include "tests/platform/TempConfigHome.h"
#include "tests/platform/instance/TempRuntimeDir.h"
#include "tests/shell/main/ClientEnvironment.h"
#include "tests/shell/main/ForwardedPhone.h"
#include "tests/shell/main/XDesktop.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace pivrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::Eventually;
using test::FakeAdb;
using test::XDesktop;

constexpr int kFrameWidth = 100; // the simulated phone's frame
constexpr int kFrameHeight = 200;
constexpr int kPaneWidth = 40; // the collapsed side pane, left of the picture's page
const QRect kScreen(0, 0, 1280, 1024);

class MirroringDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!desktop_.Missing().empty())
            GTEST_SKIP() << desktop_.Missing();
        folder_ = home_.Root() + "/program/";
        std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(PIVREL_CLIENT, folder_ + "Pivrel");
        // A copy: the client's exit ends the program folder's adb by its path.
        std::filesystem::copy_file(FakeAdb::Program(), folder_ + "adb");
        serverLog_ = adb_.Folder() + "server.jsonl";
        commandPipe_ = adb_.Folder() + "server.commands";
    }
    void TearDown() override
    {
        if (client_.state() != QProcess::NotRunning) {
            client_.kill();
            client_.waitForFinished(10000);
        }
    }

    // Starts the client with the keyboard layout and waits until it mirrors a phone of frameSize.
    void StartMirroring(const QString &layout, const std::string &frameSize = "100x200")
    {
        adb_.SetScenario(test::ForwardedPhoneScenario(serverLog_, frameSize, commandPipe_));
        ASSERT_TRUE(desktop_.Run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout}).has_value());
        test::TempConfigHome::Write(home_.SettingsFolder() + "settings.cfg", R"({"firstrun":false})");
        QProcessEnvironment env = test::ClientEnvironment(home_, runtime_, folder_);
        env.insert(QStringLiteral("DISPLAY"), desktop_.Display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // A desktop session's locale: its compose table is the one input methods use.
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        client_.setProcessEnvironment(env);
        client_.setProcessChannelMode(QProcess::ForwardedChannels);
        client_.start(QString::fromStdString(folder_ + "Pivrel"), {});
        ASSERT_TRUE(client_.waitForStarted(30000));
        // The client asks for the manufacturer once the session has connected.
        ASSERT_TRUE(adb_.WaitForCall("shell getprop ro.product.manufacturer", 90s)) << "the session never connected";
        std::optional<XDesktop::Window> main;
        ASSERT_TRUE(Eventually([&] { return (main = MainWindow()).has_value(); })) << "no main window";
        main_ = *main;
        ASSERT_TRUE(Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(main_.id)}));
    }

    // The client's largest window.
    std::optional<XDesktop::Window> MainWindow() const
    {
        std::optional<XDesktop::Window> largest;
        for (const XDesktop::Window &w : desktop_.VisibleWindows(client_.processId()))
            if (!largest ||
                w.geometry.width() * w.geometry.height() > largest->geometry.width() * largest->geometry.height())
                largest = w;
        return largest;
    }

    bool Xdotool(const QStringList &arguments) const
    {
        return desktop_.Run(QStringLiteral("xdotool"), arguments).has_value();
    }

    bool PhoneCommand(const json &command) const
    {
        return test::WritePhoneCommand(commandPipe_, command,
                                       [](const std::function<bool()> &ready) { return Eventually(ready); });
    }

    // The control messages the phone has received, of the given kinds, in order.
    std::vector<json> Received(const std::vector<std::string> &kinds) const
    {
        std::vector<json> messages;
        std::ifstream log(serverLog_);
        for (std::string line; std::getline(log, line);) {
            const json entry = json::parse(line, nullptr, false);
            if (entry.is_object() && entry.contains("msg") &&
                std::find(kinds.begin(), kinds.end(), entry["msg"].get<std::string>()) != kinds.end())
                messages.push_back(entry);
        }
        return messages;
    }

    XDesktop desktop_;
    test::TempConfigHome home_;
    test::TempRuntimeDir runtime_;
    FakeAdb adb_;
    std::string folder_;
    std::string serverLog_;
    std::string commandPipe_;
    QProcess client_;
    XDesktop::Window main_;
};

// ---- Dead keys -------------------------------------------------------------

constexpr int kTabKeycode = 61; // the phone's Tab, typed after each case to mark its end

// A key or text message as a short line: "text ê", "key 68 down".
std::string Summary(const json &message)
{
    if (message["msg"] == "inject_text")
        return "text " + message["text"].get<std::string>();
    return "key " + std::to_string(message["keycode"].get<int>()) +
           (message["action"].get<int>() == 0 ? " down" : " up");
}

struct Typing {
    const char *keys;                  // xdotool's commands
    std::vector<std::string> expected; // what the phone receives
};

struct LayoutCase {
    const char *name;
    const char *layout;
    bool clickPicture; // the picture has the focus, else whatever control the window gave it
    std::vector<Typing> typing;
};

class DeadKeysTest : public MirroringDesktopTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(DeadKeysTest, ThePhoneReceivesTheComposedCharacter)
{
    ASSERT_NO_FATAL_FAILURE(StartMirroring(QString::fromUtf8(GetParam().layout)));
    if (GetParam().clickPicture) {
        const QPoint centre = main_.geometry.center();
        ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(centre.x()),
                             QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")}));
    }
    const std::vector<std::string> kinds = {"inject_keycode", "inject_text"};
    for (const Typing &typing : GetParam().typing) {
        SCOPED_TRACE(typing.keys);
        const std::size_t before = Received(kinds).size();
        QStringList arguments = QString::fromUtf8(typing.keys).split(QLatin1Char(' '));
        arguments += {QStringLiteral("key"), QStringLiteral("Tab")};
        ASSERT_TRUE(Xdotool(arguments));
        std::vector<std::string> got;
        ASSERT_TRUE(Eventually([&] {
            got.clear();
            const std::vector<json> all = Received(kinds);
            for (std::size_t i = before; i < all.size(); ++i)
                got.push_back(Summary(all[i]));
            return !got.empty() && got.back() == "key " + std::to_string(kTabKeycode) + " up";
        })) << "the end mark never arrived";
        got.resize(got.size() - 2); // Tab down and up
        EXPECT_THAT(got, testing::ElementsAreArray(typing.expected));
    }
}

// Shift is held around the dead key, as a hand types it, or let go before it, as xdotool does.
const std::vector<Typing> kFrench = {
    {"key dead_circumflex e", {"text ê"}},
    {"keydown Shift_L key dead_circumflex keyup Shift_L key i", {"text ï"}},
    {"key dead_diaeresis u", {"text ü"}},
    // Alone before a space, the dead key gives its accent.
    {"key dead_circumflex space", {"text ^"}},
    {"key e", {"key 33 down", "key 33 up"}},
};
// Shift with the dead acute key is the dead grave.
const std::vector<Typing> kGerman = {
    {"key dead_acute e", {"text é"}},
    {"keydown Shift_L key dead_acute keyup Shift_L key a", {"text à"}},
    {"key dead_grave o", {"text ò"}},
    // The grave accent has a key of the tables.
    {"keydown Shift_L key dead_acute keyup Shift_L key space", {"key 68 down", "key 68 up"}},
};

INSTANTIATE_TEST_SUITE_P(Layouts, DeadKeysTest,
                         testing::Values(LayoutCase{"French", "fr", false, kFrench},
                                         LayoutCase{"FrenchOnThePicture", "fr", true, kFrench},
                                         LayoutCase{"German", "de", false, kGerman},
                                         LayoutCase{"GermanOnThePicture", "de", true, kGerman}),
                         [](const testing::TestParamInfo<LayoutCase> &param) { return std::string(param.param.name); });

// ---- Drags leaving the window ----------------------------------------------

struct DragCase {
    const char *name;
    QPoint direction; // steps of the drag, from the picture's centre
};

class DragOffTheWindowTest : public MirroringDesktopTest, public testing::WithParamInterface<DragCase> {};

TEST_P(DragOffTheWindowTest, EveryPositionSentLiesInsideTheFrameAndThePointerLifts)
{
    ASSERT_NO_FATAL_FAILURE(StartMirroring(QStringLiteral("us")));
    // The picture fills the page area's height, centred in it right of the 40-wide side pane.
    const QRect window = main_.geometry;
    QPoint at(window.left() + 40 + (window.width() - 40) / 2, window.center().y());
    ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                         QString::number(at.y()), QStringLiteral("mousedown"), QStringLiteral("1")}));
    // Well past the window's edge, and stopping short of the screen's.
    const QRect screen(0, 0, 1280, 1024);
    for (int step = 0; step < 40; ++step) {
        const QPoint next = at + GetParam().direction;
        if (!screen.adjusted(1, 1, -1, -1).contains(next))
            break;
        at = next;
        ASSERT_TRUE(Xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y())}));
    }
    ASSERT_FALSE(window.contains(at)) << "the drag never left the window";
    ASSERT_TRUE(Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));

    std::vector<json> touches;
    ASSERT_TRUE(Eventually([&] {
        touches = Received({"inject_touch"});
        return !touches.empty() && touches.back()["action"] == 1;
    })) << "the pointer never lifted";
    EXPECT_EQ(touches.front()["action"], 0);
    for (const json &touch : touches) {
        SCOPED_TRACE(touch.dump());
        EXPECT_EQ(touch["width"], kFrameWidth);
        EXPECT_EQ(touch["height"], kFrameHeight);
        EXPECT_GE(touch["x"].get<int>(), 0);
        EXPECT_LE(touch["x"].get<int>(), kFrameWidth);
        EXPECT_GE(touch["y"].get<int>(), 0);
        EXPECT_LE(touch["y"].get<int>(), kFrameHeight);
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, DragOffTheWindowTest,
                         testing::Values(DragCase{"Down", QPoint(0, 25)}, DragCase{"Up", QPoint(0, -25)},
                                         DragCase{"Left", QPoint(-25, 0)}, DragCase{"Right", QPoint(25, 0)}),
                         [](const testing::TestParamInfo<DragCase> &param) { return std::string(param.param.name); });

// ---- The window around the picture -----------------------------------------

// A band of the picture's page, beside the picture: left of a standing picture,
// above a lying one, at every window size these cases take.
enum class Band { Left, Top };

struct MarginStep {
    const char *name;
    QSize client; // the window's client size; empty keeps it
    int rotation; // the phone's
    Band band;
};

TEST_F(MirroringDesktopTest, MarginsBesideThePictureAreBlack)
{
    ASSERT_NO_FATAL_FAILURE(StartMirroring(QStringLiteral("us")));
    const MarginStep steps[] = {
        {"standing", {}, 0, Band::Left},
        {"standing, smaller window", {900, 600}, 0, Band::Left},
        {"standing, larger window", {1200, 900}, 0, Band::Left},
        // The top band was the picture's status bar until the phone turned.
        {"lying", {}, 1, Band::Top},
        {"lying, smaller window", {900, 600}, 1, Band::Top},
    };
    for (const MarginStep &step : steps) {
        SCOPED_TRACE(step.name);
        if (!step.client.isEmpty()) {
            ASSERT_TRUE(Xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), QString::number(main_.id),
                                 QString::number(step.client.width()), QString::number(step.client.height())}));
            ASSERT_TRUE(Eventually([&] {
                const auto main = MainWindow();
                return main && main->geometry.size() == step.client && (main_ = *main, true);
            })) << "the window never took the size";
        }
        ASSERT_TRUE(PhoneCommand({{"rotate", step.rotation}}));
        const std::optional<QRect> area = desktop_.ClientArea(main_.id);
        ASSERT_TRUE(area.has_value());
        const QRect client = *area;
        const int page = client.width() - kPaneWidth;
        const QRect band =
            step.band == Band::Left
                ? QRect(client.left() + kPaneWidth + 4, client.top() + client.height() / 3, 8, client.height() / 3)
                : QRect(client.left() + kPaneWidth + page / 3, client.top() + 4, page / 3, 8);
        std::string pixels;
        const bool black = Eventually([&] {
            pixels = desktop_.Pixels(band).value_or("no pixels");
            return pixels.find_first_not_of('\0') == std::string::npos;
        });
        ASSERT_TRUE(black) << "the band " << band.x() << "," << band.y() << " " << band.width() << "x" << band.height()
                           << " is not black: first pixel " << int(std::uint8_t(pixels[0])) << ","
                           << int(std::uint8_t(pixels[1])) << "," << int(std::uint8_t(pixels[2]));
    }
}

TEST_F(MirroringDesktopTest, DoubleClickBesideALyingPictureKeepsTheWindowOnTheScreen)
{
    // At the window's height the picture and its bar are wider than the screen.
    ASSERT_NO_FATAL_FAILURE(StartMirroring(QStringLiteral("us"), "234x108"));
    const std::optional<QRect> before = desktop_.ClientArea(main_.id);
    ASSERT_TRUE(before.has_value());
    const QPoint band(before->left() + kPaneWidth + (before->width() - kPaneWidth) / 2, before->top() + 20);
    ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(band.x()),
                         QString::number(band.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                         QStringLiteral("2"), QStringLiteral("1")}));
    // Wider, as wide as the screen holds, and on it.
    QRect frame;
    ASSERT_TRUE(Eventually([&] {
        const std::optional<QRect> area = desktop_.ClientArea(main_.id);
        if (!area || area->width() == before->width())
            return false;
        frame = desktop_.Frame(main_.id).value_or(QRect());
        return frame.width() == kScreen.width() && kScreen.contains(frame);
    })) << "the window's frame is "
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
}

} // namespace
} // namespace pivrel
