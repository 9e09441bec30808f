#include "SessionExpectations.h"

#include "tests/session/SessionTestSupport.h"
#include "tools/simphone/SyntheticScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace pivrel::test {

long CountOf(const std::vector<std::string> &events, const std::string &name)
{
    return std::count(events.begin(), events.end(), name);
}

void ExpectOrderedEnd(const SessionHarness &h, bool connected)
{
    const auto &events = h.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "disconnected");
    EXPECT_EQ(CountOf(events, "disconnected"), 1);
    EXPECT_EQ(CountOf(events, "connected"), connected ? 1 : 0);
    if (connected) {
        EXPECT_EQ(events.front(), "connected");
    }
}

int WrongPixels(const QImage &image)
{
    const simphone::SyntheticScreen screen({image.width(), image.height()});
    const int bottomBar = std::max(2, image.height() / 12) & ~1;
    int wrong = 0;
    for (int y = 0; y < image.height() - bottomBar - 3; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const simphone::Rgb want = screen.ColourAt(x, y, 0);
            bool nearEdge = false;
            for (int d = -3; d <= 3 && !nearEdge; ++d)
                nearEdge = !(screen.ColourAt(std::clamp(x + d, 0, image.width() - 1), y, 0) == want) ||
                           !(screen.ColourAt(x, std::clamp(y + d, 0, image.height() - 1), 0) == want);
            const QRgb got = image.pixel(x, y);
            if (!nearEdge && (std::abs(qRed(got) - want.r) > 24 || std::abs(qGreen(got) - want.g) > 24 ||
                              std::abs(qBlue(got) - want.b) > 24))
                ++wrong;
        }
    }
    return wrong;
}

bool HasMessage(const SessionHarness &h, const std::string &hex)
{
    return WaitUntil([&] {
        const auto all = h.ServerMessagesHex();
        return std::find(all.begin(), all.end(), hex) != all.end();
    });
}

} // namespace pivrel::test
