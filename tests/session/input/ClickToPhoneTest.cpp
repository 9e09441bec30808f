// A click on the mirrored picture, through the real session, the scripted adb
// and the simulated device-side server, lands on the phone's point.
#include "session/ui/NavigationButtonGroup.h"
#include "session/ui/RemoteCanvasWidget.h"
#include "tests/session/SessionHarness.h"
#include "tests/session/SessionTestSupport.h"
#include "tests/session/support/ExpectedWire.h"

#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace pivrel {

namespace {

using test::SessionHarness;
using test::WaitUntil;

// The simulated server logs raw bytes as lower-case hex without spaces.
std::string AsLogged(std::string hex)
{
    hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
    std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return std::tolower(c); });
    return hex;
}

bool PhoneGot(const SessionHarness &h, const std::vector<std::string> &messages)
{
    std::vector<std::string> wanted;
    for (const std::string &m : messages)
        wanted.push_back(AsLogged(m));
    return WaitUntil([&] {
        const std::vector<std::string> all = h.ServerMessagesHex();
        return std::search(all.begin(), all.end(), wanted.begin(), wanted.end()) != all.end();
    });
}

struct ClickCase {
    const char *name;
    bool navigationBar;
    QPoint at; // in the image control
    int x, y;  // the phone point it shows
};

void PrintTo(const ClickCase &c, std::ostream *os) { *os << c.name; }

class ClickToPhoneTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickToPhoneTest, ArrivesAsATouchAtTheDevicePoint)
{
    const ClickCase &c = GetParam();
    SessionHarness h;
    h.Script({}); // a 100 x 200 phone in a 400 x 700 window
    h.Open();
    ASSERT_TRUE(h.WaitConnected());
    ASSERT_TRUE(h.WaitPainted(100, 200));
    h.remote.SetShowNavigationBar(c.navigationBar);
    h.remote.ResizeNavigationBar();
    // Laid out without being shown: painting would start Qt's own scaling threads.
    h.panel->layout()->activate();
    RemoteCanvasWidget *canvas = h.panel->Canvas();
    ASSERT_EQ(canvas->size(), QSize(400, c.navigationBar ? 672 : 700));
    if (c.navigationBar) {
        EXPECT_EQ(h.panel->HorizonAction()->geometry(), QRect(74, 672, 252, 28));
    }

    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, c.at);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, c.at);
    using namespace expect;
    EXPECT_TRUE(PhoneGot(
        h, {Touch(kDown, kMouse, c.x, c.y, 100, 200, true, 1), Touch(kUp, kMouse, c.x, c.y, 100, 200, false, 1)}));
}

const ClickCase kClickCases[] = {
    // Picture 350 wide with bands of 25: 3.5 control pixels to a phone pixel.
    {"PictureFillsTheWindow", false, {200, 350}, 50, 100},
    {"PictureCorner", false, {25, 0}, 0, 0},
    // With the bar below, the picture is 336 x 672 with bands of 32.
    {"PictureAboveTheNavigationBar", true, {200, 336}, 50, 100},
    {"PictureBottomRightAboveTheBar", true, {368, 672}, 100, 200},
};

INSTANTIATE_TEST_SUITE_P(Cases, ClickToPhoneTest, ::testing::ValuesIn(kClickCases),
                         [](const auto &p) { return std::string(p.param.name); });

} // namespace

} // namespace pivrel
