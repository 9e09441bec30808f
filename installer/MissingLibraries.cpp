/*
 * Turns ldd's listing into the libraries it could not resolve, then turns those into one message
 * line. MissingLibraries only collects the names. MissingLibrariesMessage then names them all and,
 * through the fixed table of library and package pairs, adds an apt-get command for the ones the
 * table knows.
 */
#include "MissingLibraries.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pivrel {

namespace {

// The Debian 12 packages of the libraries the client links to.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kPackages = {{
    {"libQt6Widgets.so.6", "libqt6widgets6"},
    {"libQt6Gui.so.6", "libqt6gui6"},
    {"libQt6Core.so.6", "libqt6core6"},
    {"libQt6DBus.so.6", "libqt6dbus6"},
    {"libavcodec.so.59", "libavcodec59"},
    {"libavutil.so.57", "libavutil57"},
    {"libswscale.so.6", "libswscale6"},
    {"libpcre2-8.so.0", "libpcre2-8-0"},
    {"libcurl.so.4", "libcurl4"},
    {"libudev.so.1", "libudev1"},
    {"libcrypto.so.3", "libssl3"},
    {"libssl.so.3", "libssl3"},
    {"libz.so.1", "zlib1g"},
    {"libstdc++.so.6", "libstdc++6"},
    {"libgcc_s.so.1", "libgcc-s1"},
    {"libGL.so.1", "libgl1"},
    {"libxcb.so.1", "libxcb1"},
}};

} // namespace

std::vector<std::string> MissingLibraries(std::string_view lddOutput)
{
    std::vector<std::string> missing;
    std::size_t start = 0;
    while (start < lddOutput.size()) {
        // A last line with no newline ends at the text's end; start then passes the size and the
        // loop stops.
        const std::size_t end = std::min(lddOutput.find('\n', start), lddOutput.size());
        std::string_view line = lddOutput.substr(start, end - start);
        start = end + 1;
        const std::size_t arrow = line.find(" => not found");
        if (arrow == std::string_view::npos)
            continue;
        // Only the part before the arrow is the library name, and ldd indents it, so
        // '\tlibfoo.so.1 => not found' becomes 'libfoo.so.1'.
        line = line.substr(0, arrow);
        while (!line.empty() && (line.front() == '\t' || line.front() == ' '))
            line.remove_prefix(1);
        // A library reported more than once, by different dependents, is kept once, at its first
        // place.
        if (!line.empty() && std::find(missing.begin(), missing.end(), line) == missing.end())
            missing.emplace_back(line);
    }
    return missing;
}

std::string MissingLibrariesMessage(const std::vector<std::string> &missing)
{
    std::string names;
    std::vector<std::string_view> packages;
    for (const std::string &library : missing) {
        names += (names.empty() ? "" : ", ") + library;
        const auto known =
            std::find_if(kPackages.begin(), kPackages.end(), [&](const auto &entry) { return entry.first == library; });
        // Two libraries can share a package: libcrypto.so.3 and libssl.so.3 both give libssl3,
        // which is listed once. A library missing from the table is still named but adds no
        // package.
        if (known != kPackages.end() && std::find(packages.begin(), packages.end(), known->second) == packages.end())
            packages.push_back(known->second);
    }
    std::string message = "Missing libraries: " + names + ".";
    // When none of the libraries has a known package, the message stops after the names.
    if (!packages.empty()) {
        message += " Install them with: sudo apt-get install";
        for (const std::string_view package : packages)
            message += " " + std::string(package);
    }
    return message;
}

} // namespace pivrel
