#pragma once

#include <cstdint>

namespace pivrel {

// Why a session ended; carried by the session's disconnect notification.
enum class TDisconnectType : std::uint8_t {
    E_None,       // the decode loop ended after the device information was read
    E_Port,       // no tunnel port up to the last one worked
    E_Accept,     // no video or control connection
    E_DeviceInfo, // device information missing or short
    E_Terminate,  // stopped, or the server process ended, during the rest of the set-up
};

} // namespace pivrel
