#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace pivrel {

// Written only by ReadConfig on the user-interface thread, before the first
// background job is posted (the post orders these writes before the jobs'
// reads); read afterwards by jobs on any thread and never written again.
extern bool IsPackaged;
extern std::string InstallUuid;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", or empty without a store
extern std::string ChannelTag;   // the build's own tag, "WinStore" when packaged
extern std::string NewSetupPath; // the offered installer; empty when packaged

// User-interface thread only.
extern std::string SkipVersion;            // the update version the user declined
extern nlohmann::ordered_json DevicesJson; // "devices.cfg": address -> display name
extern nlohmann::ordered_json BrandsJson;  // "brand.cfg": brand -> steps

// The channel tag this build reports when it runs unpackaged.
inline constexpr const char *kBuiltInChannelTag = "linux";

} // namespace pivrel
