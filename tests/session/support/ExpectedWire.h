/*
 * Builds the expected hex text of control messages, upper-case bytes separated by spaces, the same
 * form RemoteTestAccess turns queued messages into. Bytes appends big-endian fields; Key, Touch
 * and Scroll lay out the fields of their message types.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Expected control messages written out byte by byte (big-endian), for
// comparison with what the session queued.
namespace expect {

class Bytes {
public:
    // Writes the low count bytes of value, most significant first, with a space before every byte
    // but the very first.
    Bytes &Put(std::uint64_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            char byte[4];
            // Four chars hold a space, two hex digits and the terminating NUL.
            std::snprintf(byte, sizeof byte, hex_.empty() ? "%02X" : " %02X",
                          static_cast<unsigned>((value >> (8 * i)) & 0xFF));
            hex_ += byte;
        }
        return *this;
    }
    std::string Hex() const { return hex_; }

private:
    std::string hex_;
};

enum Action { kDown = 0, kUp = 1, kMove = 2 };
constexpr std::uint64_t kMouse = 0xFFFFFFFFFFFFFFFFull;
constexpr std::uint64_t kFinger = 0xFFFFFFFFFFFFFFFEull;

inline std::string Key(int action, int keycode, std::uint32_t meta)
{
    return Bytes().Put(0, 1).Put(action, 1).Put(keycode, 4).Put(0, 4).Put(meta, 4).Hex();
}

// pressed: pressure 1.0 (0xFFFF), else 0.0.
inline std::string Touch(int action, std::uint64_t id, std::int32_t x, std::int32_t y, int w, int h, bool pressed,
                         int buttons)
{
    return Bytes()
        .Put(2, 1)
        .Put(action, 1)
        .Put(id, 8)
        .Put(static_cast<std::uint32_t>(x), 4)
        .Put(static_cast<std::uint32_t>(y), 4)
        .Put(w, 2)
        .Put(h, 2)
        .Put(pressed ? 0xFFFF : 0, 2)
        .Put(buttons, 4)
        .Hex();
}

// The horizontal scroll field is always written as zero.
inline std::string Scroll(std::int32_t x, std::int32_t y, int w, int h, std::int32_t vscroll)
{
    return Bytes()
        .Put(3, 1)
        .Put(static_cast<std::uint32_t>(x), 4)
        .Put(static_cast<std::uint32_t>(y), 4)
        .Put(w, 2)
        .Put(h, 2)
        .Put(0, 4)
        .Put(static_cast<std::uint32_t>(vscroll), 4)
        .Hex();
}

} // namespace expect
