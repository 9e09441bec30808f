/*
 * Tests the framing of the phone's video stream. ParseDeviceInfo reads a name and a big-endian
 * width and height, and FrameSizeAllowed bounds that size. ParsePacketHeader checks a 12-byte
 * header made of an 8-byte time stamp and a 4-byte length. ReadVideoPacket pulls a header and its
 * payload through a ByteReader into an AVPacket. ScriptedStream plays the connection, handing out
 * bytes in small pieces, then an end or a failure, and PacketHolder owns each packet the tests
 * fill.
 */
#include "session/video/VideoStreamFormat.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pivrel {
namespace {

// Builds a packet header with the most significant byte first. For example, pts 77 and length 3
// give seven zero bytes, then 77, then 0, 0, 0, 3.
std::vector<std::uint8_t> Header(std::uint64_t pts, std::uint32_t length)
{
    std::vector<std::uint8_t> bytes;
    // Each shift brings the next-lower byte into the low 8 bits, and the cast keeps only those
    // bits.
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(pts >> shift));
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(length >> shift));
    return bytes;
}

// A connection that hands out its bytes in pieces of at most `piece`, then
// reports its end; counts the reads asked of it.
struct ScriptedStream {
    // All bytes the connection will ever deliver: headers and payloads laid end to end.
    std::vector<std::uint8_t> bytes;
    // Defaults to 1 MiB so that most tests get a whole request in one read; smaller values force
    // reassembly.
    std::size_t piece = 1 << 20;
    std::size_t position = 0;
    int reads = 0;
    // Counts reads made once `position` has reached the end, which return 0.
    int readsAfterEnd = 0;

    // The lambda captures `this`, so every reader made from one stream shares `position`, and the
    // stream must outlive each reader. Each call copies at most `size`, `piece` and the bytes
    // left, then advances `position`.
    ByteReader Reader()
    {
        return [this](std::uint8_t *data, std::size_t size) -> std::ptrdiff_t {
            ++reads;
            // At the end `bytes.size() - position` is 0, so count is 0 and the reader reports end
            // of stream.
            const std::size_t count = std::min({size, piece, bytes.size() - position});
            if (count == 0)
                ++readsAfterEnd;
            std::memcpy(data, bytes.data() + position, count);
            position += count;
            return static_cast<std::ptrdiff_t>(count);
        };
    }
};

// The destructor frees the packet even when an ASSERT returns early from a test.
struct PacketHolder {
    AVPacket *packet = av_packet_alloc();
    ~PacketHolder() { av_packet_free(&packet); }
};

// The name is "Pixel 7" followed by zero bytes. Bytes 64 and 65 give width 0x0438 = 1080, and
// bytes 66 and 67 give height 0x0924 = 2340.
TEST(DeviceInfo, NameEndsAtFirstZeroOrByte63AndSizeIsBigEndian)
{
    std::array<std::uint8_t, kDeviceInfoSize> bytes{};
    std::memcpy(bytes.data(), "Pixel 7", 7);
    bytes[64] = 0x04;
    bytes[65] = 0x38;
    bytes[66] = 0x09;
    bytes[67] = 0x24;
    std::optional<DeviceInfo> info = ParseDeviceInfo(bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Name, "Pixel 7");
    EXPECT_EQ(info->Width, 1080);
    EXPECT_EQ(info->Height, 2340);

    // With no zero in bytes 0 to 63, the name stops before byte 63 and is 63 characters long.
    std::fill(bytes.begin(), bytes.begin() + 64, 'x');
    info = ParseDeviceInfo(bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Name, std::string(63, 'x'));
}

struct InfoSizeCase {
    const char *name;
    int width;
    int height;
    bool accepted;
};

// Lets gtest print a case by its name rather than its raw bytes.
void PrintTo(const InfoSizeCase &c, std::ostream *os) { *os << c.name; }

class DeviceInfoSizeTest : public ::testing::TestWithParam<InfoSizeCase> {};

// A size no phone has is refused before anything is sized from it.
TEST_P(DeviceInfoSizeTest, AcceptsOnlySizesAPhoneCanHave)
{
    // The name bytes stay zero, so only the size decides whether the info is accepted.
    const InfoSizeCase &c = GetParam();
    std::array<std::uint8_t, kDeviceInfoSize> bytes{};
    bytes[64] = static_cast<std::uint8_t>(c.width >> 8);
    bytes[65] = static_cast<std::uint8_t>(c.width);
    bytes[66] = static_cast<std::uint8_t>(c.height >> 8);
    bytes[67] = static_cast<std::uint8_t>(c.height);
    const std::optional<DeviceInfo> info = ParseDeviceInfo(bytes);
    EXPECT_EQ(info.has_value(), c.accepted);
    // The parser and FrameSizeAllowed must agree on every case, so a size the parser accepts is
    // also one the stream may be sized from.
    EXPECT_EQ(FrameSizeAllowed(c.width, c.height), c.accepted);
    if (info) {
        EXPECT_EQ(info->Width, c.width);
        EXPECT_EQ(info->Height, c.height);
    }
}

// Both sides must lie in 1..kMaxFrameSide. 7680x4320 is accepted and 65535x65535 is refused, so
// kMaxFrameSide sits between those values.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceInfoSizeTest,
    ::testing::Values(InfoSizeCase{"Phone", 1080, 2340, true}, InfoSizeCase{"OnePixel", 1, 1, true},
                      InfoSizeCase{"LargestSide", kMaxFrameSide, kMaxFrameSide, true},
                      InfoSizeCase{"EightK", 7680, 4320, true}, InfoSizeCase{"LargestClaim", 65535, 65535, false},
                      InfoSizeCase{"OneSideTooWide", kMaxFrameSide + 1, 2340, false},
                      InfoSizeCase{"OneSideTooTall", 1080, kMaxFrameSide + 1, false},
                      InfoSizeCase{"ZeroWidth", 0, 2340, false}, InfoSizeCase{"ZeroHeight", 1080, 0, false}),
    [](const auto &p) { return std::string(p.param.name); });

struct HeaderCase {
    const char *name;
    std::uint64_t pts;
    std::uint32_t length;
    bool valid;
};

void PrintTo(const HeaderCase &c, std::ostream *os) { *os << c.name; }

class PacketHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(PacketHeaderTest, AcceptsOnlyWellFormedHeaders)
{
    const HeaderCase &c = GetParam();
    const std::vector<std::uint8_t> bytes = Header(c.pts, c.length);
    // The span has a fixed extent, so its count of 12 must equal kPacketHeaderSize, which is the
    // size Header produces.
    const auto header = ParsePacketHeader(std::span<const std::uint8_t, kPacketHeaderSize>(bytes.data(), 12));
    ASSERT_EQ(header.has_value(), c.valid);
    if (c.valid) {
        EXPECT_EQ(header->Pts, c.pts);
        EXPECT_EQ(header->Length, c.length);
    }
}

// A time stamp with bit 63 set is refused unless it is exactly kConfigPts. The length must lie in
// 1..kMaxPacketLength.
INSTANTIATE_TEST_SUITE_P(Table, PacketHeaderTest,
                         ::testing::Values(HeaderCase{"data", 123456, 1000, true},
                                           HeaderCase{"config", kConfigPts, 20, true},
                                           HeaderCase{"largestPts", 0x7FFFFFFFFFFFFFFFull, 1, true},
                                           HeaderCase{"bit63Set", 0x8000000000000000ull, 10, false},
                                           HeaderCase{"almostConfig", 0xFFFFFFFFFFFFFFFEull, 10, false},
                                           HeaderCase{"zeroLength", 5, 0, false},
                                           HeaderCase{"atBound", 5, kMaxPacketLength, true},
                                           HeaderCase{"pastBound", 5, kMaxPacketLength + 1, false},
                                           HeaderCase{"hugeLength", 5, 0xFFFFFFFFu, false}),
                         [](const auto &p) { return std::string(p.param.name); });

// A config packet of 5 bytes and a data packet of 3 bytes are delivered two bytes at a time. The
// config time stamp becomes AV_NOPTS_VALUE for both pts and dts.
TEST(ReadVideoPacket, FillsPayloadFromPiecesAndMapsConfigTimeStamp)
{
    ScriptedStream stream;
    stream.bytes = Header(kConfigPts, 5);
    for (std::uint8_t b : {1, 2, 3, 4, 5})
        stream.bytes.push_back(b);
    const std::vector<std::uint8_t> second = Header(77, 3);
    stream.bytes.insert(stream.bytes.end(), second.begin(), second.end());
    for (std::uint8_t b : {9, 8, 7})
        stream.bytes.push_back(b);
    // With pieces of 2, each 12-byte header takes six reads, and the 5-byte payload takes reads of
    // 2, 2 and 1.
    stream.piece = 2;

    PacketHolder first;
    ASSERT_TRUE(ReadVideoPacket(stream.Reader(), *first.packet));
    EXPECT_EQ(first.packet->pts, AV_NOPTS_VALUE);
    EXPECT_EQ(first.packet->dts, AV_NOPTS_VALUE);
    EXPECT_EQ(first.packet->flags, 0);
    ASSERT_EQ(first.packet->size, 5);
    EXPECT_EQ(std::vector<std::uint8_t>(first.packet->data, first.packet->data + 5),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));

    PacketHolder data;
    // This fresh reader resumes where the first one stopped, because both share the stream's
    // `position`.
    ASSERT_TRUE(ReadVideoPacket(stream.Reader(), *data.packet));
    EXPECT_EQ(data.packet->pts, 77);
    EXPECT_EQ(std::vector<std::uint8_t>(data.packet->data, data.packet->data + 3),
              (std::vector<std::uint8_t>{9, 8, 7}));

    PacketHolder end;
    // With no bytes left, the call fails and leaves the packet without data.
    EXPECT_FALSE(ReadVideoPacket(stream.Reader(), *end.packet));
    EXPECT_EQ(end.packet->data, nullptr);
}

// The header promises 100 payload bytes but only 40 follow. The read must fail and must leave
// neither data nor a buffer in the packet.
TEST(ReadVideoPacket, ConnectionClosingMidPayloadEndsAtOnceAndLeavesNothing)
{
    ScriptedStream stream;
    stream.bytes = Header(1, 100);
    stream.bytes.resize(stream.bytes.size() + 40, 0xAB);
    PacketHolder holder;
    EXPECT_FALSE(ReadVideoPacket(stream.Reader(), *holder.packet));
    EXPECT_EQ(holder.packet->data, nullptr);
    EXPECT_EQ(holder.packet->buf, nullptr);
    // The end of the connection is read once, never looped on.
    EXPECT_EQ(stream.readsAfterEnd, 1);
}

// The three headers have bit 63 set, a zero length, and a length far past the bound. `position`
// stays at the header size, which shows that no payload byte was taken.
TEST(ReadVideoPacket, BrokenHeaderEndsTheStreamBeforeAnyPayloadIsRead)
{
    for (const std::vector<std::uint8_t> &header :
         {Header(0x8000000000000000ull, 4), Header(3, 0), Header(3, 0xFFFFFFF0u)}) {
        ScriptedStream stream;
        stream.bytes = header;
        stream.bytes.resize(stream.bytes.size() + 4, 1);
        PacketHolder holder;
        EXPECT_FALSE(ReadVideoPacket(stream.Reader(), *holder.packet));
        EXPECT_EQ(holder.packet->data, nullptr);
        EXPECT_EQ(stream.position, kPacketHeaderSize);
    }
}

// When the whole header is asked for at once, the first two calls return 6 zero bytes each. In the
// second half, byte 5 is header byte 11, so the length is 50 and the pts is 0. The third call,
// made for the payload, returns -1.
TEST(ReadVideoPacket, ReadFailureInsideHeaderOrPayloadIsFalse)
{
    int calls = 0;
    const ByteReader failing = [&calls](std::uint8_t *data, std::size_t size) -> std::ptrdiff_t {
        if (++calls > 2)
            return -1;
        std::memset(data, 0, std::min<std::size_t>(size, 6));
        if (calls == 2)
            data[5] = 50; // length 50 in the second half of the header
        return static_cast<std::ptrdiff_t>(std::min<std::size_t>(size, 6));
    };
    PacketHolder holder;
    EXPECT_FALSE(ReadVideoPacket(failing, *holder.packet));
    EXPECT_EQ(holder.packet->data, nullptr);
}

} // namespace
} // namespace pivrel
