/*
 * Shared checks for session tests, built on what SessionHarness records: counting named events and
 * checking that a session ended with one disconnect after at most one connect. They also compare
 * the painted picture with the simulated phone's synthetic screen and poll the simulated server's
 * log for a control message.
 */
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
    // ASSERT_FALSE returns from this void function, so back() and front() below are never read on
    // an empty list.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "disconnected");
    EXPECT_EQ(CountOf(events, "disconnected"), 1);
    EXPECT_EQ(CountOf(events, "connected"), connected ? 1 : 0);
    if (connected) {
        EXPECT_EQ(events.front(), "connected");
    }
}

int WrongPixels(const QImage &image, QSize frame)
{
    const simphone::SyntheticScreen screen({frame.width(), frame.height()});
    // A twelfth of the frame height, at least 2, rounded down to even. For 200 rows this gives 16,
    // so only rows below 200 - 16 - 3 = 181 are compared.
    const int bottomBar = std::max(2, frame.height() / 12) & ~1;
    // Each pixel of the frame is looked up at its centre in the picture, which shows it scaled.
    const auto shown = [](int at, int from, int to) { return std::min(to - 1, (2 * at + 1) * to / (2 * from)); };
    int wrong = 0;
    for (int y = 0; y < frame.height() - bottomBar - 3; ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const simphone::Rgb want = screen.ColourAt(x, y, 0);
            bool nearEdge = false;
            // A pixel is skipped if any pixel within three steps along its row or column differs
            // in colour. Clamping repeats the border pixel at the frame's sides.
            for (int d = -3; d <= 3 && !nearEdge; ++d)
                nearEdge = !(screen.ColourAt(std::clamp(x + d, 0, frame.width() - 1), y, 0) == want) ||
                           !(screen.ColourAt(x, std::clamp(y + d, 0, frame.height() - 1), 0) == want);
            const QRgb got =
                image.pixel(shown(x, frame.width(), image.width()), shown(y, frame.height(), image.height()));
            // Any channel off by more than 24 marks the pixel wrong.
            if (!nearEdge && (std::abs(qRed(got) - want.r) > 24 || std::abs(qGreen(got) - want.g) > 24 ||
                              std::abs(qBlue(got) - want.b) > 24))
                ++wrong;
        }
    }
    return wrong;
}

bool HasMessage(const SessionHarness &h, const std::string &hex)
{
    // Uses WaitUntil's default bound and rereads the whole log on every poll.
    return WaitUntil([&] {
        const auto all = h.ServerMessagesHex();
        return std::find(all.begin(), all.end(), hex) != all.end();
    });
}

} // namespace pivrel::test
