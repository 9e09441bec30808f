#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pivrel {

// 40 lower-case hex digits of the SHA-1 of bytes.
std::string Sha1Hex(std::string_view bytes);

// The SHA-1 of a file's content as Sha1Hex gives it; nullopt when it is not a
// regular file or cannot be read to its end. Never waits on a FIFO.
std::optional<std::string> Sha1FileHex(const std::string &path);

// True only when expected is not empty and equals actual without regard to
// case: a file is trusted only against a digest the service named.
bool DigestMatches(std::string_view actual, std::string_view expected);

} // namespace pivrel
