#pragma once

#include <cstdint>
#include <string>

namespace pivrel {

// Where the client reaches its maker's statistics and update service and web
// site, and the text the service expects at the end of each request's digest.
// The salt is never logged nor put on a command line.
struct WebServiceSettings {
    std::string ServiceUrl = "https://stat.pivrel.example";
    std::string SiteUrl = "https://pivrel.example";
    std::string Salt = "Pv7q2k";
    // No installer the service offers is larger; a download that grows past
    // this is cut off and thrown away.
    std::uint64_t MaxInstallerBytes = std::uint64_t{512} << 20;
};

// The language code the client sends: never assigned, so always empty.
inline constexpr const char *kLangCode = "";

// The settings in use; the defaults until a caller (a test) replaces them,
// on the user-interface thread before any web job is posted. The environment
// variable PIVREL_SERVICE_URL, when set, replaces the service address: tests and
// the demo point it at a closed loopback port so they reach no outside host.
WebServiceSettings &WebService();

} // namespace pivrel
