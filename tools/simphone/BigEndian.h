#pragma once
// Big-endian integer access for the wire formats of the two server connections.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pivrel::simphone {

inline uint64_t ReadBigEndian(const uint8_t *p, size_t bytes)
{
    uint64_t v = 0;
    for (size_t i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

inline void AppendBigEndian(std::vector<uint8_t> &out, uint64_t v, size_t bytes)
{
    for (size_t i = bytes; i > 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * (i - 1))));
}

} // namespace pivrel::simphone
