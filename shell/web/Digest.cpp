/*
 * Computes SHA-1 with OpenSSL's EVP interface, either of a buffer at once or of a file in 64 KiB
 * chunks. It renders the result as lower-case hex and compares hex digests without regard to case.
 * A failure gives an empty string or nullopt instead of a partial digest.
 */
#include "Digest.h"

#include "platform/files/FileIo.h"

#include <openssl/evp.h>

#include <cctype>
#include <cerrno>
#include <memory>
#include <unistd.h>

namespace pivrel {
namespace {

std::string HexOf(const unsigned char *digest, unsigned int length)
{
    // Each byte becomes two digits, high nibble first; for example 0xA7 becomes "a7". SHA-1's 20
    // bytes give 40 characters.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0f];
    }
    return text;
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

} // namespace

std::string Sha1Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // On failure the result is empty, and DigestMatches never matches an empty actual because
    // expected must be non-empty and the same size.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr) != 1)
        return {};
    return HexOf(digest, length);
}

std::optional<std::string> Sha1FileHex(const std::string &path)
{
    const UniqueFd file = OpenRegularFile(path);
    // A negative descriptor means OpenRegularFile refused or failed.
    if (file.Get() < 0)
        return std::nullopt;
    // The unique_ptr frees the context on every return path.
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr) != 1)
        return std::nullopt;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
        // Interrupted reads are retried. Any other read error gives nullopt rather than a digest
        // of part of the file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        // End of file; an empty file yields the SHA-1 of no bytes.
        if (n == 0)
            break;
        if (EVP_DigestUpdate(context.get(), buffer, static_cast<std::size_t>(n)) != 1)
            return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return std::nullopt;
    return HexOf(digest, length);
}

bool DigestMatches(std::string_view actual, std::string_view expected)
{
    // For example, "AB12" matches "ab12", but "ab1" against "ab12", or anything against an empty
    // expected, is false.
    if (expected.empty() || actual.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(actual[i])) !=
            std::tolower(static_cast<unsigned char>(expected[i])))
            return false;
    }
    return true;
}

} // namespace pivrel
