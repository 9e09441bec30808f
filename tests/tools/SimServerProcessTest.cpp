// pivrel-simserver as the scripted adb stand-in starts it: this test plays the client's side of
// both tunnels and looks at the decoded picture, the log and the bytes that come back.

#include "tests/tools/support/ChildProcess.h"
#include "tests/tools/support/JsonLog.h"
#include "tests/tools/support/TempDir.h"
#include "tests/tools/support/TestDecoder.h"
#include "tools/simphone/ControlWire.h"
#include "tools/simphone/SocketIo.h"
#include "tools/simphone/SyntheticScreen.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

using namespace pivrel::simphone;
using namespace pivrel::testing;
using namespace std::chrono_literals;

namespace {

// Bound of every wait for the simulated server or phone: a process start, an
// encoder start and a few frames, which a busy machine may stretch to seconds.
constexpr std::chrono::seconds kBound{30};

std::string serverProgram() { return PIVREL_SIMSERVER_PROGRAM; }

std::string launchCommand(bool forward)
{
    return std::string("CLASSPATH=/data/local/tmp/piv-rel.jar app_process / lab.pivrel.Server 1920 2000000 60 ") +
           (forward ? "true" : "false") + " 0 false true";
}

bool closeToColour(const DecodedFrame &f, int x, int y, Rgb colour, int tolerance = 14)
{
    const Yuv want = toYuv(colour);
    return std::abs(f.lumaAt(x, y) - want.y) <= tolerance && std::abs(f.cbAt(x, y) - want.u) <= tolerance &&
           std::abs(f.crAt(x, y) - want.v) <= tolerance;
}

uint16_t freePort()
{
    UniqueFd probe = listenTcp("127.0.0.1", 0);
    return localPort(probe.get());
}

class SimServerTest : public ::testing::Test {
protected:
    void startServer(bool forward, uint16_t port, std::vector<std::string> options = {})
    {
        std::vector<std::string> argv = {serverProgram(), "--port",  std::to_string(port), "--fps",       "20",
                                         "--log",         logPath(), "--commands",         commandsPath()};
        argv.insert(argv.end(), options.begin(), options.end());
        for (const auto &word : {std::string("--"), std::string("-s"), std::string("emulator-5554"),
                                 std::string("shell"), launchCommand(forward)})
            argv.push_back(word);
        ASSERT_TRUE(server.start(argv));
    }

    // Reverse tunnel: the client listens and the server connects twice.
    void startReverse(std::vector<std::string> options = {})
    {
        listener = listenTcp("127.0.0.1", 0);
        ASSERT_TRUE(listener.valid());
        startServer(false, localPort(listener.get()), std::move(options));
    }

    void acceptBoth()
    {
        video = acceptWithin(listener.get(), kBound);
        ASSERT_TRUE(video.valid()) << server.output();
        control = acceptWithin(listener.get(), kBound);
        ASSERT_TRUE(control.valid());
    }

    // Reverse tunnel up to the device information, which `info` receives; then the stream.
    std::unique_ptr<TestDecoder> mirrorReverse(DeviceInfo &info)
    {
        startReverse();
        acceptBoth();
        auto decoder = std::make_unique<TestDecoder>(video.get());
        EXPECT_TRUE(decoder->readDeviceInfo(info, kBound));
        return decoder;
    }

    void command(const std::string &line)
    {
        UniqueFd fifo;
        const auto until = std::chrono::steady_clock::now() + kBound;
        while (!fifo.valid() && std::chrono::steady_clock::now() < until) {
            fifo.reset(::open(commandsPath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
            if (!fifo.valid())
                std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(fifo.valid());
        const std::string text = line + "\n";
        ASSERT_TRUE(::write(fifo.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()));
    }

    void sendControl(const std::string &hex)
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(fromHex(hex, bytes));
        ASSERT_TRUE(writeAll(control.get(), bytes.data(), bytes.size()));
    }

    std::string logPath() const { return dir.file("server.jsonl"); }
    std::string commandsPath() const { return dir.file("commands"); }

    TempDir dir;
    ChildProcess server;
    UniqueFd listener, video, control;
};

TEST_F(SimServerTest, ReverseTunnelMirrorsThePictureAndReactsToTouchRotationAndClipboard)
{
    DeviceInfo info;
    const auto decoder = mirrorReverse(info);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(info.name, "Pivrel Simulated Phone");
    EXPECT_EQ(info.width, 880);
    EXPECT_EQ(info.height, 1920);

    // The panels of the synthetic picture arrive as drawn.
    SyntheticScreen expected({880, 1920});
    const std::pair<int, int> probes[] = {{200, 500}, {660, 500}, {200, 1400}, {660, 1400}, {440, 40}};
    ASSERT_TRUE(decoder->readUntil(
        [&](const DecodedFrame &f) {
            if (f.width != 880 || f.height != 1920)
                return false;
            for (auto [x, y] : probes)
                if (!closeToColour(f, x, y, expected.colourAt(x, y, 0)))
                    return false;
            return true;
        },
        kBound));
    EXPECT_EQ(decoder->configPackets(), 1);

    // A touch on a frame the client shows at twice the size leaves a mark at half its point.
    sendControl("0200FFFFFFFFFFFFFFFF 00000190 000003E8 06E0 0F00 FFFF 00000001");
    ASSERT_TRUE(decoder->readUntil(
        [](const DecodedFrame &f) {
            return closeToColour(f, 200, 500, {0, 0, 0});
        },
        kBound));
    const auto touch = waitForJsonLine(logPath(), isMessage("inject_touch"), kBound);
    ASSERT_FALSE(touch.is_null());
    EXPECT_EQ(touch["mapped"], nlohmann::json::array({200, 500}));
    EXPECT_EQ(touch["hex"], "0200ffffffffffffffff00000190000003e806e00f00ffff00000001");

    // Rotation: a new configuration packet, then frames of the swapped size.
    sendControl("0A");
    ASSERT_TRUE(decoder->readUntil([](const DecodedFrame &f) { return f.width == 1920 && f.height == 880; }, kBound));
    EXPECT_EQ(decoder->configPackets(), 2);

    // Clipboard: set by the client, asked back, and pushed by the phone on command.
    sendControl("0801 00000004 74657374 07");
    uint8_t reply[9];
    ASSERT_TRUE(waitReadable(control.get(), kBound));
    ASSERT_TRUE(readExact(control.get(), reply, sizeof reply));
    EXPECT_EQ(toHex(reply, sizeof reply), "000000000474657374");
    command(R"({"clipboard":"h\u00e9"})");
    uint8_t pushed[8];
    ASSERT_TRUE(waitReadable(control.get(), kBound));
    ASSERT_TRUE(readExact(control.get(), pushed, sizeof pushed));
    EXPECT_EQ(toHex(pushed, sizeof pushed), "000000000368c3a9");

    command(R"({"close":true})");
    EXPECT_FALSE(decoder->readUntil([](const DecodedFrame &) { return false; }, kBound));
    EXPECT_EQ(server.wait(kBound), std::optional<int>(0));
}

TEST_F(SimServerTest, ForwardTunnelSendsTheReadyByteBeforeTheDeviceInformation)
{
    const uint16_t port = freePort();
    startServer(true, port, {"--size", "1004x2000"});
    UniqueFd first;
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (!first.valid() && std::chrono::steady_clock::now() < until) {
        first = connectTcp("127.0.0.1", port);
        if (!first.valid())
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(first.valid());
    uint8_t ready;
    ASSERT_TRUE(waitReadable(first.get(), kBound));
    ASSERT_TRUE(readExact(first.get(), &ready, 1));
    control = connectTcp("127.0.0.1", port);
    ASSERT_TRUE(control.valid());

    TestDecoder decoder(first.get());
    DeviceInfo info;
    ASSERT_TRUE(decoder.readDeviceInfo(info, kBound));
    EXPECT_EQ(info.width, 1004);
    EXPECT_EQ(info.height, 2000);
    ASSERT_TRUE(decoder.readUntil([](const DecodedFrame &f) { return f.width == 1004 && f.height == 2000; }, kBound));
    server.terminate();
}

// What adb's forward listener does, stood in for the scripted adb: closes connections while no
// server listens, joins them to the server once it does, and stops taking new ones on removal.
TEST_F(SimServerTest, ForwardStandInBehavesLikeAdbsForwardListener)
{
    const uint16_t port = freePort();
    const std::string spec = "tcp:" + std::to_string(port);
    const auto forward =
        runCommand({serverProgram(), "--forward-stand-in", "--", "-s", "SIM", "forward", spec, "localabstract:pivrel"});
    ASSERT_EQ(forward.exitCode, 0) << forward.output;
    EXPECT_EQ(forward.output, std::to_string(port) + "\n");
    const auto twice =
        runCommand({serverProgram(), "--forward-stand-in", "--", "forward", spec, "localabstract:pivrel"});
    EXPECT_EQ(twice.exitCode, 1);

    uint8_t byte;
    UniqueFd early = connectTcp("127.0.0.1", port);
    ASSERT_TRUE(early.valid());
    ASSERT_TRUE(waitReadable(early.get(), kBound));
    EXPECT_EQ(readSome(early.get(), &byte, 1), 0);

    startServer(true, port, {"--via-forward-stand-in"});
    UniqueFd first;
    const auto firstUntil = std::chrono::steady_clock::now() + kBound;
    while (!first.valid() && std::chrono::steady_clock::now() < firstUntil) {
        UniqueFd fd = connectTcp("127.0.0.1", port);
        if (fd.valid() && waitReadable(fd.get(), kBound) && readSome(fd.get(), &byte, 1) == 1)
            first = std::move(fd);
        else
            std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(first.valid());
    control = connectTcp("127.0.0.1", port);
    ASSERT_TRUE(control.valid());

    const auto removal =
        runCommand({serverProgram(), "--forward-stand-in", "--", "-s", "SIM", "forward", "--remove", spec});
    EXPECT_EQ(removal.exitCode, 0) << removal.output;
    EXPECT_FALSE(connectTcp("127.0.0.1", port).valid());
    // Joined connections outlive the removal.
    TestDecoder decoder(first.get());
    DeviceInfo info;
    ASSERT_TRUE(decoder.readDeviceInfo(info, kBound));
    ASSERT_TRUE(decoder.readUntil([](const DecodedFrame &f) { return f.width == 880; }, kBound));
    sendControl("0A");
    EXPECT_FALSE(waitForJsonLine(logPath(), isMessage("rotate_device"), kBound).is_null());

    // Removed, and with its last connection gone, the background stand-in ends.
    server.terminate();
    auto standInsAlive = [&spec] {
        for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream in(entry.path() / "cmdline");
            // Streamed, not iterated: a process that is gone mid-read fails the read instead of throwing.
            std::ostringstream contents;
            contents << in.rdbuf();
            const std::string cmdline = contents.str();
            if (cmdline.find("--forward-stand-in") != std::string::npos &&
                cmdline.find(std::string(1, '\0') + spec + '\0') != std::string::npos &&
                cmdline.find("--remove") == std::string::npos)
                return true;
        }
        return false;
    };
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (standInsAlive() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(standInsAlive());
    EXPECT_EQ(runCommand({serverProgram(), "--forward-stand-in", "--", "forward", "--remove", spec}).exitCode, 1);
}

TEST_F(SimServerTest, InvalidControlBytesAreLoggedAndEndOnlyTheControlReading)
{
    DeviceInfo info;
    const auto decoder = mirrorReverse(info);
    ASSERT_FALSE(HasFailure());
    sendControl("0A 0B 0A");
    const auto invalid = waitForJsonLine(logPath(), isEvent("invalid-control"), kBound);
    ASSERT_FALSE(invalid.is_null());
    EXPECT_EQ(invalid["hex"], "0b0a");
    // The video goes on.
    ASSERT_TRUE(decoder->readUntil([](const DecodedFrame &f) { return f.width == 1920; }, kBound));
    server.terminate();
}

enum class Seen { NoConnection, VideoOnly, ClosedWithoutReady, ShortInfo, BadHeader, CutPayload, ExitCodeZero };

struct FaultCase {
    const char *fault;
    bool forward;
    Seen seen;
};

class SimServerFaultTest : public SimServerTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SimServerFaultTest, ClientSeesTheFault)
{
    const FaultCase &c = GetParam();
    const std::vector<std::string> options = {"--fault", c.fault};
    if (c.seen == Seen::ExitCodeZero) {
        startReverse(options);
        EXPECT_EQ(server.wait(kBound), std::optional<int>(0));
        EXPECT_FALSE(acceptWithin(listener.get(), 200ms).valid());
        return;
    }
    if (c.forward) {
        const uint16_t port = freePort();
        startServer(true, port, options);
        ASSERT_FALSE(waitForJsonLine(logPath(), isEvent("start"), kBound).is_null());
        if (c.seen == Seen::NoConnection) {
            EXPECT_FALSE(connectTcp("127.0.0.1", port).valid());
        } else {
            ASSERT_EQ(c.seen, Seen::ClosedWithoutReady);
            // Every connection is closed before the ready byte, attempt after attempt.
            for (int attempt = 0; attempt < 3; ++attempt) {
                UniqueFd fd;
                const auto until = std::chrono::steady_clock::now() + kBound;
                while (!fd.valid() && std::chrono::steady_clock::now() < until)
                    fd = connectTcp("127.0.0.1", port);
                ASSERT_TRUE(fd.valid());
                uint8_t byte;
                ASSERT_TRUE(waitReadable(fd.get(), kBound));
                EXPECT_EQ(readSome(fd.get(), &byte, 1), 0);
            }
        }
        server.terminate();
        return;
    }
    startReverse(options);
    if (c.seen == Seen::NoConnection) {
        ASSERT_FALSE(waitForJsonLine(logPath(), isEvent("start"), kBound).is_null());
        EXPECT_FALSE(acceptWithin(listener.get(), 300ms).valid());
        server.terminate();
        return;
    }
    video = acceptWithin(listener.get(), kBound);
    ASSERT_TRUE(video.valid());
    if (c.seen == Seen::VideoOnly) {
        EXPECT_FALSE(acceptWithin(listener.get(), 300ms).valid());
        server.terminate();
        return;
    }
    control = acceptWithin(listener.get(), kBound);
    ASSERT_TRUE(control.valid());
    std::vector<uint8_t> got;
    uint8_t buffer[8192];
    while (waitReadable(video.get(), kBound)) {
        const long n = readSome(video.get(), buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.insert(got.end(), buffer, buffer + n);
        if (c.seen != Seen::CutPayload && got.size() >= 80)
            break;
    }
    switch (c.seen) {
    case Seen::ClosedWithoutReady:
        EXPECT_TRUE(got.empty());
        break;
    case Seen::ShortInfo:
        EXPECT_EQ(got.size(), 30u);
        break;
    case Seen::BadHeader:
        ASSERT_GE(got.size(), 80u);
        EXPECT_TRUE(toHex(got.data() + 68, 12) == "800000000000000000000010" ||
                    toHex(got.data() + 68, 12) == "000000000000000000000000")
            << toHex(got.data() + 68, 12);
        break;
    case Seen::CutPayload:
        ASSERT_EQ(got.size(), 68u + 12u + 2048u);
        EXPECT_EQ(toHex(got.data() + 68, 12), "000000000000000000001000");
        break;
    default:
        FAIL();
    }
    server.terminate();
}

INSTANTIATE_TEST_SUITE_P(Faults, SimServerFaultTest,
                         ::testing::Values(FaultCase{"no-connect", false, Seen::NoConnection},
                                           FaultCase{"no-connect", true, Seen::NoConnection},
                                           FaultCase{"video-only", false, Seen::VideoOnly},
                                           FaultCase{"close-before-ready", false, Seen::ClosedWithoutReady},
                                           FaultCase{"close-before-ready", true, Seen::ClosedWithoutReady},
                                           FaultCase{"short-info", false, Seen::ShortInfo},
                                           FaultCase{"garbage-after-info", false, Seen::BadHeader},
                                           FaultCase{"zero-length", false, Seen::BadHeader},
                                           FaultCase{"cut-payload", false, Seen::CutPayload},
                                           FaultCase{"exit-at-once", false, Seen::ExitCodeZero}),
                         [](const auto &p) {
                             std::string name =
                                 std::string(p.param.fault) + (p.param.forward ? "_forward" : "_reverse");
                             for (char &ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

} // namespace
