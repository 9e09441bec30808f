/*
 * Tests parsing of messages from the device, using clipboard messages of a zero type byte, a
 * 4-byte big-endian length and that many text bytes. DeviceMsgReader takes bytes written straight
 * into its FreeSpace. Commit then hands each completed message to a callback and reports whether
 * the stream broke. DeserializeDeviceMsg parses a single message from a byte span. Streams are
 * split at every offset, bad headers are fed, and text cleanup and the largest message are
 * checked.
 */
#include "session/protocol/DeviceMsg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace pivrel;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a clipboard message in wire form: type 0, the length as four big-endian bytes, then the
// text.
Bytes Clipboard(const std::string &text)
{
    const auto n = static_cast<std::uint32_t>(text.size());
    Bytes bytes = {0, static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                   static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    // Byte by byte: GCC 12 wrongly reports an out-of-bounds copy for insert() here at -O2.
    for (const char c : text)
        bytes.push_back(static_cast<std::uint8_t>(c));
    return bytes;
}

Bytes Concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Feeds a stream to a reader in the given pieces and records what it hands on.
struct Feed {
    std::vector<std::string> texts;
    bool broken = false;
    // For every message handed on, how many bytes of the stream had been fed.
    std::vector<std::size_t> fedAt;

    // Each piece is copied into the reader's free space and committed before the next; a failed
    // ASSERT here returns from Run only.
    void Run(const Bytes &stream, const std::vector<std::size_t> &pieces)
    {
        DeviceMsgReader reader;
        std::size_t fed = 0;
        for (std::size_t piece : pieces) {
            std::span<std::uint8_t> space = reader.FreeSpace();
            ASSERT_GE(space.size(), piece);
            std::memcpy(space.data(), stream.data() + fed, piece);
            fed += piece;
            const auto result = reader.Commit(piece, [&](Tdevice_msg msg) {
                EXPECT_EQ(msg.msgtype, DEVICE_MSG_TYPE_CLIPBOARD);
                texts.push_back(msg.text);
                // fed already includes this piece, so fedAt records the stream position at which
                // the message became complete.
                fedAt.push_back(fed);
            });
            if (result == DeviceMsgReader::ReadOutcome::Broken) {
                broken = true;
                return;
            }
        }
    }
};

TEST(DeviceMsg, OneMessageSplitAtEveryOffsetTakesEffectWithItsLastByte)
{
    const Bytes stream = Clipboard("abc");
    ASSERT_EQ(stream, (Bytes{0x00, 0x00, 0x00, 0x00, 0x03, 0x61, 0x62, 0x63}));
    // Each cut splits the header or the text, yet the message appears once, exactly when its last
    // byte is fed.
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        Feed feed;
        feed.Run(stream, {cut, stream.size() - cut});
        EXPECT_FALSE(feed.broken);
        ASSERT_EQ(feed.texts, std::vector<std::string>{"abc"}) << "cut at " << cut;
        EXPECT_EQ(feed.fedAt[0], stream.size());
    }
    Feed byteByByte;
    byteByByte.Run(stream, std::vector<std::size_t>(stream.size(), 1));
    EXPECT_EQ(byteByByte.texts, std::vector<std::string>{"abc"});
}

TEST(DeviceMsg, TwoMessagesTakeEffectInOrderHoweverTheyArrive)
{
    const Bytes first = Clipboard("first");
    const Bytes stream = Concat(Concat(first, Clipboard("")), Clipboard("third \xE2\x82\xAC"));
    // cut includes 0 and the full size, so a zero-byte commit is tried at each end.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        Feed feed;
        feed.Run(stream, {cut, stream.size() - cut});
        EXPECT_FALSE(feed.broken);
        EXPECT_EQ(feed.texts, (std::vector<std::string>{"first", "", "third \xE2\x82\xAC"})) << "cut at " << cut;
    }
}

TEST(DeviceMsg, BrokenStreamsEndWithoutHandingAnythingOn)
{
    struct Case {
        const char *name;
        Bytes stream;
    };
    Bytes huge = {0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    Bytes justTooLong = {0x00, 0x00, 0x03, 0xFF, 0xFC}; // 262140: 5 + n passes the buffer
    const Case cases[] = {
        {"type 1", {0x01, 0x00, 0x00, 0x00, 0x01, 0x61}},
        {"type 255", {0xFF, 0x00, 0x00, 0x00, 0x00}},
        {"length 0xFFFFFFFF", huge},
        {"length one past the buffer", justTooLong},
    };
    // Each bad header must be rejected as soon as it arrives, without waiting for the text its
    // length promises.
    for (const Case &c : cases) {
        Feed feed;
        feed.Run(c.stream, {c.stream.size()});
        EXPECT_TRUE(feed.broken) << c.name;
        EXPECT_TRUE(feed.texts.empty()) << c.name;
        Tdevice_msg msg;
        EXPECT_EQ(DeserializeDeviceMsg(c.stream, msg), -1) << c.name;
    }
}

TEST(DeviceMsg, AMessageBeforeABrokenOneStillTakesEffect)
{
    Feed feed;
    const Bytes stream = Concat(Clipboard("ok"), Bytes{0x01, 0, 0, 0, 0});
    feed.Run(stream, {stream.size()});
    // The good message is handed on before the broken one ends the stream in the same commit.
    EXPECT_TRUE(feed.broken);
    EXPECT_EQ(feed.texts, std::vector<std::string>{"ok"});
}

TEST(DeviceMsg, DeserializeReportsIncompleteZeroLengthAndSize)
{
    Tdevice_msg msg;
    const Bytes header = {0x00, 0x00, 0x00, 0x00};
    // 0 means more bytes are needed; a complete message returns the bytes it used, 5 for empty
    // text and 7 for "ab", and ignores what follows.
    EXPECT_EQ(DeserializeDeviceMsg({}, msg), 0);
    EXPECT_EQ(DeserializeDeviceMsg(header, msg), 0);
    msg.text = "stale";
    EXPECT_EQ(DeserializeDeviceMsg(Clipboard(""), msg), 5);
    EXPECT_EQ(msg.text, "");
    EXPECT_EQ(DeserializeDeviceMsg(Bytes{0x00, 0x00, 0x00, 0x00, 0x03, 0x61}, msg), 0);
    const Bytes twoMessages = Concat(Clipboard("ab"), Clipboard("c"));
    EXPECT_EQ(DeserializeDeviceMsg(twoMessages, msg), 7);
    EXPECT_EQ(msg.text, "ab");
}

TEST(DeviceMsg, TextIsCutAtNulAndIllFormedUtf8IsReplaced)
{
    Tdevice_msg msg;
    ASSERT_GT(DeserializeDeviceMsg(Clipboard(std::string("ab\0cd", 5)), msg), 0);
    EXPECT_EQ(msg.text, "ab");
    // The literal is split so \xFF is not read together with b as one hex escape; the lone 0xFF
    // becomes U+FFFD, EF BF BD.
    ASSERT_GT(DeserializeDeviceMsg(Clipboard("a\xFF"
                                             "b"),
                                   msg),
              0);
    EXPECT_EQ(msg.text, "a\xEF\xBF\xBD"
                        "b");
}

TEST(DeviceMsg, TheLargestMessageFitsAndLeavesNoFreeSpaceUntilTaken)
{
    const std::string text(kDeviceMsgTextMaxBytes, 'x');
    const Bytes stream = Clipboard(text);
    ASSERT_EQ(stream.size(), kDeviceMsgBufferSize);
    DeviceMsgReader reader;
    std::size_t fed = 0;
    std::size_t handed = 0;
    // Pieces of at most 100000 bytes force several commits for one message that fills the whole
    // buffer, so free space must stay open until the last byte.
    while (fed < stream.size()) {
        std::span<std::uint8_t> space = reader.FreeSpace();
        ASSERT_FALSE(space.empty());
        const std::size_t piece = std::min<std::size_t>(space.size(), 100000);
        std::memcpy(space.data(), stream.data() + fed, piece);
        fed += piece;
        ASSERT_EQ(reader.Commit(piece, [&](Tdevice_msg msg) { handed += msg.text.size(); }),
                  DeviceMsgReader::ReadOutcome::Ok);
    }
    EXPECT_EQ(handed, text.size());
    EXPECT_EQ(reader.Held(), 0u);
    EXPECT_EQ(reader.FreeSpace().size(), kDeviceMsgBufferSize);
}

} // namespace
