#pragma once

#include <cstddef>
#include <cstdint>

namespace pivrel {

// Network byte order for the wire formats of the phone's server. The caller
// guarantees that the bytes exist; these never check bounds.

inline void PutBigEndian(std::uint8_t *out, std::uint64_t value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}

inline std::uint64_t GetBigEndian(const std::uint8_t *in, std::size_t bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value = (value << 8) | in[i];
    return value;
}

inline void PutU16(std::uint8_t *out, std::uint16_t v) { PutBigEndian(out, v, 2); }
inline void PutU32(std::uint8_t *out, std::uint32_t v) { PutBigEndian(out, v, 4); }
inline void PutU64(std::uint8_t *out, std::uint64_t v) { PutBigEndian(out, v, 8); }
inline std::uint16_t GetU16(const std::uint8_t *in) { return static_cast<std::uint16_t>(GetBigEndian(in, 2)); }
inline std::uint32_t GetU32(const std::uint8_t *in) { return static_cast<std::uint32_t>(GetBigEndian(in, 4)); }
inline std::uint64_t GetU64(const std::uint8_t *in) { return GetBigEndian(in, 8); }

} // namespace pivrel
