#pragma once

#include <string>
#include <string_view>

namespace pivrel {

// The site's root page and its feedback page for this installation; the
// values are percent-encoded so that braces and any other byte are safe in
// the query.
std::string SitePageUrl(std::string_view siteRoot, std::string_view lang, std::string_view uuid);
std::string FeedbackPageUrl(std::string_view siteRoot, std::string_view lang, std::string_view uuid);

} // namespace pivrel
