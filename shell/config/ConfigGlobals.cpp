/*
 * Defines the process-wide configuration values, with the same defaults ClientConfig's fields
 * start from.
 */
#include "ConfigGlobals.h"

namespace pivrel {

bool IsPackaged = false;
std::string InstallUuid;
std::string ChannelTag = kBuiltInChannelTag;
std::string NewSetupPath;
std::string SkipVersion;
nlohmann::ordered_json DevicesJson = nlohmann::ordered_json::object();
nlohmann::ordered_json BrandsJson = nlohmann::ordered_json::object();

} // namespace pivrel
