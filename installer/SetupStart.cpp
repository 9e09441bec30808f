/*
 * Gathers the installer's start-up texts from the program's resources and the key-value store.
 * Whether the package resource is present decides between the uninstall role, which returns early,
 * and the install or update roles.
 */
#include "SetupStart.h"

#include "installer/ChannelTag.h"
#include "platform/registry/RegistryKey.h"
#include "platform/text/Utf8Text.h"
#include "shell/config/InstallId.h"

namespace pivrel {

SetupStart StartSetup(const SetupProgram &program)
{
    SetupStart start;
    const std::string_view version = program.Resource("ver");
    // Bytes that do not decode leave the version empty.
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(version.data());
    // The lossy decode replaces invalid sequences, so equality with the raw bytes shows they were
    // valid UTF-8.
    if (DecodeUtf8Lossy({bytes, version.size()}) == version)
        start.Texts.SetupVersion = std::string(version);
    start.HasPackage = program.Has("pak");
    if (!start.HasPackage)
        return start;

    start.Texts.ChannelTag = ChannelTagFromProgramPath(program.Path);
    // The identifier is kept, or made and stored, as the client does it.
    start.Texts.InstallUuid = LoadInstallUuid().value_or(std::string());
    // The channel tag is stored only when no "fl" value exists, so a tag already stored is never
    // replaced; an empty tag stores nothing.
    if (std::optional<RegistryKey> key = RegistryKey::Open(kPivrelKey, true);
        key && key->Query("fl") == RegistryKey::ValueState::Missing && !start.Texts.ChannelTag.empty())
        key->WriteString("fl", start.Texts.ChannelTag);

    if (const std::optional<RegistryKey> entry = RegistryKey::Open(kUninstallKey, false)) {
        std::string recorded;
        if (entry->Query("UninstallString", &recorded) == RegistryKey::ValueState::String)
            start.Texts.InstallDir = recorded;
    }
    return start;
}

} // namespace pivrel
