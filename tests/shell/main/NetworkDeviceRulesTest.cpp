// Which addresses may reach an adb command line, and which adb replies count as failures.
#include "shell/main/NetworkDeviceRules.h"

#include <gtest/gtest.h>

namespace pivrel {
namespace {

TEST(NetworkDeviceRules, OnlyAPlainDottedDecimalIPv4AddressPasses)
{
    struct Case {
        const char *text;
        bool address;
    };
    const Case cases[] = {
        {"192.168.1.5", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"127.0.0.10", true},
        {"", false},
        {"192.168.1", false},
        {"192.168.1.5.6", false},
        {"192.168.1.256", false},
        {"192.168.01.5", false}, // a leading zero reads as octal to some resolvers
        {"1234.1.1.1", false},
        {"192.168.1.5:5555", false},
        {"192.168.1.5 ", false},
        {" 192.168.1.5", false},
        {"192.168.1.5 kill-server", false},
        {"192.168.1.5\"", false},
        {"-192.168.1.5", false},
        {"192..1.5", false},
        {"192.168.1.", false},
        {"phone.local", false},
        {"::1", false},
        {"١٩٢.168.1.5", false}, // digits of another script
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsIPv4Address(c.text), c.address) << c.text;
}

TEST(NetworkDeviceRules, ConnectFailuresAreKnownByTheirTextsAlone)
{
    struct Case {
        const char *output;
        bool failure;
    };
    const Case cases[] = {
        {"connected to 192.168.1.5:5555\n", false},
        {"already connected to 192.168.1.5:5555\n", false},
        {"disconnected 192.168.1.5\n", false},
        {"", false},
        {"cannot connect to 192.168.1.5:5555: No route to host (113)\n", true},
        {"cannot resolve host 'x' and port 5555: Name or service not known\n", true},
        {"failed to connect to '192.168.1.5:5555': Connection refused\n", true},
        {"* daemon started successfully\nfailed to connect to '192.168.1.5:5555': timed out\n", true},
        {"Cannot connect to 192.168.1.5", false}, // adb's texts are matched as they stand
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsConnectFailure(c.output), c.failure) << c.output;
}

} // namespace
} // namespace pivrel
