/*
 * Maps udev actions to device-change event codes and delivers them synchronously, with a header on
 * the stack that is valid only during the sink call.
 */
#include "DeviceChange.h"

namespace pivrel {

std::optional<std::uintptr_t> DeviceChangeForAction(std::string_view action)
{
    if (action == "add")
        return DBT_DEVICEARRIVAL;
    if (action == "remove")
        return DBT_DEVICEREMOVECOMPLETE;
    return std::nullopt;
}

void SendDeviceChange(const DeviceChangeSink &sink, std::string_view action)
{
    const std::optional<std::uintptr_t> event = DeviceChangeForAction(action);
    if (!sink || !event)
        return;
    const DevBroadcastHeader header{sizeof(DevBroadcastHeader), DBT_DEVTYP_DEVICEINTERFACE, 0};
    sink(*event, &header);
}

} // namespace pivrel
