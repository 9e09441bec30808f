// The simulated phone spoken to byte by byte, without adb: the handshake, refused services and
// malformed input, which ends that connection and nothing else.

#include "tests/tools/support/ChildProcess.h"
#include "tools/simphone/AdbMessage.h"
#include "tools/simphone/SocketIo.h"

#include <gtest/gtest.h>

using namespace pivrel::simphone;
using namespace pivrel::testing;
using pivrel::UniqueFd;
using namespace std::chrono_literals;

namespace {

class SimPhoneRawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(phone.Start({PIVREL_SIMPHONE_PROGRAM, "--address", "127.0.0.1", "--auth", Auth()}));
        ASSERT_TRUE(phone.WaitForOutput("\n", 10s));
        const std::string out = phone.Output();
        const auto colon = out.rfind(':');
        ASSERT_NE(colon, std::string::npos) << out;
        port = static_cast<uint16_t>(std::stoi(out.substr(colon + 1)));
    }
    virtual std::string Auth() const { return "accept"; }

    UniqueFd Dial() { return ConnectTcp("127.0.0.1", port); }

    static bool SendPacket(int fd, uint32_t command, uint32_t arg0, uint32_t arg1, const std::string &payload)
    {
        const auto bytes =
            EncodeAdbMessage({command, arg0, arg1, std::vector<uint8_t>(payload.begin(), payload.end())});
        return WriteAll(fd, bytes.data(), bytes.size());
    }

    // The next packet, or a packet with command 0 when the connection ends or stays silent.
    static AdbMessage Receive(int fd, std::chrono::milliseconds timeout = 5000ms)
    {
        uint8_t header[adb::kHeaderSize];
        AdbHeader h;
        if (!WaitReadable(fd, timeout) || !ReadExact(fd, header, sizeof header) || !DecodeAdbHeader(header, h))
            return {};
        AdbMessage msg{h.command, h.arg0, h.arg1, std::vector<uint8_t>(h.length)};
        if (h.length > 0 && !ReadExact(fd, msg.payload.data(), h.length))
            return {};
        return msg;
    }

    static std::string HostBanner() { return std::string("host::features=shell_v2,cmd,stat_v2") + '\0'; }

    ChildProcess phone;
    uint16_t port = 0;
};

TEST_F(SimPhoneRawTest, HandshakeThenShellAndRefusedServices)
{
    UniqueFd fd = Dial();
    ASSERT_TRUE(fd.Valid());
    ASSERT_TRUE(SendPacket(fd.Get(), adb::kCnxn, adb::kVersion, 4096, HostBanner()));
    const AdbMessage cnxn = Receive(fd.Get());
    ASSERT_EQ(cnxn.command, adb::kCnxn);
    EXPECT_EQ(cnxn.arg0, adb::kVersion);
    EXPECT_EQ(cnxn.PayloadText(),
              "device::ro.product.name=pivrel_sim;ro.product.model=Pivrel Sim;ro.product.device=pivrelsim;"
              "features=shell_v2,cmd,stat_v2");

    // Unknown service: refused with CLSE(0, our id).
    ASSERT_TRUE(SendPacket(fd.Get(), adb::kOpen, 5, 0, std::string("framebuffer:") + '\0'));
    const AdbMessage refused = Receive(fd.Get());
    EXPECT_EQ(refused.command, adb::kClse);
    EXPECT_EQ(refused.arg0, 0u);
    EXPECT_EQ(refused.arg1, 5u);

    // Shell v2: OKAY, then one WRTE at a time, each waiting for our OKAY, then CLSE.
    ASSERT_TRUE(SendPacket(fd.Get(), adb::kOpen, 6, 0, std::string("shell,v2,raw:getprop ro.product.locale") + '\0'));
    const AdbMessage okay = Receive(fd.Get());
    ASSERT_EQ(okay.command, adb::kOkay);
    EXPECT_EQ(okay.arg1, 6u);
    std::vector<uint8_t> frames;
    for (;;) {
        const AdbMessage m = Receive(fd.Get());
        if (m.command != adb::kWrte)
            break;
        frames.insert(frames.end(), m.payload.begin(), m.payload.end());
        // Until this OKAY no further WRTE may come.
        EXPECT_EQ(Receive(fd.Get(), 100ms).command, 0u);
        ASSERT_TRUE(SendPacket(fd.Get(), adb::kOkay, 6, okay.arg0, ""));
    }
    // stdout "en-US\n", then exit code 0.
    EXPECT_EQ(std::string(frames.begin(), frames.end()), std::string("\x01\x06\0\0\0en-US\n\x03\x01\0\0\0\0", 17));
}

TEST_F(SimPhoneRawTest, MalformedInputEndsOnlyThatConnection)
{
    const std::vector<std::vector<uint8_t>> garbage = {
        std::vector<uint8_t>(24, 0xAB),                          // nothing like a header
        EncodeAdbMessage({adb::kCnxn, adb::kVersion, 4096, {}}), // then a bad magic, below
        EncodeAdbMessage({0x434e5953, 0, 0, {}}),                // unknown command
    };
    for (size_t i = 0; i < garbage.size(); ++i) {
        UniqueFd fd = Dial();
        ASSERT_TRUE(fd.Valid());
        auto bytes = garbage[i];
        if (i == 1)
            bytes[20] ^= 0xFF;
        ASSERT_TRUE(WriteAll(fd.Get(), bytes.data(), bytes.size()));
        uint8_t byte;
        ASSERT_TRUE(WaitReadable(fd.Get(), 5000ms));
        EXPECT_LE(ReadSome(fd.Get(), &byte, 1), 0) << i;
    }
    // A length above 1 MiB is refused before anything is allocated.
    {
        UniqueFd fd = Dial();
        auto bytes = EncodeAdbMessage({adb::kWrte, 1, 1, {}});
        bytes[15] = 0x40; // 1 GiB
        ASSERT_TRUE(WriteAll(fd.Get(), bytes.data(), bytes.size()));
        uint8_t byte;
        ASSERT_TRUE(WaitReadable(fd.Get(), 5000ms));
        EXPECT_LE(ReadSome(fd.Get(), &byte, 1), 0);
    }
    // Streams before the handshake, and packets for streams that do not exist, are ignored.
    UniqueFd fd = Dial();
    ASSERT_TRUE(SendPacket(fd.Get(), adb::kOpen, 1, 0, std::string("shell:true") + '\0'));
    ASSERT_TRUE(SendPacket(fd.Get(), adb::kWrte, 9, 77, "nobody"));
    ASSERT_TRUE(SendPacket(fd.Get(), adb::kCnxn, adb::kVersion, 4096, HostBanner()));
    EXPECT_EQ(Receive(fd.Get()).command, adb::kCnxn);
    ASSERT_TRUE(SendPacket(fd.Get(), adb::kWrte, 9, 77, "nobody"));
    ASSERT_TRUE(SendPacket(fd.Get(), adb::kClse, 9, 78, ""));
    ASSERT_TRUE(SendPacket(fd.Get(), adb::kOkay, 9, 79, ""));
    // The phone still serves this connection and new ones.
    ASSERT_TRUE(SendPacket(fd.Get(), adb::kOpen, 2, 0, std::string("framebuffer:") + '\0'));
    EXPECT_EQ(Receive(fd.Get()).command, adb::kClse);
    UniqueFd another = Dial();
    ASSERT_TRUE(SendPacket(another.Get(), adb::kCnxn, adb::kVersion, 4096, HostBanner()));
    EXPECT_EQ(Receive(another.Get()).command, adb::kCnxn);
    EXPECT_TRUE(phone.Running());
}

class SimPhoneRawUnauthorisedTest : public SimPhoneRawTest {
    std::string Auth() const override { return "never"; }
};

TEST_F(SimPhoneRawUnauthorisedTest, AsksForTheKeyAndStaysSilentWithoutTheUser)
{
    UniqueFd fd = Dial();
    ASSERT_TRUE(SendPacket(fd.Get(), adb::kCnxn, adb::kVersion, 4096, HostBanner()));
    const AdbMessage token = Receive(fd.Get());
    ASSERT_EQ(token.command, adb::kAuth);
    EXPECT_EQ(token.arg0, adb::kAuthToken);
    EXPECT_EQ(token.payload.size(), 20u);
    ASSERT_TRUE(SendPacket(fd.Get(), adb::kAuth, adb::kAuthSignature, 0, std::string(256, 's')));
    const AdbMessage again = Receive(fd.Get());
    EXPECT_EQ(again.command, adb::kAuth);
    EXPECT_EQ(again.arg0, adb::kAuthToken);
    ASSERT_TRUE(SendPacket(fd.Get(), adb::kAuth, adb::kAuthPublicKey, 0, std::string("QAAAA... key") + '\0'));
    EXPECT_EQ(Receive(fd.Get(), 300ms).command, 0u);
    // No stream opens before the user allows.
    ASSERT_TRUE(SendPacket(fd.Get(), adb::kOpen, 1, 0, std::string("shell:true") + '\0'));
    EXPECT_EQ(Receive(fd.Get(), 300ms).command, 0u);
}

} // namespace
