#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace pivrel::test {

// Hands the simulated phone a test command: one JSON line written to the named
// pipe it reads its commands from. The pipe takes a writer only once the phone
// reads it; waitUntil waits for that, bounded, as the caller waits.
bool WritePhoneCommand(const std::string &pipe, const nlohmann::json &command,
                       const std::function<bool(const std::function<bool()> &)> &waitUntil);

} // namespace pivrel::test
