#pragma once

// The command lines of the processes the tests can see, read from /proc.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace pivrel::test {

// Each command line with its words NUL-terminated, as /proc gives it. A process
// that has ended but not been reaped yet has an empty one.
inline std::vector<std::string> ProcessCommandLines()
{
    std::vector<std::string> lines;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        // Streamed, not iterated: a process that is gone mid-read fails the read instead of throwing.
        std::ostringstream contents;
        contents << in.rdbuf();
        lines.push_back(contents.str());
    }
    return lines;
}

} // namespace pivrel::test
