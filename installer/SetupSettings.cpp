#include "SetupSettings.h"

namespace pivrel {

TSetupSettings &SetupSettings()
{
    static TSetupSettings settings;
    return settings;
}

} // namespace pivrel
