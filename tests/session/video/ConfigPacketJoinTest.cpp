/*
 * Tests PushJoinedPacket, which holds packets pushed without a time stamp in a pending packet and
 * puts them in front of the next data packet before handing that to a parse callback. The fixture
 * keeps packet, pending and hasPending across pushes, as the decode loop does, records what the
 * callback is given and returns parseResult from it. The cases cover joining, releasing pending
 * after a failed parse, and a bound on pending's size.
 */
#include "session/video/ConfigPacketJoin.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace pivrel {
namespace {

struct Parsed {
    std::string bytes;
    std::int64_t pts;
    int flags;
};

class ConfigPacketJoinTest : public ::testing::Test {
protected:
    ~ConfigPacketJoinTest() override
    {
        av_packet_free(&pending);
        av_packet_free(&packet);
    }

    // Pushes one packet the way the decode loop does: read, push, release.
    bool Push(const std::string &bytes, std::int64_t pts, int flags = 0)
    {
        EXPECT_EQ(av_new_packet(packet, static_cast<int>(bytes.size())), 0);
        std::memcpy(packet->data, bytes.data(), bytes.size());
        packet->pts = pts;
        packet->flags = flags;
        // The callback copies the bytes out, since the packet is unreferenced once the push
        // returns.
        const bool ok = PushJoinedPacket(*packet, *pending, hasPending, [this](AVPacket &p) {
            parsed.push_back(
                {std::string(reinterpret_cast<char *>(p.data), static_cast<std::size_t>(p.size)), p.pts, p.flags});
            return parseResult;
        });
        // Unreferencing here lets the next av_new_packet start on an empty packet instead of
        // leaking this buffer.
        av_packet_unref(packet);
        return ok;
    }

    AVPacket *packet = av_packet_alloc();
    AVPacket *pending = av_packet_alloc();
    // True while configuration bytes wait in pending.
    bool hasPending = false;
    bool parseResult = true;
    std::vector<Parsed> parsed;
};

TEST_F(ConfigPacketJoinTest, ConfigurationGoesInFrontOfTheNextDataPacketWithItsTimeStamp)
{
    EXPECT_TRUE(Push("SPS", AV_NOPTS_VALUE));
    EXPECT_TRUE(Push("PPS", AV_NOPTS_VALUE));
    EXPECT_TRUE(parsed.empty());
    EXPECT_TRUE(hasPending);

    // The joined packet carries the data packet's time stamp and key flag, not those of the
    // configuration.
    EXPECT_TRUE(Push("IDR", 4000, AV_PKT_FLAG_KEY));
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].bytes, "SPSPPSIDR");
    EXPECT_EQ(parsed[0].pts, 4000);
    EXPECT_EQ(parsed[0].flags, AV_PKT_FLAG_KEY);
    EXPECT_FALSE(hasPending);
    EXPECT_EQ(pending->data, nullptr);

    EXPECT_TRUE(Push("P", 5000));
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[1].bytes, "P");
    EXPECT_EQ(parsed[1].pts, 5000);
}

TEST_F(ConfigPacketJoinTest, PendingIsReleasedEvenWhenDecodingFails)
{
    EXPECT_TRUE(Push("SPS", AV_NOPTS_VALUE));
    parseResult = false;
    EXPECT_FALSE(Push("broken", 1));
    EXPECT_FALSE(hasPending);
    EXPECT_EQ(pending->data, nullptr);
}

TEST_F(ConfigPacketJoinTest, EndlessConfigurationCannotGrowPastTheBound)
{
    // Large pieces: each one joined copies all that is held, so 1 MiB pieces cost half
    // a gigabyte of copies, over a minute under AddressSanitizer on a busy machine.
    const std::string large(8 << 20, 'c');
    bool ok = true;
    int pushed = 0;
    // With 8 MiB pieces the 32 MiB bound holds at most four, so the loop should stop early; 64
    // pushes (512 MiB) is only the cap in case it never refuses.
    while (ok && pushed < 64) {
        ok = Push(large, AV_NOPTS_VALUE);
        ++pushed;
    }
    EXPECT_FALSE(ok);
    EXPECT_LE(pending->size, 32 << 20);
    EXPECT_TRUE(parsed.empty());
}

} // namespace
} // namespace pivrel
