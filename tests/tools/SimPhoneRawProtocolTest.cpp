// The simulated phone spoken to byte by byte, without adb: the handshake, refused services and
// malformed input, which ends that connection and nothing else.

#include "tests/tools/support/ChildProcess.h"
#include "tools/simphone/AdbMessage.h"
#include "tools/simphone/SocketIo.h"

#include <gtest/gtest.h>

using namespace pivrel::simphone;
using namespace pivrel::testing;
using namespace std::chrono_literals;

namespace {

class SimPhoneRawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(phone.start({PIVREL_SIMPHONE_PROGRAM, "--address", "127.0.0.1", "--auth", auth()}));
        ASSERT_TRUE(phone.waitForOutput("\n", 10s));
        const std::string out = phone.output();
        const auto colon = out.rfind(':');
        ASSERT_NE(colon, std::string::npos) << out;
        port = static_cast<uint16_t>(std::stoi(out.substr(colon + 1)));
    }
    virtual std::string auth() const { return "accept"; }

    UniqueFd dial() { return connectTcp("127.0.0.1", port); }

    static bool sendPacket(int fd, uint32_t command, uint32_t arg0, uint32_t arg1, const std::string &payload)
    {
        const auto bytes =
            encodeAdbMessage({command, arg0, arg1, std::vector<uint8_t>(payload.begin(), payload.end())});
        return writeAll(fd, bytes.data(), bytes.size());
    }

    // The next packet, or a packet with command 0 when the connection ends or stays silent.
    static AdbMessage receive(int fd, std::chrono::milliseconds timeout = 5000ms)
    {
        uint8_t header[adb::kHeaderSize];
        AdbHeader h;
        if (!waitReadable(fd, timeout) || !readExact(fd, header, sizeof header) || !decodeAdbHeader(header, h))
            return {};
        AdbMessage msg{h.command, h.arg0, h.arg1, std::vector<uint8_t>(h.length)};
        if (h.length > 0 && !readExact(fd, msg.payload.data(), h.length))
            return {};
        return msg;
    }

    static std::string hostBanner() { return std::string("host::features=shell_v2,cmd,stat_v2") + '\0'; }

    ChildProcess phone;
    uint16_t port = 0;
};

TEST_F(SimPhoneRawTest, HandshakeThenShellAndRefusedServices)
{
    UniqueFd fd = dial();
    ASSERT_TRUE(fd.valid());
    ASSERT_TRUE(sendPacket(fd.get(), adb::kCnxn, adb::kVersion, 4096, hostBanner()));
    const AdbMessage cnxn = receive(fd.get());
    ASSERT_EQ(cnxn.command, adb::kCnxn);
    EXPECT_EQ(cnxn.arg0, adb::kVersion);
    EXPECT_EQ(cnxn.payloadText(),
              "device::ro.product.name=pivrel_sim;ro.product.model=Pivrel Sim;ro.product.device=pivrelsim;"
              "features=shell_v2,cmd,stat_v2");

    // Unknown service: refused with CLSE(0, our id).
    ASSERT_TRUE(sendPacket(fd.get(), adb::kOpen, 5, 0, std::string("framebuffer:") + '\0'));
    const AdbMessage refused = receive(fd.get());
    EXPECT_EQ(refused.command, adb::kClse);
    EXPECT_EQ(refused.arg0, 0u);
    EXPECT_EQ(refused.arg1, 5u);

    // Shell v2: OKAY, then one WRTE at a time, each waiting for our OKAY, then CLSE.
    ASSERT_TRUE(sendPacket(fd.get(), adb::kOpen, 6, 0, std::string("shell,v2,raw:getprop ro.product.locale") + '\0'));
    const AdbMessage okay = receive(fd.get());
    ASSERT_EQ(okay.command, adb::kOkay);
    EXPECT_EQ(okay.arg1, 6u);
    std::vector<uint8_t> frames;
    for (;;) {
        const AdbMessage m = receive(fd.get());
        if (m.command != adb::kWrte)
            break;
        frames.insert(frames.end(), m.payload.begin(), m.payload.end());
        // Until this OKAY no further WRTE may come.
        EXPECT_EQ(receive(fd.get(), 100ms).command, 0u);
        ASSERT_TRUE(sendPacket(fd.get(), adb::kOkay, 6, okay.arg0, ""));
    }
    // stdout "en-US\n", then exit code 0.
    EXPECT_EQ(std::string(frames.begin(), frames.end()), std::string("\x01\x06\0\0\0en-US\n\x03\x01\0\0\0\0", 17));
}

TEST_F(SimPhoneRawTest, MalformedInputEndsOnlyThatConnection)
{
    const std::vector<std::vector<uint8_t>> garbage = {
        std::vector<uint8_t>(24, 0xAB),                          // nothing like a header
        encodeAdbMessage({adb::kCnxn, adb::kVersion, 4096, {}}), // then a bad magic, below
        encodeAdbMessage({0x434e5953, 0, 0, {}}),                // unknown command
    };
    for (size_t i = 0; i < garbage.size(); ++i) {
        UniqueFd fd = dial();
        ASSERT_TRUE(fd.valid());
        auto bytes = garbage[i];
        if (i == 1)
            bytes[20] ^= 0xFF;
        ASSERT_TRUE(writeAll(fd.get(), bytes.data(), bytes.size()));
        uint8_t byte;
        ASSERT_TRUE(waitReadable(fd.get(), 5000ms));
        EXPECT_LE(readSome(fd.get(), &byte, 1), 0) << i;
    }
    // A length above 1 MiB is refused before anything is allocated.
    {
        UniqueFd fd = dial();
        auto bytes = encodeAdbMessage({adb::kWrte, 1, 1, {}});
        bytes[15] = 0x40; // 1 GiB
        ASSERT_TRUE(writeAll(fd.get(), bytes.data(), bytes.size()));
        uint8_t byte;
        ASSERT_TRUE(waitReadable(fd.get(), 5000ms));
        EXPECT_LE(readSome(fd.get(), &byte, 1), 0);
    }
    // Streams before the handshake, and packets for streams that do not exist, are ignored.
    UniqueFd fd = dial();
    ASSERT_TRUE(sendPacket(fd.get(), adb::kOpen, 1, 0, std::string("shell:true") + '\0'));
    ASSERT_TRUE(sendPacket(fd.get(), adb::kWrte, 9, 77, "nobody"));
    ASSERT_TRUE(sendPacket(fd.get(), adb::kCnxn, adb::kVersion, 4096, hostBanner()));
    EXPECT_EQ(receive(fd.get()).command, adb::kCnxn);
    ASSERT_TRUE(sendPacket(fd.get(), adb::kWrte, 9, 77, "nobody"));
    ASSERT_TRUE(sendPacket(fd.get(), adb::kClse, 9, 78, ""));
    ASSERT_TRUE(sendPacket(fd.get(), adb::kOkay, 9, 79, ""));
    // The phone still serves this connection and new ones.
    ASSERT_TRUE(sendPacket(fd.get(), adb::kOpen, 2, 0, std::string("framebuffer:") + '\0'));
    EXPECT_EQ(receive(fd.get()).command, adb::kClse);
    UniqueFd another = dial();
    ASSERT_TRUE(sendPacket(another.get(), adb::kCnxn, adb::kVersion, 4096, hostBanner()));
    EXPECT_EQ(receive(another.get()).command, adb::kCnxn);
    EXPECT_TRUE(phone.running());
}

class SimPhoneRawUnauthorisedTest : public SimPhoneRawTest {
    std::string auth() const override { return "never"; }
};

TEST_F(SimPhoneRawUnauthorisedTest, AsksForTheKeyAndStaysSilentWithoutTheUser)
{
    UniqueFd fd = dial();
    ASSERT_TRUE(sendPacket(fd.get(), adb::kCnxn, adb::kVersion, 4096, hostBanner()));
    const AdbMessage token = receive(fd.get());
    ASSERT_EQ(token.command, adb::kAuth);
    EXPECT_EQ(token.arg0, adb::kAuthToken);
    EXPECT_EQ(token.payload.size(), 20u);
    ASSERT_TRUE(sendPacket(fd.get(), adb::kAuth, adb::kAuthSignature, 0, std::string(256, 's')));
    const AdbMessage again = receive(fd.get());
    EXPECT_EQ(again.command, adb::kAuth);
    EXPECT_EQ(again.arg0, adb::kAuthToken);
    ASSERT_TRUE(sendPacket(fd.get(), adb::kAuth, adb::kAuthPublicKey, 0, std::string("QAAAA... key") + '\0'));
    EXPECT_EQ(receive(fd.get(), 300ms).command, 0u);
    // No stream opens before the user allows.
    ASSERT_TRUE(sendPacket(fd.get(), adb::kOpen, 1, 0, std::string("shell:true") + '\0'));
    EXPECT_EQ(receive(fd.get(), 300ms).command, 0u);
}

} // namespace
