// pivrel-simserver as the scripted adb stand-in starts it: this test plays the client's side of
// both tunnels and looks at the decoded picture, the log and the bytes that come back.

#include "tests/platform/ProcessCommandLines.h"
#include "tests/tools/support/ChildProcess.h"
#include "tests/tools/support/JsonLog.h"
#include "tests/tools/support/TempDir.h"
#include "tests/tools/support/TestDecoder.h"
#include "tools/simphone/ControlWire.h"
#include "tools/simphone/SocketIo.h"
#include "tools/simphone/SyntheticScreen.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

using namespace pivrel::simphone;
using namespace pivrel::testing;
using pivrel::UniqueFd;
using namespace std::chrono_literals;

namespace {

// Bound of every wait for the simulated server or phone: a process start, an
// encoder start and a few frames, which a busy machine may stretch to seconds.
constexpr std::chrono::seconds kBound{30};

std::string ServerProgram() { return PIVREL_SIMSERVER_PROGRAM; }

// The fourth word after the class name is the forward flag that the launch-word parser reads. The
// words before it set max size 1920, bit rate 2000000 and 60 fps.
std::string LaunchCommand(bool forward)
{
    return std::string("CLASSPATH=/data/local/tmp/piv-rel.jar app_process / lab.pivrel.Server 1920 2000000 60 ") +
           (forward ? "true" : "false") + " 0 false true";
}

// Compares one pixel in YUV, as the decoder yields it. Y, Cb and Cr must each lie within the
// tolerance of the colour as ToYuv converts it, which absorbs encoder loss.
bool CloseToColour(const DecodedFrame &f, int x, int y, Rgb colour, int tolerance = 14)
{
    const Yuv want = ToYuv(colour);
    return std::abs(f.LumaAt(x, y) - want.y) <= tolerance && std::abs(f.CbAt(x, y) - want.u) <= tolerance &&
           std::abs(f.CrAt(x, y) - want.v) <= tolerance;
}

// Binding port 0 lets the system choose a port, which is read back before the probe closes at the
// end of scope. The port is then likely, not certainly, still free when the server binds it.
uint16_t FreePort()
{
    UniqueFd probe = ListenTcp("127.0.0.1", 0);
    return LocalPort(probe.Get());
}

class SimServerTest : public ::testing::Test {
protected:
    // The default options come first and extra options are appended after them. The words after --
    // imitate what the scripted adb passes: a serial, shell and the launch command.
    void StartServer(bool forward, uint16_t port, std::vector<std::string> options = {})
    {
        std::vector<std::string> argv = {ServerProgram(), "--port",  std::to_string(port), "--fps",       "20",
                                         "--log",         LogPath(), "--commands",         CommandsPath()};
        argv.insert(argv.end(), options.begin(), options.end());
        for (const auto &word : {std::string("--"), std::string("-s"), std::string("emulator-5554"),
                                 std::string("shell"), LaunchCommand(forward)})
            argv.push_back(word);
        ASSERT_TRUE(server.Start(argv));
    }

    // Reverse tunnel: the client listens and the server connects twice.
    void StartReverse(std::vector<std::string> options = {})
    {
        // Port 0 gives a fresh port, which the server is told to connect to.
        listener = ListenTcp("127.0.0.1", 0);
        ASSERT_TRUE(listener.Valid());
        StartServer(false, LocalPort(listener.Get()), std::move(options));
    }

    // The first accepted connection is taken as video and the second as control, so the order in
    // which the server connects decides which is which.
    void AcceptBoth()
    {
        video = AcceptWithin(listener.Get(), kBound);
        ASSERT_TRUE(video.Valid()) << server.Output();
        control = AcceptWithin(listener.Get(), kBound);
        ASSERT_TRUE(control.Valid());
    }

    // Reverse tunnel up to the device information, which `info` receives; then the stream.
    std::unique_ptr<TestDecoder> MirrorReverse(DeviceInfo &info)
    {
        StartReverse();
        AcceptBoth();
        auto decoder = std::make_unique<TestDecoder>(video.Get());
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value; callers check HasFailure afterwards.
        EXPECT_TRUE(decoder->ReadDeviceInfo(info, kBound));
        return decoder;
    }

    // The server reads commands from a FIFO. Opening its write end with O_NONBLOCK fails while no
    // reader has the FIFO open, so the loop retries every 10 ms until the server opens it or the
    // bound passes.
    void Command(const std::string &line)
    {
        UniqueFd fifo;
        const auto until = std::chrono::steady_clock::now() + kBound;
        while (!fifo.Valid() && std::chrono::steady_clock::now() < until) {
            fifo = UniqueFd(::open(CommandsPath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
            if (!fifo.Valid())
                std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(fifo.Valid());
        const std::string text = line + "\n";
        // The whole line goes in one write, and a short write fails the test instead of being
        // continued.
        ASSERT_TRUE(::write(fifo.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()));
    }

    // The hex may contain spaces, so messages can be written field by field.
    void SendControl(const std::string &hex)
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(FromHex(hex, bytes));
        ASSERT_TRUE(WriteAll(control.Get(), bytes.data(), bytes.size()));
    }

    std::string LogPath() const { return dir.File("server.jsonl"); }
    std::string CommandsPath() const { return dir.File("commands"); }

    TempDir dir;
    ChildProcess server;
    UniqueFd listener, video, control;
};

TEST_F(SimServerTest, ReverseTunnelMirrorsThePictureAndReactsToTouchRotationAndClipboard)
{
    DeviceInfo info;
    const auto decoder = MirrorReverse(info);
    // MirrorReverse reports problems with EXPECT, so the test stops here if any occurred.
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(info.name, "Pivrel Simulated Phone");
    EXPECT_EQ(info.width, 880);
    EXPECT_EQ(info.height, 1920);

    // The panels of the synthetic picture arrive as drawn.
    SyntheticScreen expected({880, 1920});
    // There is one probe in each quarter of the screen and one near the top centre. ReadUntil
    // keeps decoding until a frame of the right size shows all five within tolerance, so early
    // frames that do not match yet are skipped.
    const std::pair<int, int> probes[] = {{200, 500}, {660, 500}, {200, 1400}, {660, 1400}, {440, 40}};
    ASSERT_TRUE(decoder->ReadUntil(
        [&](const DecodedFrame &f) {
            if (f.width != 880 || f.height != 1920)
                return false;
            for (auto [x, y] : probes)
                if (!CloseToColour(f, x, y, expected.ColourAt(x, y, 0)))
                    return false;
            return true;
        },
        kBound));
    // One configuration packet so far; rotation must add a second.
    EXPECT_EQ(decoder->ConfigPackets(), 1);

    // A touch on a frame the client shows at twice the size leaves a mark at half its point.
    SendControl("0200FFFFFFFFFFFFFFFF 00000190 000003E8 06E0 0F00 FFFF 00000001");
    // The touch carries x 0x190 = 400 and y 0x3E8 = 1000 on a 0x6E0 by 0xF00 frame, that is 1760
    // by 3840, twice 880 by 1920. The server therefore maps it to 200, 500, where the probe must
    // turn black.
    ASSERT_TRUE(decoder->ReadUntil(
        [](const DecodedFrame &f) {
            return CloseToColour(f, 200, 500, {0, 0, 0});
        },
        kBound));
    const auto touch = WaitForJsonLine(LogPath(), IsMessage("inject_touch"), kBound);
    ASSERT_FALSE(touch.is_null());
    // The log holds the mapped point, and the raw bytes as lowercase hex without spaces.
    EXPECT_EQ(touch["mapped"], nlohmann::json::array({200, 500}));
    EXPECT_EQ(touch["hex"], "0200ffffffffffffffff00000190000003e806e00f00ffff00000001");

    // Rotation: a new configuration packet, then frames of the swapped size.
    SendControl("0A");
    // Rotation swaps the sides, so frames become 1920 by 880.
    ASSERT_TRUE(decoder->ReadUntil([](const DecodedFrame &f) { return f.width == 1920 && f.height == 880; }, kBound));
    EXPECT_EQ(decoder->ConfigPackets(), 2);

    // Clipboard: set by the client, asked back, and pushed by the phone on command.
    SendControl("0801 00000004 74657374 07");
    // SetClipboard with paste 01 and a four-byte text is followed at once by GetClipboard (07).
    // The reply is type 0, a big-endian length of 4 and the same four bytes, nine bytes in all.
    uint8_t reply[9];
    ASSERT_TRUE(WaitReadable(control.Get(), kBound));
    ASSERT_TRUE(ReadExact(control.Get(), reply, sizeof reply));
    EXPECT_EQ(ToHex(reply, sizeof reply), "000000000474657374");
    Command(R"({"clipboard":"h\u00e9"})");
    uint8_t pushed[8];
    ASSERT_TRUE(WaitReadable(control.Get(), kBound));
    ASSERT_TRUE(ReadExact(control.Get(), pushed, sizeof pushed));
    EXPECT_EQ(ToHex(pushed, sizeof pushed), "000000000368c3a9");

    Command(R"({"close":true})");
    // The always-false predicate can only end when the stream closes or the bound runs out. Exit
    // status 0 below shows that the server stopped on the close command.
    EXPECT_FALSE(decoder->ReadUntil([](const DecodedFrame &) { return false; }, kBound));
    EXPECT_EQ(server.Wait(kBound), std::optional<int>(0));
}

TEST_F(SimServerTest, ForwardTunnelSendsTheReadyByteBeforeTheDeviceInformation)
{
    // In the forward tunnel the server listens and the client connects, so a free port is chosen
    // in advance.
    const uint16_t port = FreePort();
    StartServer(true, port, {"--size", "1004x2000"});
    UniqueFd first;
    const auto until = std::chrono::steady_clock::now() + kBound;
    // The server may not be listening yet, so the connect is retried every 10 ms until the bound.
    while (!first.Valid() && std::chrono::steady_clock::now() < until) {
        first = ConnectTcp("127.0.0.1", port);
        if (!first.Valid())
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(first.Valid());
    // The first connection receives a single ready byte before anything else, and control is
    // opened only after that byte has been read.
    uint8_t ready;
    ASSERT_TRUE(WaitReadable(first.Get(), kBound));
    ASSERT_TRUE(ReadExact(first.Get(), &ready, 1));
    control = ConnectTcp("127.0.0.1", port);
    ASSERT_TRUE(control.Valid());

    TestDecoder decoder(first.Get());
    DeviceInfo info;
    ASSERT_TRUE(decoder.ReadDeviceInfo(info, kBound));
    // The --size value is used as is and not scaled to the launch max size of 1920, even though
    // 2000 is larger.
    EXPECT_EQ(info.width, 1004);
    EXPECT_EQ(info.height, 2000);
    ASSERT_TRUE(decoder.ReadUntil([](const DecodedFrame &f) { return f.width == 1004 && f.height == 2000; }, kBound));
    // No close command is sent in this test, so the server is terminated.
    server.Terminate();
}

// What adb's forward listener does, stood in for the scripted adb: closes connections while no
// server listens, joins them to the server once it does, and stops taking new ones on removal.
TEST_F(SimServerTest, ForwardStandInBehavesLikeAdbsForwardListener)
{
    const uint16_t port = FreePort();
    const std::string spec = "tcp:" + std::to_string(port);
    const auto forward =
        RunCommand({ServerProgram(), "--forward-stand-in", "--", "-s", "SIM", "forward", spec, "localabstract:pivrel"});
    ASSERT_EQ(forward.exitCode, 0) << forward.output;
    EXPECT_EQ(forward.output, std::to_string(port) + "\n");
    const auto twice =
        RunCommand({ServerProgram(), "--forward-stand-in", "--", "forward", spec, "localabstract:pivrel"});
    EXPECT_EQ(twice.exitCode, 1);

    uint8_t byte;
    UniqueFd early = ConnectTcp("127.0.0.1", port);
    ASSERT_TRUE(early.Valid());
    ASSERT_TRUE(WaitReadable(early.Get(), kBound));
    EXPECT_EQ(ReadSome(early.Get(), &byte, 1), 0);

    StartServer(true, port, {"--via-forward-stand-in"});
    UniqueFd first;
    const auto firstUntil = std::chrono::steady_clock::now() + kBound;
    // A connection counts as the first only once it yields the ready byte. Connections closed
    // while the server is not yet listening read 0, are dropped, and the loop retries after 20 ms.
    while (!first.Valid() && std::chrono::steady_clock::now() < firstUntil) {
        UniqueFd fd = ConnectTcp("127.0.0.1", port);
        if (fd.Valid() && WaitReadable(fd.Get(), kBound) && ReadSome(fd.Get(), &byte, 1) == 1)
            first = std::move(fd);
        else
            std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(first.Valid());
    control = ConnectTcp("127.0.0.1", port);
    ASSERT_TRUE(control.Valid());
    // The server writes its device information once it holds the control connection too: only
    // then are both joined. A removal before that drops the one still waiting, as adb's does.
    ASSERT_TRUE(WaitReadable(first.Get(), kBound));

    const auto removal =
        RunCommand({ServerProgram(), "--forward-stand-in", "--", "-s", "SIM", "forward", "--remove", spec});
    EXPECT_EQ(removal.exitCode, 0) << removal.output;
    EXPECT_FALSE(ConnectTcp("127.0.0.1", port).Valid());
    // Joined connections outlive the removal.
    TestDecoder decoder(first.Get());
    DeviceInfo info;
    ASSERT_TRUE(decoder.ReadDeviceInfo(info, kBound));
    ASSERT_TRUE(decoder.ReadUntil([](const DecodedFrame &f) { return f.width == 880; }, kBound));
    // Control still reaches the server after the removal, and the rotation shows up in its log.
    SendControl("0A");
    EXPECT_FALSE(WaitForJsonLine(LogPath(), IsMessage("rotate_device"), kBound).is_null());

    // Removed, and with its last connection gone, the background stand-in ends.
    server.Terminate();
    // Command-line arguments are separated by NUL bytes, so the spec wrapped in NULs matches only
    // a whole argument. Removal runs are excluded through --remove.
    auto standInsAlive = [&spec] {
        return std::ranges::any_of(pivrel::test::ProcessCommandLines(), [&spec](const std::string &cmdline) {
            return cmdline.find("--forward-stand-in") != std::string::npos &&
                   cmdline.find(std::string(1, '\0') + spec + '\0') != std::string::npos &&
                   cmdline.find("--remove") == std::string::npos;
        });
    };
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (standInsAlive() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(standInsAlive());
    EXPECT_EQ(RunCommand({ServerProgram(), "--forward-stand-in", "--", "forward", "--remove", spec}).exitCode, 1);
}

TEST_F(SimServerTest, InvalidControlBytesAreLoggedAndEndOnlyTheControlReading)
{
    DeviceInfo info;
    const auto decoder = MirrorReverse(info);
    ASSERT_FALSE(HasFailure());
    // This sends a rotate, then 0B, a type the parser refuses, then another rotate. Reading stops
    // at 0B, and the log holds the bytes from there on, 0b0a.
    SendControl("0A 0B 0A");
    const auto invalid = WaitForJsonLine(LogPath(), IsEvent("invalid-control"), kBound);
    ASSERT_FALSE(invalid.is_null());
    EXPECT_EQ(invalid["hex"], "0b0a");
    // The video goes on.
    ASSERT_TRUE(decoder->ReadUntil([](const DecodedFrame &f) { return f.width == 1920; }, kBound));
    server.Terminate();
}

// What the client is expected to observe under each fault.
enum class Seen { NoConnection, VideoOnly, ClosedWithoutReady, ShortInfo, BadHeader, CutPayload, ExitCodeZero };

struct FaultCase {
    const char *fault;
    bool forward;
    Seen seen;
};

class SimServerFaultTest : public SimServerTest, public ::testing::WithParamInterface<FaultCase> {};

// Each branch returns once its outcome is checked. The reverse cases fall through to reading the
// video bytes and checking them by kind.
TEST_P(SimServerFaultTest, ClientSeesTheFault)
{
    const FaultCase &c = GetParam();
    const std::vector<std::string> options = {"--fault", c.fault};
    // Under exit-at-once the server exits with 0, and no connection reaches the listener.
    if (c.seen == Seen::ExitCodeZero) {
        StartReverse(options);
        EXPECT_EQ(server.Wait(kBound), std::optional<int>(0));
        EXPECT_FALSE(AcceptWithin(listener.Get(), 200ms).Valid());
        return;
    }
    if (c.forward) {
        const uint16_t port = FreePort();
        StartServer(true, port, options);
        // Waiting for the start event shows the process is up, so a refused connect afterwards
        // means no listener rather than a slow start.
        ASSERT_FALSE(WaitForJsonLine(LogPath(), IsEvent("start"), kBound).is_null());
        if (c.seen == Seen::NoConnection) {
            EXPECT_FALSE(ConnectTcp("127.0.0.1", port).Valid());
        } else {
            ASSERT_EQ(c.seen, Seen::ClosedWithoutReady);
            // Every connection is closed before the ready byte, attempt after attempt.
            for (int attempt = 0; attempt < 3; ++attempt) {
                UniqueFd fd;
                const auto until = std::chrono::steady_clock::now() + kBound;
                while (!fd.Valid() && std::chrono::steady_clock::now() < until)
                    fd = ConnectTcp("127.0.0.1", port);
                ASSERT_TRUE(fd.Valid());
                uint8_t byte;
                ASSERT_TRUE(WaitReadable(fd.Get(), kBound));
                EXPECT_EQ(ReadSome(fd.Get(), &byte, 1), 0);
            }
        }
        server.Terminate();
        return;
    }
    // In the reverse tunnel the client listens and waits for the server's connections.
    StartReverse(options);
    if (c.seen == Seen::NoConnection) {
        ASSERT_FALSE(WaitForJsonLine(LogPath(), IsEvent("start"), kBound).is_null());
        EXPECT_FALSE(AcceptWithin(listener.Get(), 300ms).Valid());
        server.Terminate();
        return;
    }
    video = AcceptWithin(listener.Get(), kBound);
    ASSERT_TRUE(video.Valid());
    // With video-only, one connection arrives and the second does not within 300 ms.
    if (c.seen == Seen::VideoOnly) {
        EXPECT_FALSE(AcceptWithin(listener.Get(), 300ms).Valid());
        server.Terminate();
        return;
    }
    control = AcceptWithin(listener.Get(), kBound);
    ASSERT_TRUE(control.Valid());
    std::vector<uint8_t> got;
    uint8_t buffer[8192];
    // Reads until 80 bytes have arrived, which is the 68-byte device information plus one 12-byte
    // packet header, or until the server closes. Under cut-payload the loop reads to the end so
    // that every byte is counted.
    while (WaitReadable(video.Get(), kBound)) {
        const long n = ReadSome(video.Get(), buffer, sizeof buffer);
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
        // short-info sends 30 bytes, fewer than the 68 of the device information, and then closes.
        EXPECT_EQ(got.size(), 30u);
        break;
    case Seen::BadHeader:
        ASSERT_GE(got.size(), 80u);
        // Bytes 68 to 79 are the first packet header, 8 bytes of pts followed by 4 of length.
        // Either of the two listed forms is accepted.
        EXPECT_TRUE(ToHex(got.data() + 68, 12) == "800000000000000000000010" ||
                    ToHex(got.data() + 68, 12) == "000000000000000000000000")
            << ToHex(got.data() + 68, 12);
        break;
    case Seen::CutPayload:
        // The header announces 0x1000 = 4096 payload bytes, yet exactly 68 + 12 + 2048 bytes
        // arrive before the connection ends.
        ASSERT_EQ(got.size(), 68u + 12u + 2048u);
        EXPECT_EQ(ToHex(got.data() + 68, 12), "000000000000000000001000");
        break;
    default:
        FAIL();
    }
    server.Terminate();
}

// no-connect and close-before-ready run on both tunnels, and the other faults on the reverse
// tunnel only.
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
                             // Test names may hold only letters, digits and underscores, so dashes
                             // become underscores. The tunnel suffix keeps apart the cases that
                             // share a fault name.
                             std::string name =
                                 std::string(p.param.fault) + (p.param.forward ? "_forward" : "_reverse");
                             for (char &ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

} // namespace
