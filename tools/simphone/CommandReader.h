#pragma once
// Reads JSON-line commands that tests write into a named pipe (created when missing) and hands
// each to a callback on the reader's own thread. Lines that are not JSON objects are reported
// through the same callback as {"bad_command": text}.

#include "platform/files/UniqueFd.h"

#include <functional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace pivrel::simphone {

class CommandReader {
public:
    using Handler = std::function<void(const nlohmann::json &)>;

    CommandReader() = default;
    ~CommandReader();
    CommandReader(const CommandReader &) = delete;
    CommandReader &operator=(const CommandReader &) = delete;

    bool Start(const std::string &path, Handler handler, std::string &error);
    void Stop();

private:
    void Run();

    Handler handler_;
    UniqueFd fifo_;
    UniqueFd wakeRead_;
    UniqueFd wakeWrite_;
    std::thread thread_;
};

} // namespace pivrel::simphone
