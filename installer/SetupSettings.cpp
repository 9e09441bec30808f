/*
 * Holds one process-wide settings object, made on first use and shared by reference.
 */
#include "SetupSettings.h"

namespace pivrel {

SetupSettings &CurrentSetupSettings()
{
    static SetupSettings settings;
    return settings;
}

} // namespace pivrel
