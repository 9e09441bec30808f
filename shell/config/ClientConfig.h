#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace pivrel {

// The channel tag this build reports when it runs unpackaged.
inline constexpr const char *kBuiltInChannelTag = "linux";

// What ReadConfig reads besides the controls' settings. The client owns one
// and lends it to its windows; it lives on the user-interface thread, and a
// worker job gets a copy of the fields it needs when it is posted.
struct ClientConfig {
    // Set by ReadConfig, unchanged afterwards.
    bool IsPackaged = false;
    std::string InstallUuid;                     // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", or empty without a store
    std::string ChannelTag = kBuiltInChannelTag; // "WinStore" when packaged
    std::string NewSetupPath;                    // the offered installer; empty when packaged

    std::string SkipVersion;                                               // the update version the user declined
    nlohmann::ordered_json DevicesJson = nlohmann::ordered_json::object(); // "devices.cfg": address -> display name
    nlohmann::ordered_json BrandsJson = nlohmann::ordered_json::object();  // "brand.cfg": brand -> steps
};

} // namespace pivrel
