#pragma once

#include <string>

namespace pivrel {

// Built-in values of the installer. The package password is a secret: it is
// never logged nor put on a command line (7-Zip reads it from its standard input).
struct SetupSettings {
    std::string PackagePassword = "QoTerb";
    std::string Publisher = "https://pivrel.example";
};

// The settings in use: the defaults until a caller replaces them.
SetupSettings &CurrentSetupSettings();

} // namespace pivrel
