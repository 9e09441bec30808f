#pragma once
// The control connection as the phone sees it: control messages arriving from the computer
// (parsed incrementally from a byte buffer) and device messages going back (clipboard text).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pivrel::simphone {

enum class ControlType : uint8_t {
    InjectKeycode = 0,
    InjectText = 1,
    InjectTouch = 2,
    InjectScroll = 3,
    BackOrScreenOn = 4,
    ExpandNotificationPanel = 5,
    CollapseNotificationPanel = 6,
    GetClipboard = 7,
    SetClipboard = 8,
    SetScreenPowerMode = 9,
    RotateDevice = 10,
};

struct ControlMessage {
    ControlType type = ControlType::InjectKeycode;
    uint8_t action = 0; // key or touch action
    uint32_t keycode = 0;
    uint32_t repeat = 0;
    uint32_t metastate = 0;
    uint64_t pointerId = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint16_t screenWidth = 0;
    uint16_t screenHeight = 0;
    uint16_t pressure = 0; // fixed point, 0xFFFF = 1.0
    uint32_t buttons = 0;
    int32_t hscroll = 0;
    int32_t vscroll = 0;
    bool paste = false;
    uint8_t powerMode = 0;
    std::string text;         // UTF-8 as received
    std::vector<uint8_t> raw; // every byte of the message
};

// A text longer than this can never fit the peer's 2^18-byte buffer; such a message is refused.
constexpr uint32_t kMaxControlText = (1u << 18) - 5;

enum class ParseStatus { Complete, Incomplete, Invalid };

struct ParseResult {
    ParseStatus status;
    size_t size; // bytes of the message when Complete
};

// Parses the message at the start of `data`.
ParseResult ParseControlMessage(const uint8_t *data, size_t size, ControlMessage &out);

// One JSON object describing the message for the test log (type name, fields, bytes in hex).
nlohmann::ordered_json DescribeControlMessage(const ControlMessage &msg);

// Device message carrying the phone's clipboard text.
std::vector<uint8_t> EncodeClipboardMessage(const std::string &text);

std::string ToHex(const uint8_t *data, size_t size);
// Decodes hex digits (whitespace allowed); false on any other character or an odd count.
bool FromHex(const std::string &hex, std::vector<uint8_t> &out);

} // namespace pivrel::simphone
