/*
 * Tests strings before they reach adb: a dotted-decimal IPv4 check and a scan of adb's output for
 * connect failures.
 */
#include "shell/main/NetworkDeviceRules.h"

namespace pivrel {

bool IsIPv4Address(const std::string &text)
{
    int groups = 0;
    std::size_t i = 0;
    while (true) {
        const std::size_t start = i;
        int value = 0;
        // Three digits at most, so "1234.0.0.0" reads 123 and then fails on '4' where a dot must
        // follow.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
            value = value * 10 + (text[i] - '0');
            ++i;
        }
        const std::size_t digits = i - start;
        // Rejects an empty group, a value above 255 and a leading zero such as "01".
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0'))
            return false;
        if (++groups == 4)
            return i == text.size();
        if (i >= text.size() || text[i] != '.')
            return false;
        ++i;
    }
}

bool IsConnectFailure(const std::string &adbOutput)
{
    // Debian's adb says "failed to connect to"; the other two are older tools' wording.
    for (const char *failure : {"cannot connect to", "cannot resolve host", "failed to connect to"})
        if (adbOutput.find(failure) != std::string::npos)
            return true;
    return false;
}

} // namespace pivrel
