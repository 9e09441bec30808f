#pragma once

#include <cstdint>
#include <cstring>

namespace pivrel::bench {

// Identifies a converted BGRA picture cheaply: a hash over every 16th row, so
// that the painter can be matched to the frame it shows without slowing it.
inline std::uint64_t HashBgraRows(const std::uint8_t *data, int linesize, int width, int height)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const int rowBytes = width * 4;
    for (int row = 0; row < height; row += 16) {
        const std::uint8_t *p = data + static_cast<std::ptrdiff_t>(row) * linesize;
        int i = 0;
        for (; i + 8 <= rowBytes; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            hash = (hash ^ word) * 0x100000001b3ull;
            hash ^= hash >> 29;
        }
        for (; i < rowBytes; ++i)
            hash = (hash ^ p[i]) * 0x100000001b3ull;
    }
    return hash;
}

} // namespace pivrel::bench
