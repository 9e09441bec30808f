// The simulated phone's own reading of adb packets, shell service names and its command line.

#include "tools/simphone/AdbMessage.h"
#include "tools/simphone/ControlWire.h"
#include "tools/simphone/PhoneDaemon.h"
#include "tools/simphone/ShellService.h"

#include <sstream>

#include <gtest/gtest.h>

using namespace pivrel::simphone;

namespace {

TEST(AdbPacket, EncodesLittleEndianHeaderWithChecksumAndMagic)
{
    // The header is six little-endian 32-bit words: command, arg0, arg1, payload length, the byte
    // sum of the payload, and a magic value.
    const auto bytes = EncodeAdbMessage({adb::kOkay, 7, 0x01020304, {1, 2, 250}});
    ASSERT_EQ(bytes.size(), adb::kHeaderSize + 3);
    EXPECT_EQ(ToHex(bytes.data(), adb::kHeaderSize),
              "4f4b4159" // OKAY
              "07000000"
              "04030201"
              "03000000"   // length
              "fd000000"   // 1 + 2 + 250
              "b0b4bea6"); // magic
    AdbHeader h;
    ASSERT_TRUE(DecodeAdbHeader(bytes.data(), h));
    EXPECT_EQ(h.command, adb::kOkay);
    EXPECT_EQ(h.arg0, 7u);
    EXPECT_EQ(h.arg1, 0x01020304u);
    EXPECT_EQ(h.length, 3u);
    EXPECT_EQ(AdbCommandName(h.command), "OKAY");
}

TEST(AdbPacket, RefusesUnknownCommandsBadMagicAndOversizedPayloads)
{
    auto good = EncodeAdbMessage({adb::kWrte, 1, 2, {}});
    AdbHeader h;
    ASSERT_TRUE(DecodeAdbHeader(good.data(), h));

    auto badMagic = good;
    // Offset 20 is the first byte of the magic word, so flipping one bit breaks the command-magic
    // match.
    badMagic[20] ^= 1;
    auto unknown = EncodeAdbMessage({0x434e5953 /* SYNC */, 1, 2, {}});
    auto huge = good;
    // Offset 12 is the length word, which starts at 0 because the payload is empty. Setting bytes
    // 12 and 14 gives 0x01 + 0x10 << 16 = 0x100001, one byte over 1 MiB.
    huge[12] = 0x01;
    huge[14] = 0x10; // 1 MiB + 1
    for (const auto *bytes : {&badMagic, &unknown, &huge})
        EXPECT_FALSE(DecodeAdbHeader(bytes->data(), h));
}

TEST(ShellServiceName, FramingAndCommandFromEveryForm)
{
    const struct {
        const char *service;
        bool framed;
        const char *command;
    } cases[] = {
        {"shell,v2,TERM=xterm-256color,raw:getprop ro.product.manufacturer", true, "getprop ro.product.manufacturer"},
        {"shell,v2,raw:ip route", true, "ip route"},
        {"shell,raw,v2:a:b", true, "a:b"},
        {"shell:echo hi", false, "echo hi"},
        {"exec:getprop", false, "getprop"},
        {"shell,v2,raw:", true, ""},
    };
    for (const auto &c : cases) {
        const ShellRequest r = ParseShellService(c.service);
        EXPECT_EQ(r.framed, c.framed) << c.service;
        EXPECT_EQ(r.command, c.command) << c.service;
    }
    const auto frame = EncodeShellFrame(3, std::string(1, '\x7f'));
    // A frame is a one-byte stream id (3), a little-endian 32-bit length (1), then the payload
    // byte 7f.
    EXPECT_EQ(ToHex(frame.data(), frame.size()), "03010000007f");
}

TEST(PhoneCommandLine, OptionsOfThePhoneAndOfItsServers)
{
    PhoneConfig config;
    std::string error;
    ASSERT_TRUE(ParsePhoneCommandLine({"--address", "127.0.0.9", "--port", "40000", "--auth", "delay:250", "--no-wlan",
                                       "--model", "M 1", "--fps", "12", "--size", "720x1600", "--log", "/tmp/x.jsonl"},
                                      config, error))
        << error;
    EXPECT_EQ(config.address, "127.0.0.9");
    EXPECT_EQ(config.port, 40000);
    // The delay form carries milliseconds after the colon: "delay:250" gives Delay with 250.
    EXPECT_EQ(config.auth, AuthMode::Delay);
    EXPECT_EQ(config.authDelay.count(), 250);
    EXPECT_FALSE(config.wlan);
    EXPECT_EQ(config.model, "M 1");
    EXPECT_EQ(config.server.FramesPerSecond(), 12);
    EXPECT_EQ(config.server.StreamFrameSize().width, 720);
    EXPECT_EQ(config.server.logPath, "/tmp/x.jsonl");

    // Each bad input is parsed into a fresh config: an unknown auth mode, a non-numeric delay,
    // port zero, a negative fps, an unknown option, and an option missing its value.
    for (const std::vector<std::string> &bad : std::vector<std::vector<std::string>>{{"--auth", "maybe"},
                                                                                     {"--auth", "delay:x"},
                                                                                     {"--port", "0"},
                                                                                     {"--fps", "-1"},
                                                                                     {"--what", "1"},
                                                                                     {"--model"}}) {
        PhoneConfig c;
        EXPECT_FALSE(ParsePhoneCommandLine(bad, c, error)) << bad[0];
    }
}

TEST(PhoneShell, RoutesNameTheOwnAddressAsNinthWordOfTheWlanLine)
{
    PhoneConfig config;
    config.address = "127.0.0.42";
    // Runs the daemon's shell handling directly, without adb, so the route text is checked on its
    // own.
    const std::string routes = PhoneDaemon(config).ShellCommand("ip route").out;
    std::istringstream lines(routes);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.find("wlan"), std::string::npos); // mobile data comes first
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;)
        w.push_back(word);
    ASSERT_GE(w.size(), 9u);
    // On the wlan line the third word is the interface, wlan0, and the ninth is the configured
    // address.
    EXPECT_EQ(w[2], "wlan0");
    EXPECT_EQ(w[8], "127.0.0.42");

    config.wlan = false;
    // With wlan turned off, no line of the routes mentions wlan.
    EXPECT_EQ(PhoneDaemon(config).ShellCommand("ip route").out.find("wlan"), std::string::npos);
}

} // namespace
