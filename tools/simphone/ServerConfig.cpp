/*
 * Parses the simulated server's test options and the launch words a client puts after the main
 * class, and derives the streamed frame size. ParseServerCommandLine consumes options through
 * ParseServerOption up to "--", then hands the remaining words to ParseLaunchWords, which also
 * parses the shell's launch command. Everything lands in one ServerConfig; launchFound decides
 * whether the launch words or --tunnel choose the tunnel direction.
 */
#include "tools/simphone/ServerConfig.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace pivrel::simphone {

namespace {

const char kMainClass[] = "lab.pivrel.Server";

// Succeeds only when the entire text is consumed: "12" passes, while "", "12a" and out-of-range
// values fail; for "12a", out has already been set to 12.
template <typename T> bool ParseNumber(const std::string &text, T &out)
{
    const char *end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && p == end;
}

bool ParseTruth(const std::string &text, bool &out)
{
    // Only exact lower-case spellings count.
    if (text == "true" || text == "false") {
        out = text == "true";
        return true;
    }
    return false;
}

// Breaks each word at whitespace, so a whole shell command passed as one word parses the same as
// separate arguments.
std::vector<std::string> SplitWords(const std::vector<std::string> &words)
{
    std::vector<std::string> out;
    for (const auto &w : words) {
        std::istringstream in(w);
        std::string piece;
        while (in >> piece)
            out.push_back(piece);
    }
    return out;
}

} // namespace

// A --size value is used as given and takes precedence over scaling.
FrameSize ServerConfig::StreamFrameSize() const { return exactSize ? *exactSize : ScaleToMaxSize(screen, maxSize); }

FrameSize ScaleToMaxSize(FrameSize screen, int maxSize)
{
    const int major = std::max(screen.width, screen.height);
    // Within the limit, both sides are only rounded down to even, so 1081x2341 becomes 1080x2340.
    if (maxSize <= 0 || major <= maxSize)
        return {screen.width & ~1, screen.height & ~1};
    // For 1080x2340 at 1024, the width becomes 1080*1024/2340 = 472, a multiple of 8, and the
    // height 1024; the 64-bit product avoids overflow, and each side is at least 8.
    auto scale = [&](int side) { return static_cast<int>(int64_t{side} * maxSize / major) & ~7; };
    return {std::max(8, scale(screen.width)), std::max(8, scale(screen.height))};
}

bool ParseLaunchWords(const std::vector<std::string> &words, ServerConfig &config, std::string &error)
{
    const std::vector<std::string> all = SplitWords(words);
    size_t i = 0;
    // Stops at the first word equal to the class name exactly.
    while (i < all.size() && all[i] != kMainClass)
        ++i;
    if (i == all.size()) {
        error = std::string("no ") + kMainClass + " in the command";
        return false;
    }
    // The words after the class name are, in order, max size, bit rate, frame rate and forward
    // flag; missing ones keep their defaults, and extra ones stay in launchWords unread.
    config.launchWords.assign(all.begin() + static_cast<long>(i) + 1, all.end());
    // Set before the values are checked, so it stays true even when a later word is rejected.
    config.launchFound = true;
    const auto &w = config.launchWords;
    if (w.size() > 0 && !ParseNumber(w[0], config.maxSize)) {
        error = "max size is not a number: " + w[0];
        return false;
    }
    if (w.size() > 1 && !ParseNumber(w[1], config.bitRate)) {
        error = "bit rate is not a number: " + w[1];
        return false;
    }
    if (w.size() > 2 && !ParseNumber(w[2], config.fps)) {
        error = "frame rate is not a number: " + w[2];
        return false;
    }
    if (w.size() > 3 && !ParseTruth(w[3], config.forward)) {
        error = "forward flag is not true or false: " + w[3];
        return false;
    }
    return true;
}

std::optional<FrameSize> ParseFrameSize(const std::string &text)
{
    // Splits at the first 'x': "1080x2340" passes, "1081x2340" fails the even test, and "x2340"
    // fails on the empty width.
    const auto x = text.find('x');
    if (x == std::string::npos)
        return std::nullopt;
    FrameSize size;
    if (!ParseNumber(text.substr(0, x), size.width) || !ParseNumber(text.substr(x + 1), size.height))
        return std::nullopt;
    auto ok = [](int side) { return side >= 2 && side <= 8192 && side % 2 == 0; };
    if (!ok(size.width) || !ok(size.height))
        return std::nullopt;
    return size;
}

std::optional<ServerFault> ParseFault(const std::string &text)
{
    static const std::pair<const char *, ServerFault> table[] = {
        {"none", ServerFault::None},
        {"no-connect", ServerFault::NoConnect},
        {"video-only", ServerFault::VideoOnly},
        {"close-before-ready", ServerFault::CloseBeforeReady},
        {"short-info", ServerFault::ShortInfo},
        {"huge-info", ServerFault::HugeInfo},
        {"exit-at-once", ServerFault::ExitAtOnce},
        {"garbage-after-info", ServerFault::GarbageAfterInfo},
        {"zero-length", ServerFault::ZeroLength},
        {"cut-payload", ServerFault::CutPayload},
    };
    // Exact, case-sensitive match against the table.
    for (const auto &[name, fault] : table)
        if (text == name)
            return fault;
    return std::nullopt;
}

int ParseServerOption(const std::vector<std::string> &args, size_t i, ServerConfig &config, std::string &error)
{
    const std::string &opt = args[i];
    // The only option without a value; it consumes one word.
    if (opt == "--via-forward-stand-in") {
        config.viaForwardStandIn = true;
        return 1;
    }
    static const char *const known[] = {"--port", "--tunnel", "--size",     "--screen", "--fps",
                                        "--name", "--log",    "--commands", "--fault"};
    // Returns 0 without setting error, so the caller decides how to treat an option that is not
    // the server's.
    if (std::find(std::begin(known), std::end(known), opt) == std::end(known))
        return 0;
    if (i + 1 >= args.size()) {
        error = opt + " needs a value";
        return -1;
    }
    const std::string &v = args[i + 1];
    bool ok = true;
    if (opt == "--port") {
        ok = ParseNumber(v, config.port) && config.port != 0;
    } else if (opt == "--tunnel") {
        ok = v == "reverse" || v == "forward";
        config.tunnelForward = v == "forward";
    } else if (opt == "--size" || opt == "--screen") {
        const auto size = ParseFrameSize(v);
        ok = size.has_value();
        if (ok && opt == "--size")
            config.exactSize = size;
        else if (ok)
            config.screen = *size;
    } else if (opt == "--fps") {
        // Any value outside 1 to 240 is refused.
        ok = ParseNumber(v, config.fpsOverride) && config.fpsOverride > 0 && config.fpsOverride <= 240;
    } else if (opt == "--name") {
        config.name = v;
    } else if (opt == "--log") {
        config.logPath = v;
    } else if (opt == "--commands") {
        config.commandsPath = v;
    } else if (opt == "--fault") {
        const auto fault = ParseFault(v);
        ok = fault.has_value();
        if (ok)
            config.fault = *fault;
    }
    if (!ok) {
        error = "bad value for " + opt + ": " + v;
        return -1;
    }
    return 2;
}

bool ParseServerCommandLine(const std::vector<std::string> &args, ServerConfig &config, std::string &error)
{
    size_t i = 0;
    // Everything before "--" must be a server option; with no "--", no launch words are read and
    // launchFound stays false.
    while (i < args.size() && args[i] != "--") {
        const int used = ParseServerOption(args, i, config, error);
        if (used < 0)
            return false;
        if (used == 0) {
            error = "unknown option " + args[i];
            return false;
        }
        i += static_cast<size_t>(used);
    }
    if (i < args.size()) {
        std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
        if (!ParseLaunchWords(rest, config, error))
            return false;
    }
    // A run with exit-at-once ends before any connection is made, so only that fault may omit the
    // port.
    if (config.port == 0 && config.fault != ServerFault::ExitAtOnce) {
        error = "--port is required";
        return false;
    }
    return true;
}

} // namespace pivrel::simphone
