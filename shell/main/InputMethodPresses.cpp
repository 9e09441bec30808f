#include "shell/main/InputMethodPresses.h"

#include <algorithm>

namespace pivrel {
namespace {
// Raw events of keys that reach other programs' windows are never delivered here.
constexpr std::size_t kKept = 64;

} // namespace

void InputMethodPresses::Raw(const RawKeyEvents::Event &event)
{
    raw_.push_back(event);
    if (raw_.size() > kKept)
        raw_.pop_front();
}

bool InputMethodPresses::Delivered(bool press, std::uint32_t scanCode, std::uint32_t time)
{
    const auto match = std::find_if(raw_.begin(), raw_.end(), [&](const RawKeyEvents::Event &e) {
        return e.press == press && e.scanCode == scanCode && e.time == time;
    });
    if (match == raw_.end())
        return false;
    const bool taken = std::any_of(raw_.begin(), match, [](const RawKeyEvents::Event &e) { return e.press; });
    raw_.erase(raw_.begin(), match + 1);
    return taken;
}

} // namespace pivrel
