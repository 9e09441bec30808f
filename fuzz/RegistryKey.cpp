// A key file of the key-value store, as a key is opened and its values read.
// The first line of the input names the value asked for; the rest is the file.
#include "platform/registry/RegistryKey.h"
#include "fuzz/FuzzCheck.h"

#include <filesystem>
#include <fstream>

using namespace pivrel;

namespace {
std::filesystem::path g_home;

void RemoveHome() { std::filesystem::remove_all(g_home); }
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char folder[] = "/tmp/pivrel-fuzz-registry-XXXXXX";
    fuzz::Require(mkdtemp(folder) != nullptr, "a private folder for the store");
    g_home = folder;
    std::filesystem::create_directories(g_home / "Pivrel/registry/Software");
    setenv("XDG_CONFIG_HOME", folder, 1);
    std::atexit(RemoveHome);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string input = fuzz::Text(data, size);
    const std::size_t newline = input.find('\n');
    const std::string name = input.substr(0, newline);
    {
        std::ofstream file(g_home / "Pivrel/registry/Software/Pivrel.json", std::ios::binary | std::ios::trunc);
        if (newline != std::string::npos)
            file << input.substr(newline + 1);
    }
    const std::optional<RegistryKey> key = RegistryKey::Open("Software\\Pivrel", false);
    if (!key)
        return 0;
    std::string text;
    const RegistryKey::ValueState state = key->Query(name, &text);
    fuzz::Require(state == RegistryKey::ValueState::String || text.empty(), "text only for a string value");
    return 0;
}
