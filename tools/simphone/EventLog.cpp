/*
 * Appends JSON lines to a file opened with fopen mode "ae" (append, close-on-exec). A skipped or
 * failed open leaves file_ null, and every write then returns at once.
 */
#include "tools/simphone/EventLog.h"

namespace pivrel::simphone {

EventLog::EventLog(const std::string &path)
{
    if (!path.empty())
        file_ = std::fopen(path.c_str(), "ae");
}

EventLog::~EventLog()
{
    if (file_)
        std::fclose(file_);
}

void EventLog::Write(const nlohmann::ordered_json &line)
{
    if (!file_)
        return;
    // Invalid UTF-8 from the wire is logged with replacement characters rather than dropped.
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // The text is built before the lock is taken, so threads contend only for the append. The
    // flush makes each line visible to a reading test at once.
    std::lock_guard lock(mutex_);
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

void EventLog::Event(const std::string &name, nlohmann::ordered_json fields)
{
    nlohmann::ordered_json line;
    line["event"] = name;
    // Fields follow "event" in their given order; a field that is itself named event replaces the
    // name.
    for (auto &[key, value] : fields.items())
        line[key] = value;
    Write(line);
}

} // namespace pivrel::simphone
