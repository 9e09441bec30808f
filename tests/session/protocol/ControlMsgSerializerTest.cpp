/*
 * Checks SerializeControlMsg byte for byte against the expected big-endian encoding of each
 * message type, plus one type past the known range that writes nothing. A second table checks that
 * long texts are cut to their byte limit on whole UTF-8 characters and never written past the
 * buffer. A last test covers how PressureToFixed16 scales, rounds and clamps touch pressure into
 * sixteen bits.
 */
#include "session/protocol/ControlMsgSerializer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace pivrel;

namespace {

// Splits on whitespace and reads each token as a hex byte, so an empty string gives no bytes.
std::vector<std::uint8_t> FromHex(const std::string &hex)
{
    std::vector<std::uint8_t> bytes;
    std::istringstream in(hex);
    std::string byte;
    while (in >> byte)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return bytes;
}

// Every touch and scroll case uses a 1080 x 2340 screen, which encodes as 04 38 09 24.
constexpr TMsgposition kFramePoint(std::int32_t x, std::int32_t y) { return {{1080, 2340}, {x, y}}; }

struct WireCase {
    const char *name;
    // A factory rather than a stored message, so each run builds a fresh message to hand to the
    // serializer.
    std::function<Tcontrol_msg()> make;
    const char *hex;
};

void PrintTo(const WireCase &c, std::ostream *os) { *os << c.name; }

class ControlMsgWire : public ::testing::TestWithParam<WireCase> {
protected:
    std::unique_ptr<ControlMsgBuffer> buffer = std::make_unique<ControlMsgBuffer>();
};

TEST_P(ControlMsgWire, EncodesTheExpectedBytes)
{
    const WireCase &c = GetParam();
    // 0xEE marks untouched bytes, so the check after n catches a write one past the message; for
    // the empty encoding, it catches any write at all.
    buffer->fill(0xEE);
    const std::vector<std::uint8_t> expected = FromHex(c.hex);
    const std::size_t n = SerializeControlMsg(c.make(), *buffer);
    ASSERT_EQ(n, expected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(buffer->begin(), buffer->begin() + n), expected);
    EXPECT_EQ((*buffer)[n], 0xEE) << "wrote past the message";
}

const WireCase kWireCases[] = {
    {"KeyHomeDown", [] { return Tcontrol_msg::InjectKeycode(AKEY_EVENT_ACTION_DOWN, AKEYCODE_HOME, 0); },
     "00 00 00 00 00 03 00 00 00 00 00 00 00 00"},
    {"KeyHomeUp", [] { return Tcontrol_msg::InjectKeycode(AKEY_EVENT_ACTION_UP, AKEYCODE_HOME, 0); },
     "00 01 00 00 00 03 00 00 00 00 00 00 00 00"},
    {"KeyCopyWithCtrlMeta",
     [] {
         // Key layout: type, action, 4-byte keycode, four zero bytes, then the meta state, here
         // both Ctrl flags ORed into 00 00 30 00.
         return Tcontrol_msg::InjectKeycode(AKEY_EVENT_ACTION_DOWN, AKEYCODE_COPY, AMETA_CTRL_ON | AMETA_CTRL_LEFT_ON);
     },
     "00 00 00 00 01 16 00 00 00 00 00 00 30 00"},
    {"KeyPowerDown", [] { return Tcontrol_msg::InjectKeycode(AKEY_EVENT_ACTION_DOWN, AKEYCODE_POWER, 0); },
     "00 00 00 00 00 1A 00 00 00 00 00 00 00 00"},
    {"TextEAcute", [] { return Tcontrol_msg::InjectText("\xC3\xA9"); }, "01 00 00 00 02 C3 A9"},
    {"TextEmpty", [] { return Tcontrol_msg::InjectText(""); }, "01 00 00 00 00"},
    {"TextEndsAtNul", [] { return Tcontrol_msg::InjectText(std::string("ab\0cd", 5)); }, "01 00 00 00 02 61 62"},
    {"MousePress",
     [] {
         // Touch layout: type 02, action, 8-byte pointer id (all FF for the mouse), 32-bit x and
         // y, 16-bit screen width and height, pressure FF FF for 1.0, then the 32-bit button mask.
         return Tcontrol_msg::InjectTouchEvent(AMOTION_EVENT_ACTION_DOWN, MOUSE_POINTER_ID, kFramePoint(100, 200), 1.0f,
                                               AMOTION_EVENT_BUTTON_PRIMARY);
     },
     "02 00 FF FF FF FF FF FF FF FF 00 00 00 64 00 00 00 C8 04 38 09 24 FF FF 00 00 00 01"},
    {"FingerMoveNegativePoint",
     [] {
         // x of -1 goes out as FF FF FF FF and y 2341, past the screen, as 09 25, so points are
         // written as given; pressure 0.5 becomes 80 00.
         return Tcontrol_msg::InjectTouchEvent(AMOTION_EVENT_ACTION_MOVE, 7, kFramePoint(-1, 2341), 0.5f,
                                               AMOTION_EVENT_BUTTON_NONE);
     },
     "02 02 00 00 00 00 00 00 00 07 FF FF FF FF 00 00 09 25 04 38 09 24 80 00 00 00 00 00"},
    {"WheelOneNotchUp", [] { return Tcontrol_msg::InjectScrollEvent(kFramePoint(10, 20), 0, 1); },
     "03 00 00 00 0A 00 00 00 14 04 38 09 24 00 00 00 00 00 00 00 01"},
    {"WheelTwoNotchesDown", [] { return Tcontrol_msg::InjectScrollEvent(kFramePoint(10, 20), 0, -2); },
     "03 00 00 00 0A 00 00 00 14 04 38 09 24 00 00 00 00 FF FF FF FE"},
    {"BackOrScreenOn", [] { return Tcontrol_msg::OfType(CONTROL_MSG_TYPE_BACK_OR_SCREEN_ON); }, "04"},
    {"ExpandPanel", [] { return Tcontrol_msg::OfType(CONTROL_MSG_TYPE_EXPAND_NOTIFICATION_PANEL); }, "05"},
    {"CollapsePanel", [] { return Tcontrol_msg::OfType(CONTROL_MSG_TYPE_COLLAPSE_NOTIFICATION_PANEL); }, "06"},
    {"GetClipboard", [] { return Tcontrol_msg::OfType(CONTROL_MSG_TYPE_GET_CLIPBOARD); }, "07"},
    {"SetClipboardEmptyPaste", [] { return Tcontrol_msg::SetClipboard("", true); }, "08 01 00 00 00 00"},
    {"SetClipboardNoPaste", [] { return Tcontrol_msg::SetClipboard("abc", false); }, "08 00 00 00 00 03 61 62 63"},
    {"ScreenOff", [] { return Tcontrol_msg::SetScreenPowerMode(SCREEN_POWER_MODE_OFF); }, "09 00"},
    {"ScreenOn", [] { return Tcontrol_msg::SetScreenPowerMode(SCREEN_POWER_MODE_NORMAL); }, "09 02"},
    {"Rotate", [] { return Tcontrol_msg::OfType(CONTROL_MSG_TYPE_ROTATE_DEVICE); }, "0A"},
    {"TypeAboveRotateWritesNothing", [] { return Tcontrol_msg::OfType(static_cast<Tcontrol_msg_type>(11)); }, ""},
};

INSTANTIATE_TEST_SUITE_P(EveryType, ControlMsgWire, ::testing::ValuesIn(kWireCases),
                         [](const auto &p) { return std::string(p.param.name); });

// Long texts: at the limit, past it, and past it in the middle of a character.
struct LongTextCase {
    const char *name;
    // Chooses SetClipboard, whose header carries an extra paste byte, over InjectText.
    bool clipboard;
    std::size_t textBytes; // of ASCII 'x', then a 2-byte character when splitTail is set
    bool splitTail;
    std::size_t expectedTextBytes;
};

void PrintTo(const LongTextCase &c, std::ostream *os) { *os << c.name; }

class ControlMsgLongText : public ::testing::TestWithParam<LongTextCase> {};

TEST_P(ControlMsgLongText, NeverWritesPastTheBufferAndCutsWholeCharacters)
{
    const LongTextCase &c = GetParam();
    std::string text(c.textBytes, 'x');
    if (c.splitTail)
        text += "\xC3\xA9";
    Tcontrol_msg msg = c.clipboard ? Tcontrol_msg::SetClipboard(text, true) : Tcontrol_msg::InjectText(text);
    // Type byte and 4-byte length, plus the paste flag for clipboard messages.
    const std::size_t header = c.clipboard ? 6 : 5;

    // Guard bytes behind the buffer catch a write past it.
    struct Guarded {
        // Members are laid out in declaration order, so the guard lies after the buffer and a
        // write past it shows up there.
        ControlMsgBuffer buffer;
        std::array<std::uint8_t, 64> guard;
    };
    auto guarded = std::make_unique<Guarded>();
    guarded->guard.fill(0xA5);

    const std::size_t n = SerializeControlMsg(std::move(msg), guarded->buffer);
    EXPECT_EQ(n, header + c.expectedTextBytes);
    EXPECT_LE(n, kControlMsgBufferSize);
    // The 32-bit big-endian length is the header's last four bytes.
    const std::uint8_t *len = guarded->buffer.data() + header - 4;
    EXPECT_EQ((std::uint32_t(len[0]) << 24) | (len[1] << 16) | (len[2] << 8) | len[3], c.expectedTextBytes);
    for (std::uint8_t g : guarded->guard)
        ASSERT_EQ(g, 0xA5);
}

// After kInjectTextMaxBytes - 1 bytes of x, the 2-byte character would straddle the limit, so it
// is dropped whole and the length stays max - 1. After max - 2 bytes it ends exactly at the limit
// and is kept.
const LongTextCase kLongTextCases[] = {
    {"InjectTextAtLimit", false, kInjectTextMaxBytes, false, kInjectTextMaxBytes},
    {"InjectTextOneByteOver", false, kInjectTextMaxBytes + 1, false, kInjectTextMaxBytes},
    {"InjectTextFarOver", false, 2 * kControlMsgBufferSize, false, kInjectTextMaxBytes},
    {"InjectTextCharacterAcrossLimit", false, kInjectTextMaxBytes - 1, true, kInjectTextMaxBytes - 1},
    {"InjectTextCharacterEndingAtLimit", false, kInjectTextMaxBytes - 2, true, kInjectTextMaxBytes},
    {"ClipboardAtLimit", true, kSetClipboardTextMaxBytes, false, kSetClipboardTextMaxBytes},
    {"ClipboardOneByteOver", true, kSetClipboardTextMaxBytes + 1, false, kSetClipboardTextMaxBytes},
    {"ClipboardCharacterAcrossLimit", true, kSetClipboardTextMaxBytes - 1, true, kSetClipboardTextMaxBytes - 1},
};

INSTANTIATE_TEST_SUITE_P(Limits, ControlMsgLongText, ::testing::ValuesIn(kLongTextCases),
                         [](const auto &p) { return std::string(p.param.name); });

// Pressure is scaled by 65535, so 0.5 gives 32767.5, which ties to the even 32768. Values below 0
// or above 1, and the infinities, clamp to 0 or 0xFFFF. NaN gives 0, 1 / 65535 reaches 1, and the
// smallest denormal rounds to 0.
TEST(PressureToFixed16, BoundariesRoundHalfToEvenAndClamp)
{
    struct Case {
        float pressure;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {0.0f, 0},
        {1.0f, 0xFFFF},
        {0.5f, 32768}, // 32767.5 ties to even
        {-0.0f, 0},
        {-0.25f, 0},
        {1.5f, 0xFFFF},
        {1.0e30f, 0xFFFF},
        {-1.0e30f, 0},
        {std::numeric_limits<float>::infinity(), 0xFFFF},
        {-std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1.0f / 65535.0f, 1},
        {std::numeric_limits<float>::denorm_min(), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PressureToFixed16(c.pressure), c.expected) << "pressure " << c.pressure;
}

} // namespace
