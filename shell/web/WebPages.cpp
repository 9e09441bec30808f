/*
 * Builds links to the site's root and feedback pages, appending lang and uuid as a query with each
 * value percent-encoded byte by byte.
 */
#include "WebPages.h"

namespace pivrel {
namespace {

std::string PercentEncoded(std::string_view value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    // Only RFC 3986 unreserved characters pass through. Every other byte becomes % and two
    // upper-case hex digits: a space gives %20, '{' gives %7B, and the UTF-8 bytes C3 A9 give
    // %C3%A9.
    for (unsigned char c : value) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            text += static_cast<char>(c);
        } else {
            text += '%';
            text += kHex[c >> 4];
            text += kHex[c & 0x0f];
        }
    }
    return text;
}

std::string Query(std::string_view lang, std::string_view uuid)
{
    return "?lang=" + PercentEncoded(lang) + "&uuid=" + PercentEncoded(uuid);
}

} // namespace

std::string SitePageUrl(std::string_view siteRoot, std::string_view lang, std::string_view uuid)
{
    // The root is copied as given, with no slash added or removed.
    return std::string(siteRoot) + Query(lang, uuid);
}

std::string FeedbackPageUrl(std::string_view siteRoot, std::string_view lang, std::string_view uuid)
{
    return std::string(siteRoot) + "/feedback/" + Query(lang, uuid);
}

} // namespace pivrel
