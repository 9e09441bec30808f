/*
 * Builds the tails of the session's adb command lines and parses the phone's route table for its
 * Wi-Fi address. Every tail starts with a space, so it can follow the serial directly.
 */
#include "SessionCommands.h"

#include <sstream>
#include <vector>

namespace pivrel {

std::string PushServerTail() { return " push piv-rel /data/local/tmp/piv-rel.jar"; }

std::string ReverseTunnelTail(std::uint16_t port)
{
    return " reverse localabstract:pivrel tcp:" + std::to_string(port);
}

std::string RemoveReverseTunnelTail() { return " reverse --remove localabstract:pivrel"; }

std::string ForwardTunnelTail(std::uint16_t port)
{
    return " forward tcp:" + std::to_string(port) + " localabstract:pivrel";
}

std::string RemoveForwardTunnelTail(std::uint16_t port) { return " forward --remove tcp:" + std::to_string(port); }

std::string RoutesTail() { return " shell ip route"; }

std::string StartServerTail(std::int32_t quality, bool forward)
{
    // The quality gets six zeros appended: quality 8 with forward true gives "... 1920 8000000 60
    // true 0 false true".
    return " shell CLASSPATH=/data/local/tmp/piv-rel.jar app_process / lab.pivrel.Server 1920 " +
           std::to_string(quality) + "000000 60 " + (forward ? "true" : "false") + " 0 false true";
}

namespace {
std::vector<std::string> SplitDroppingEmpty(const std::string &text, char separator)
{
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream stream(text);
    while (std::getline(stream, piece, separator)) {
        // Only line splits drop a trailing carriage return. Because empty pieces are dropped, a
        // run of spaces counts as one separator.
        if (separator == '\n' && !piece.empty() && piece.back() == '\r')
            piece.pop_back();
        if (!piece.empty())
            pieces.push_back(piece);
    }
    return pieces;
}
} // namespace

std::string WlanAddressOf(const std::string &routes)
{
    for (const std::string &line : SplitDroppingEmpty(routes, '\n')) {
        if (line.find("wlan") == std::string::npos)
            continue;
        const std::vector<std::string> words = SplitDroppingEmpty(line, ' ');
        // The first line that mentions wlan decides the result, even when it is too short.
        return words.size() >= 9 ? words[8] : std::string();
    }
    return {};
}

} // namespace pivrel
