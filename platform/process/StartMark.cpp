/*
 * Makes one random environment entry per process, puts it in each child's environment in place of
 * any inherited one, and finds it again by reading a process's /proc environ, whose entries are
 * separated by NUL bytes.
 */
#include "StartMark.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

extern char **environ;

namespace pivrel {

namespace {

constexpr char kMarkName[] = "PIVREL_STARTED_BY=";

// Random, so a later process that gets our pid never passes for us.
std::string NewMarkEntry()
{
    std::random_device random;
    std::string entry = kMarkName;
    // Four random draws printed as eight hex digits each give 32 characters after the name.
    for (int i = 0; i < 4; ++i) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(random()));
        entry += hex;
    }
    return entry;
}

} // namespace

const std::string &StartMarkEntry()
{
    static const std::string entry = NewMarkEntry();
    return entry;
}

std::vector<std::string> MarkedEnvironment()
{
    std::vector<std::string> entries;
    // Only the name part is compared, so a mark from an ancestor is dropped whatever its value,
    // and ours is appended last.
    for (char **entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, kMarkName, sizeof kMarkName - 1) != 0)
            entries.emplace_back(*entry);
    entries.push_back(StartMarkEntry());
    return entries;
}

bool CarriesStartMark(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    // Streamed, not iterated: a process that ends mid-read fails the read instead of throwing.
    std::ostringstream contents;
    contents << file.rdbuf();
    const std::string environment = contents.str();
    const std::string &mark = StartMarkEntry();
    for (std::size_t start = 0; start < environment.size();) {
        std::size_t end = environment.find('\0', start);
        if (end == std::string::npos)
            end = environment.size();
        // Whole entries are compared, so a longer value that merely begins with ours does not
        // match.
        if (environment.compare(start, end - start, mark) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace pivrel
