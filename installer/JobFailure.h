#pragma once

#include <string>
#include <utility>

namespace pivrel {

// Why the install job stopped: the words the card shows, and what the line on
// stderr adds to them for whoever looks into it (7-Zip's exit code, say).
struct JobFailure {
    std::string Text; // empty: the job did not fail
    std::string Detail;

    JobFailure() = default;
    JobFailure(std::string text, std::string detail = {}) : Text(std::move(text)), Detail(std::move(detail)) {}
    JobFailure(const char *text) : Text(text) {}

    bool Failed() const { return !Text.empty(); }
    std::string Line() const { return Detail.empty() ? Text : Text + " (" + Detail + ")"; }
};

} // namespace pivrel
