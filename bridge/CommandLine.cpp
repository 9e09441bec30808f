/*
 * Splits a command line into arguments and quotes a single argument so that the splitter reads it
 * back unchanged. Both sides keep the same rule: backslashes count only when they stand right
 * before a double quote. SplitCommandLine reads the line once. It keeps the argument being built,
 * a flag saying an argument has begun, and a flag saying a quoted stretch is open.
 */
#include "CommandLine.h"

namespace pivrel {

namespace {
bool IsSeparator(char c) { return c == ' ' || c == '\t'; }
} // namespace

std::vector<std::string> SplitCommandLine(const std::string &commandLine)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false; // also true for an argument that is so far only ""
    bool quoted = false;
    for (std::size_t i = 0; i < commandLine.size();) {
        const char c = commandLine[i];
        // Trace: three backslashes before a quote give one backslash and a literal quote, which is
        // consumed. Two backslashes give one backslash, and the quote is left for the next step,
        // where it toggles quoting.
        if (c == '\\') {
            std::size_t run = 0;
            while (i < commandLine.size() && commandLine[i] == '\\') {
                ++run;
                ++i;
            }
            inArgument = true;
            if (i < commandLine.size() && commandLine[i] == '"') {
                current.append(run / 2, '\\');
                if (run % 2 == 1) {
                    current += '"';
                    ++i;
                }
            } else {
                current.append(run, '\\');
            }
            // i already points past the backslash run, so the loop skips the shared ++i below.
            continue;
        }
        ++i;
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (IsSeparator(c) && !quoted) {
            // A bare "" still pushes an empty argument, because the quote set inArgument.
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

std::string QuoteCommandArgument(const std::string &argument)
{
    // An empty argument must be quoted as "", or the splitter would drop it.
    if (!argument.empty() && argument.find_first_of(" \t\"\\") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote itself escaped.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\'); // they stand before the closing quote
    quoted += '"';
    return quoted;
}

} // namespace pivrel
