#include "platform/text/Utf8Text.h"

namespace pivrel {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Length of a well-formed sequence starting at bytes[i], or 0 with `bad` set to the
// number of bytes that make up the ill-formed part to replace.
std::size_t SequenceLength(std::span<const std::uint8_t> bytes, std::size_t i, std::size_t &bad)
{
    const std::uint8_t lead = bytes[i];
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    std::size_t have = 1;
    while (have < length && i + have < bytes.size()) {
        const std::uint8_t next = bytes[i + have];
        const bool ok = have == 1 ? next >= low && next <= high : IsContinuation(next);
        if (!ok)
            break;
        ++have;
    }
    if (have == length)
        return length;
    bad = have;
    return 0;
}

} // namespace

std::string_view TextBeforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string_view Utf8PrefixWithin(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t cut = maxBytes;
    // A character is at most 4 bytes: step back over at most 3 continuation bytes.
    for (int step = 0; step < 3 && cut > 0 && IsContinuation(static_cast<std::uint8_t>(text[cut])); ++step)
        --cut;
    if (IsContinuation(static_cast<std::uint8_t>(text[cut])))
        cut = maxBytes; // not UTF-8 here anyway; keep the byte limit
    return text.substr(0, cut);
}

std::string DecodeUtf8Lossy(std::span<const std::uint8_t> bytes)
{
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t bad = 0;
        const std::size_t length = SequenceLength(bytes, i, bad);
        if (length > 0) {
            text.append(reinterpret_cast<const char *>(bytes.data() + i), length);
            i += length;
        } else {
            text.append(kReplacement);
            i += bad;
        }
    }
    return text;
}

} // namespace pivrel
