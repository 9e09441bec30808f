#pragma once
// What one run of the simulated device-side server is told: the launch words that the client
// put after the main class, and the test options around them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pivrel::simphone {

// Ways to misbehave, for the client's life-cycle tests.
enum class ServerFault {
    None,
    NoConnect,        // never opens or accepts a connection
    VideoOnly,        // only the video connection (reverse), or no second accept (forward)
    CloseBeforeReady, // forward: closes each connection before the ready byte; reverse: both closed at once
    ShortInfo,        // 30 bytes of device information, then close
    HugeInfo,         // device information claiming 65535 x 65535, then the stream
    ExitAtOnce,       // the process ends right away
    GarbageAfterInfo, // a header with a malformed time stamp after the device information
    ZeroLength,       // a header announcing an empty payload
    CutPayload,       // a header, half its payload, then close
};

struct FrameSize {
    int width = 0;
    int height = 0;
};

struct ServerConfig {
    // From the launch words (the words after the main class name).
    int maxSize = 0; // 0: no limit
    int64_t bitRate = 8000000;
    int fps = 60;
    bool forward = false;
    std::vector<std::string> launchWords;
    bool launchFound = false;

    // Test options.
    uint16_t port = 0;
    std::string host = "127.0.0.1";
    std::optional<bool> tunnelForward;  // --tunnel reverse|forward
    FrameSize screen{1080, 2340};       // physical screen, scaled to maxSize
    std::optional<FrameSize> exactSize; // --size: frame size as given, never scaled
    int fpsOverride = 0;
    std::string name = "Pivrel Simulated Phone";
    std::string logPath;
    std::string commandsPath;
    ServerFault fault = ServerFault::None;
    bool viaForwardStandIn = false; // forward: be reached through the scripted adb's stand-in

    bool UseForward() const { return launchFound ? forward : tunnelForward.value_or(false); }
    int FramesPerSecond() const { return fpsOverride > 0 ? fpsOverride : (fps > 0 ? fps : 60); }
    FrameSize StreamFrameSize() const;
};

// The frame size a phone of `screen` streams at `maxSize`: the longer side becomes maxSize and
// both sides are rounded down to multiples of 8; a screen within the limit streams as it is.
FrameSize ScaleToMaxSize(FrameSize screen, int maxSize);

// Reads the launch words after "lab.pivrel.Server" somewhere in `words` (which may hold the whole
// adb command line, the shell command as one word or many). False when the class is not there
// or a word is not a number or a truth value where one is expected.
bool ParseLaunchWords(const std::vector<std::string> &words, ServerConfig &config, std::string &error);

// Parses "WxH"; both sides even and between 2 and 8192.
std::optional<FrameSize> ParseFrameSize(const std::string &text);

std::optional<ServerFault> ParseFault(const std::string &text);

// Reads the option at args[i] if it is one of the server's (--port, --tunnel, --size, --screen,
// --fps, --name, --log, --commands, --fault, --via-forward-stand-in): the number of words used,
// 0 for another option, -1 for a bad value.
int ParseServerOption(const std::vector<std::string> &args, size_t i, ServerConfig &config, std::string &error);

// Command line of pivrel-simserver: options, then "--" and the original adb arguments.
bool ParseServerCommandLine(const std::vector<std::string> &args, ServerConfig &config, std::string &error);

} // namespace pivrel::simphone
