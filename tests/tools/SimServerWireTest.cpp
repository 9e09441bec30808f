// The simulated server's own reading of control messages and writing of its video and device
// bytes, checked against byte sequences a client sends and expects.

#include "tools/simphone/ControlWire.h"
#include "tools/simphone/VideoWire.h"

#include <gtest/gtest.h>

using namespace pivrel::simphone;

namespace {

// Accepts hex with spaces. A bad string is reported through EXPECT and the partial result is
// returned, so the test carries on.
std::vector<uint8_t> Hex(const std::string &text)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(FromHex(text, out)) << text;
    return out;
}

struct ControlCase {
    const char *name;
    const char *bytes;
    const char *expectedJson; // fields the description must hold
};

class ControlMessageTest : public ::testing::TestWithParam<ControlCase> {};

// Only the fields a case lists are compared, but the hex field must always equal the whole input
// in lowercase.
TEST_P(ControlMessageTest, ParsesWholeAndRefusesEveryShorterPrefix)
{
    const auto bytes = Hex(GetParam().bytes);
    ControlMessage msg;
    const ParseResult r = ParseControlMessage(bytes.data(), bytes.size(), msg);
    ASSERT_EQ(r.status, ParseStatus::Complete);
    EXPECT_EQ(r.size, bytes.size());
    const auto described = DescribeControlMessage(msg);
    const auto expected = nlohmann::ordered_json::parse(GetParam().expectedJson);
    for (const auto &[key, value] : expected.items())
        EXPECT_EQ(described.at(key), value) << key;
    EXPECT_EQ(described.at("hex"), ToHex(bytes.data(), bytes.size()));

    // Every prefix, from zero bytes up to one byte short, must ask for more bytes rather than be
    // refused or misread.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_EQ(ParseControlMessage(bytes.data(), cut, msg).status, ParseStatus::Incomplete) << cut;

    // Followed by another message, only the first is taken.
    auto two = bytes;
    // 0x0A is the one-byte rotate message, and the size consumed stays that of the first message.
    two.push_back(0x0A);
    EXPECT_EQ(ParseControlMessage(two.data(), two.size(), msg).size, bytes.size());
}

// Multi-byte fields are big-endian. In MousePress, 0x64 is x 100, 0xC8 is y 200, 0x438 is width
// 1080 and 0x924 is height 2340. The all-ones pointer id reads as 2^64-1, and in
// NegativeTouchPoint the x of FFFFFFFF reads as -1. FromHex skips the spaces inside these strings.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, ControlMessageTest,
    ::testing::Values(
        ControlCase{"HomeDown", "0000000000030000000000000000",
                    R"({"msg":"inject_keycode","action":0,"keycode":3,"repeat":0,"metastate":0})"},
        ControlCase{"KeyUpWithMeta", "0001000000180000000200001001",
                    R"({"msg":"inject_keycode","action":1,"keycode":24,"repeat":2,"metastate":4097})"},
        ControlCase{"TextEAcute", "0100000002C3A9", R"({"msg":"inject_text","text":"\u00e9"})"},
        ControlCase{"MousePress", "0200FFFFFFFFFFFFFFFF00000064000000C804380924FFFF00000001",
                    R"({"msg":"inject_touch","action":0,"pointer_id":18446744073709551615,"x":100,"y":200,
                        "width":1080,"height":2340,"pressure":65535,"buttons":1})"},
        ControlCase{"NegativeTouchPoint", "02020000000000000007FFFFFFFF0000000A043809248000 00000000",
                    R"({"msg":"inject_touch","action":2,"pointer_id":7,"x":-1,"y":10,"pressure":32768,"buttons":0})"},
        ControlCase{"WheelUp", "030000000A0000001404380924000000000000000 1",
                    R"({"msg":"inject_scroll","x":10,"y":20,"width":1080,"height":2340,"hscroll":0,"vscroll":1})"},
        ControlCase{"BackOrScreenOn", "04", R"({"msg":"back_or_screen_on"})"},
        ControlCase{"Expand", "05", R"({"msg":"expand_notification_panel"})"},
        ControlCase{"Collapse", "06", R"({"msg":"collapse_notification_panel"})"},
        ControlCase{"GetClipboard", "07", R"({"msg":"get_clipboard"})"},
        ControlCase{"SetClipboardEmpty", "080100000000", R"({"msg":"set_clipboard","paste":true,"text":""})"},
        ControlCase{"SetClipboardNoPaste", "08000000000361 6263",
                    R"({"msg":"set_clipboard","paste":false,"text":"abc"})"},
        ControlCase{"ScreenOff", "0900", R"({"msg":"set_screen_power_mode","mode":0})"},
        ControlCase{"ScreenOn", "0902", R"({"msg":"set_screen_power_mode","mode":2})"},
        ControlCase{"Rotate", "0A", R"({"msg":"rotate_device"})"}),
    [](const auto &p) { return std::string(p.param.name); });

// A text length is refused once the whole message would pass 2^18 bytes. inject_text has 5 header
// bytes (type and 4-byte length), so 0x3FFFB = 2^18 - 5 text bytes fit and 2^18 - 4 do not.
// set_clipboard adds a paste byte, so its limit is one lower. A length that fits, with its text
// absent, is Incomplete, and so is empty input.
TEST(ControlMessageRefusal, UnknownTypesAndTextsThatCannotFitAreInvalid)
{
    const struct {
        const char *bytes;
        ParseStatus status;
    } cases[] = {
        {"0B", ParseStatus::Invalid},
        {"FF", ParseStatus::Invalid},
        {"01FFFFFFFF", ParseStatus::Invalid},    // text longer than any buffer
        {"010003FFFC", ParseStatus::Invalid},    // 2^18 - 4: one byte too many
        {"010003FFFB", ParseStatus::Incomplete}, // 2^18 - 5: fits, waits for its bytes
        {"08010003FFFB", ParseStatus::Invalid},  // clipboard: 2^18 - 5 is one too many
        {"08010003FFFA", ParseStatus::Incomplete},
        {"", ParseStatus::Incomplete},
    };
    for (const auto &c : cases) {
        const auto bytes = Hex(c.bytes);
        ControlMessage msg;
        EXPECT_EQ(ParseControlMessage(bytes.data(), bytes.size(), msg).status, c.status) << c.bytes;
    }
}

TEST(VideoWire, DeviceInfoKeepsAtMost63NameBytesAndBigEndianSize)
{
    // The name takes 64 bytes: 70 'A's are cut to 63 and byte 63 is NUL. Width and height follow
    // at bytes 64 to 67 as big-endian 16-bit values, 0x0438 = 1080 and 0x0924 = 2340.
    const auto info = EncodeDeviceInfo(std::string(70, 'A'), 1080, 2340);
    ASSERT_EQ(info.size(), kDeviceInfoSize);
    EXPECT_EQ(std::string(info.begin(), info.begin() + 63), std::string(63, 'A'));
    EXPECT_EQ(info[63], 0);
    EXPECT_EQ(ToHex(info.data() + 64, 4), "04380924");

    const auto shortName = EncodeDeviceInfo("Pixel", 8, 16);
    // A short name is NUL-terminated, so it reads back as a C string.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(shortName.data())), "Pixel");
    EXPECT_EQ(ToHex(shortName.data() + 64, 4), "00080010");
}

TEST(VideoWire, PacketHeadersAndClipboardMessage)
{
    // A header is 8 bytes of pts followed by 4 bytes of length, both big-endian. kConfigPts
    // encodes as all ones, and the length 34 is 0x22.
    auto h = EncodePacketHeader(kConfigPts, 34);
    EXPECT_EQ(ToHex(h.data(), h.size()), "ffffffffffffffff00000022");
    h = EncodePacketHeader(0x0102030405060708, 0x0A0B0C0D);
    EXPECT_EQ(ToHex(h.data(), h.size()), "01020304050607080a0b0c0d");
    // A clipboard message is type 0, a 4-byte big-endian length, then the text bytes.
    const auto m = EncodeClipboardMessage("abc");
    EXPECT_EQ(ToHex(m.data(), m.size()), "0000000003616263");
}

TEST(HexText, RoundTripAndRefusal)
{
    std::vector<uint8_t> out;
    // FromHex skips whitespace and accepts either case. It refuses a non-hex digit and an odd
    // number of digits.
    EXPECT_TRUE(FromHex("0a FF\n10", out));
    EXPECT_EQ(out, (std::vector<uint8_t>{0x0A, 0xFF, 0x10}));
    EXPECT_FALSE(FromHex("0g", out));
    EXPECT_FALSE(FromHex("abc", out));
}

} // namespace
