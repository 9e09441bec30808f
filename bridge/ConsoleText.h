#pragma once

#include <string>
#include <string_view>

namespace pivrel {

// Turns a console program's raw output into text: it ends at the first zero
// byte, line breaks stay as written, and byte sequences that are not UTF-8
// become U+FFFD, so the text is always valid UTF-8.
std::string DecodeConsoleOutput(std::string_view bytes);

} // namespace pivrel
