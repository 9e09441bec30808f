#pragma once
// Reads the simulated phone's JSON-lines log and waits, bounded, for a line that matches.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace pivrel::testing {

inline std::vector<nlohmann::json> ReadJsonLines(const std::string &path)
{
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded())
            out.push_back(std::move(j));
    }
    return out;
}

// The first line for which `match` is true, or null after `timeout`. The log is a file that
// another process appends to, so it is read again every few milliseconds until the deadline.
inline nlohmann::json WaitForJsonLine(const std::string &path, const std::function<bool(const nlohmann::json &)> &match,
                                      std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (const auto &j : ReadJsonLines(path))
            if (match(j))
                return j;
        if (std::chrono::steady_clock::now() >= until)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Waits until at least `count` lines match; false after `timeout`.
inline bool WaitForJsonLines(const std::string &path, const std::function<bool(const nlohmann::json &)> &match,
                             size_t count, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto lines = ReadJsonLines(path);
        if (static_cast<size_t>(std::count_if(lines.begin(), lines.end(), match)) >= count)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

inline std::function<bool(const nlohmann::json &)> IsEvent(const std::string &name)
{
    return [name](const nlohmann::json &j) { return j.value("event", "") == name; };
}

inline std::function<bool(const nlohmann::json &)> IsMessage(const std::string &name)
{
    return [name](const nlohmann::json &j) { return j.value("msg", "") == name; };
}

} // namespace pivrel::testing
