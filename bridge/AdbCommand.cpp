/*
 * Runs adb and describes its commands. Each command is a list of words that AdbArguments prefixes
 * with "adb", so RunArguments and StartArguments pass every word to adb as its own argument and
 * look the program up in AppPath first. AdbCommandText gives the same words joined with spaces,
 * for people to read. AdbFailureText uses that text when a command was ended at its limits.
 */
#include "AdbCommand.h"

namespace pivrel {

namespace {
std::vector<std::string> AdbArguments(const std::vector<std::string> &words)
{
    // "adb" stays a bare name here so that WithProgramPath in the process routines can resolve it.
    std::vector<std::string> argv{"adb"};
    argv.insert(argv.end(), words.begin(), words.end());
    return argv;
}
} // namespace

std::string AdbCommandText(const std::vector<std::string> &words)
{
    std::string text = "adb";
    for (const std::string &word : words)
        text += " " + word;
    return text;
}

std::vector<std::string> AdbSerialWords(const std::string &serial, const std::string &tail)
{
    std::vector<std::string> words{"-s", serial};
    std::size_t start = 0;
    // Trace of tail " push piv": the empty piece before the first space is skipped, then "push"
    // and "piv" are kept, and start ends at 10, past size 9. Runs of spaces give no empty words,
    // and an empty tail adds nothing to "-s" and the serial.
    while (start <= tail.size()) {
        const std::size_t end = std::min(tail.find(' ', start), tail.size());
        if (end > start)
            words.push_back(tail.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

CommandResult RunAdb(const std::vector<std::string> &words, const CommandLimits &limits)
{
    return RunArguments(AdbArguments(words), AppPath(), limits);
}

std::uint32_t StartAdb(const std::vector<std::string> &words, ProcessHandle &ProcessHandle)
{
    return StartArguments(AdbArguments(words), ProcessHandle, AppPath());
}

std::string AdbFailureText(const std::vector<std::string> &words, const CommandResult &result,
                           const CommandLimits &limits)
{
    const std::string command = "\"" + AdbCommandText(words) + "\"";
    switch (result.end) {
    case CommandEnd::TimedOut:
        // duration_cast truncates, so a 2500 ms limit reads as "2 s".
        return "adb did not answer within " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limits.timeLimit).count()) +
               " s and was ended: " + command;
    case CommandEnd::OutputCapped:
        // Shifting by 20 gives whole MiB, rounded down; the default 8 << 20 cap prints 8.
        return "adb wrote more than " + std::to_string(limits.outputCap >> 20) + " MiB and was ended: " + command;
    case CommandEnd::Exited:
    case CommandEnd::NotStarted: // as on a machine without adb: nothing to report
    case CommandEnd::Stopped:
        break;
    }
    // For every other ending the text is empty.
    return {};
}

} // namespace pivrel
