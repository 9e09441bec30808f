/*
 * Produces the text of desktop entry files. ExecValue turns a program path into a command that
 * launchers pass on unchanged, and EscapeStringValue escapes the other values. The two entry
 * builders join these into fixed key lines. A path of plain characters goes in as it stands; any
 * other is carried base64-encoded through a shell pipeline.
 */
#include "DesktopEntryText.h"

#include <algorithm>

namespace pivrel {

namespace {

bool IsPlain(std::string_view path)
{
    // Only these characters appear unchanged in Exec, so no space, quote, "$", "\", "%" or control
    // character does. An empty path is never plain.
    return !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("/._+,:@=-").find(c) != std::string_view::npos;
    });
}

std::string Base64(std::string_view bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Each full group of 3 bytes becomes 4 characters of 6 bits each. For example, 5 bytes make
    // one group here and a padded tail of 4 characters, 8 characters in all.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
    }
    // One byte left over gives two characters and "==", and two bytes give three characters and
    // "="; nothing left over adds nothing.
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
    }
    return out;
}

} // namespace

std::string ExecValue(std::string_view programPath, std::string_view argument)
{
    const std::string suffix = argument.empty() ? std::string() : " " + std::string(argument);
    // For example, "/opt/Pivrel" with "boot" gives "/opt/Pivrel boot".
    if (IsPlain(programPath))
        return std::string(programPath) + suffix;
    // Decoded into NUL-separated words; "nice -n 0" runs the first with the rest
    // unchanged (env would take a path holding "=" for a variable).
    std::string words(programPath);
    if (!argument.empty()) {
        words += '\0';
        words += argument;
    }
    // The encoded text holds only letters, digits, "+", "/" and "=", so it needs no escaping
    // inside the shell's double quotes.
    return "/bin/sh -c \"echo " + Base64(words) + " | base64 -d | xargs -0 nice -n 0\"";
}

std::string EscapeStringValue(std::string_view value)
{
    std::string escaped;
    for (const char c : value) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string AutostartEntryText(std::string_view programPath)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pivrel\n"
           "Exec=" +
           ExecValue(programPath, "boot") +
           "\n"
           "Terminal=false\n";
}

std::string ShortcutEntryText(std::string_view programPath, std::string_view folder, std::string_view iconPath)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pivrel\n"
           "Comment=Operate your phone on PC safely and easily.\n"
           "Exec=" +
           ExecValue(programPath) +
           "\n"
           "Path=" +
           EscapeStringValue(folder) +
           "\n"
           "Icon=" +
           EscapeStringValue(iconPath) +
           "\n"
           "Terminal=false\n"
           "Categories=Utility;\n";
}

} // namespace pivrel
