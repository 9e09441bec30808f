// The output of "adb shell ip route": the phone's Wi-Fi address.
#include "fuzz/FuzzCheck.h"
#include "session/SessionCommands.h"

using namespace pivrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string routes = fuzz::Text(data, size);
    const std::string address = WlanAddressOf(routes);
    fuzz::Require(address.find_first_of(" \n") == std::string::npos, "the address is one word of one line");
    fuzz::Require(address.empty() || routes.find("wlan") != std::string::npos, "an address only from a wlan route");
    return 0;
}
