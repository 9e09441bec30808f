/*
 * Checks the adb command tails the session builds to launch the server and to open and remove
 * tunnels. It also checks how the phone's route table is parsed for its wlan address. The route
 * check is a table of cases, and each case name becomes a test name.
 */
#include "session/SessionCommands.h"

#include <gtest/gtest.h>

namespace pivrel {
namespace {

TEST(SessionCommands, LaunchWordsCarryQualityAndTunnelDirection)
{
    // The first argument appears as the bit rate in millions (8 gives 8000000, 2 gives 2000000).
    // The second appears as the true/false word after the frame rate 60, and the other words stay
    // fixed.
    EXPECT_EQ(StartServerTail(8, false), " shell CLASSPATH=/data/local/tmp/piv-rel.jar app_process / "
                                         "lab.pivrel.Server 1920 8000000 60 false 0 false true");
    EXPECT_EQ(StartServerTail(2, true), " shell CLASSPATH=/data/local/tmp/piv-rel.jar app_process / "
                                        "lab.pivrel.Server 1920 2000000 60 true 0 false true");
    EXPECT_EQ(ReverseTunnelTail(27185), " reverse localabstract:pivrel tcp:27185");
    EXPECT_EQ(ForwardTunnelTail(27199), " forward tcp:27199 localabstract:pivrel");
    EXPECT_EQ(RemoveForwardTunnelTail(27184), " forward --remove tcp:27184");
}

struct RouteCase {
    const char *name;
    const char *routes;
    const char *address;
};

// gtest prints a failing parameter through this, so a failure shows the case name instead of raw
// bytes.
void PrintTo(const RouteCase &c, std::ostream *os) { *os << c.name; }

class WlanAddressTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(WlanAddressTest, TakesTheNinthWordOfTheFirstWlanLine)
{
    // The rows show the rules: Windows line ends and repeated spaces don't shift the word count,
    // and only the first wlan0 line is read. If that line is short, as in "default dev wlan0", the
    // result is empty instead of coming from a later line.
    EXPECT_EQ(WlanAddressOf(GetParam().routes), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WlanAddressTest,
    ::testing::Values(
        RouteCase{"unixLines",
                  "10.0.0.0/8 dev rmnet0 scope link\n"
                  "192.168.1.0/24 dev wlan0 proto kernel scope link src 192.168.1.5\n",
                  "192.168.1.5"},
        RouteCase{"windowsLines", "192.168.1.0/24 dev wlan0 proto kernel scope link src 192.168.1.5\r\n",
                  "192.168.1.5"},
        RouteCase{"repeatedSpaces", "192.168.1.0/24  dev wlan0 proto  kernel scope link src   10.1.2.3", "10.1.2.3"},
        RouteCase{"noWlan", "10.0.0.0/8 dev rmnet0 proto kernel scope link src 10.0.0.2\n", ""},
        RouteCase{"firstWlanLineTooShort",
                  "default dev wlan0\n192.168.1.0/24 dev wlan0 proto kernel scope link src 192.168.1.5\n", ""},
        RouteCase{"empty", "", ""}),
    [](const auto &p) { return std::string(p.param.name); });

} // namespace
} // namespace pivrel
