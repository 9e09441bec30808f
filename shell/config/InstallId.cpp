/*
 * Creates or loads the per-install identifier. NewGuidText builds random version 4 identifier text
 * in braces, and LoadInstallUuid passes one to the registry for creation of the value and returns
 * what is stored there.
 */
#include "InstallId.h"

#include "platform/registry/RegistryKey.h"

#include <cstdio>
#include <random>

namespace pivrel {

std::string NewGuidText()
{
    std::random_device random;
    unsigned char b[16];
    // Each draw from random_device fills four bytes, lowest byte first.
    for (std::size_t i = 0; i < sizeof b; i += 4) {
        const unsigned word = random();
        for (std::size_t j = 0; j < 4; ++j)
            b[i + j] = static_cast<unsigned char>(word >> (8 * j));
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40); // version 4: random
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80); // variant 1
    // 38 characters of braces, hex digits and dashes, plus the terminator.
    char text[39];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

std::optional<std::string> LoadInstallUuid()
{
    std::optional<RegistryKey> key = RegistryKey::Open("Software\\Pivrel", true);
    if (!key)
        return std::nullopt;
    std::string stored;
    // A new text is built on every call, whether or not a value already exists.
    const RegistryKey::ValueState state = key->QueryOrCreateString("uuid", NewGuidText(), &stored);
    if (state == RegistryKey::ValueState::OtherType)
        return std::nullopt; // someone else's value: neither trusted nor replaced
    // States other than String and OtherType give an empty identifier rather than nullopt.
    return state == RegistryKey::ValueState::String ? stored : std::string();
}

} // namespace pivrel
