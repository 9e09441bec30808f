#pragma once
// The JSON-lines log that tests read: one object per received message or notable event,
// flushed at once. Any thread may write. Without a path nothing is written.

#include <cstdio>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace pivrel::simphone {

class EventLog {
public:
    EventLog() = default;
    explicit EventLog(const std::string &path);
    ~EventLog();
    EventLog(const EventLog &) = delete;
    EventLog &operator=(const EventLog &) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    void Write(const nlohmann::ordered_json &line);
    // Shorthand for {"event": name, ...fields}.
    void Event(const std::string &name, nlohmann::ordered_json fields = nlohmann::ordered_json::object());

private:
    std::mutex mutex_; // guards file_ writes
    std::FILE *file_ = nullptr;
};

} // namespace pivrel::simphone
