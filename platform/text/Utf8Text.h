#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pivrel {

// The part of text before its first NUL character (all of it when there is none).
std::string_view TextBeforeNul(std::string_view text);

// The longest start of a UTF-8 text that fits maxBytes without splitting a character.
std::string_view Utf8PrefixWithin(std::string_view text, std::size_t maxBytes);

// Bytes from the phone as well-formed UTF-8: each ill-formed sequence (its maximal
// valid-looking part) becomes U+FFFD, so later code never sees broken text.
std::string DecodeUtf8Lossy(std::span<const std::uint8_t> bytes);

} // namespace pivrel
