#pragma once

#include <string>
#include <vector>

namespace pivrel {

// Turns a command line into an argument vector; no shell ever sees it, so
// ";", "|", "$(...)" and the like are plain characters.
// - Spaces and tabs outside double quotes separate arguments.
// - A double quote starts or ends a quoted stretch and is dropped; "" is an
//   empty argument.
// - Backslashes are literal, except right before a double quote: 2n of them
//   give n backslashes and the quote keeps its meaning, 2n+1 give n
//   backslashes and a literal quote.
std::vector<std::string> SplitCommandLine(const std::string &commandLine);

// Writes one argument so that SplitCommandLine reads it back unchanged.
std::string QuoteCommandArgument(const std::string &argument);

} // namespace pivrel
