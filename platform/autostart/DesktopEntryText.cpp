#include "DesktopEntryText.h"

namespace pivrel {

namespace {
std::string QuoteForExec(std::string_view argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    quoted += '"';
    return quoted;
}

std::string EscapeStringValue(std::string_view value)
{
    std::string escaped;
    for (const char c : value) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
    }
    return escaped;
}
} // namespace

std::string ExecArgument(std::string_view argument) { return EscapeStringValue(QuoteForExec(argument)); }

std::string AutostartEntryText(std::string_view programPath)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pivrel\n"
           "Exec=" +
           ExecArgument(programPath) +
           " boot\n"
           "Terminal=false\n";
}

} // namespace pivrel
