// The output of "adb devices -l".
#include "bridge/DeviceList.h"
#include "fuzz/FuzzCheck.h"

using namespace pivrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Each parsed serial must fit as a single command-line argument: not empty, not starting like
    // an option, and with no quote or blank.
    for (const TPhone &phone : ParseDeviceList(fuzz::Text(data, size))) {
        fuzz::Require(!phone.ID.empty() && phone.ID[0] != '-' && phone.ID.find('"') == std::string::npos,
                      "a listed serial can go on a command line");
        fuzz::Require(phone.ID.find_first_of(" \t\n") == std::string::npos,
                      "a serial is one argument on a command line");
        // The parser must drop offline entries, and every phone it keeps must have a status and a
        // name.
        fuzz::Require(!phone.Status.empty() && phone.Status != "offline", "offline phones are left out");
        fuzz::Require(!phone.Name.empty(), "every phone has a name");
    }
    return 0;
}
