// "devices.cfg": the network devices, address to name, as the client reads
// them into its list and later onto adb command lines.
#include "fuzz/FuzzCheck.h"
#include "shell/json/JsonText.h"
#include "shell/json/LenientJson.h"
#include "shell/main/NetworkDeviceRules.h"

#include <arpa/inet.h>

using namespace pivrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    nlohmann::ordered_json document;
    ParseKeepingPrefix(fuzz::Text(data, size), document);
    if (!document.is_object())
        return 0;
    for (const auto &[address, name] : document.items()) {
        const std::string text = ValueText(name);
        if (name.is_string())
            fuzz::Require(text == name.get<std::string>(), "a name is its text");
        // The C library's reading of dotted decimal: four numbers 0-255, no leading zeros.
        if (address.find('\0') == std::string::npos) {
            in_addr parsed{};
            fuzz::Require(IsIPv4Address(address) == (inet_pton(AF_INET, address.c_str(), &parsed) == 1),
                          "an address is plain dotted decimal");
        }
    }
    return 0;
}
