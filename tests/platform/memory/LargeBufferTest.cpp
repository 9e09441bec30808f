/*
 * Checks that AllocateLargeBuffer hands out memory that is zeroed and writable through its last
 * byte, and aligned to 2 MiB for sizes from 1 MiB up. FreeLargeBuffer must take it back given the
 * same size. Zero and impossibly large sizes yield null, and freeing null is accepted.
 */
#include "platform/memory/LargeBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pivrel {
namespace {

struct SizeCase {
    const char *name;
    std::size_t size;
    bool onHugePageBoundary;
};

class LargeBufferTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(LargeBufferTest, ComesZeroedWritableToItsLastByte)
{
    const SizeCase &c = GetParam();
    auto *bytes = static_cast<std::uint8_t *>(AllocateLargeBuffer(c.size));
    ASSERT_NE(bytes, nullptr);
    if (c.onHugePageBoundary) {
        // 2 << 20 is 2 MiB; the address must be a multiple of it.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % (std::uintptr_t{2} << 20), 0u);
    }
    // Reads one byte per 4096-byte step, then the last byte separately, since the step can jump
    // past it. For (7 << 20) + 13, the last stepped index is 7340032 but the last byte is 7340044.
    for (std::size_t i = 0; i < c.size; i += 4096)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_EQ(bytes[c.size - 1], 0);
    // Writing at both ends shows the whole range is writable, not only readable.
    bytes[0] = 1;
    bytes[c.size - 1] = 2;
    EXPECT_EQ(bytes[c.size - 1], 2);
    FreeLargeBuffer(bytes, c.size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeBufferTest,
                         ::testing::Values(SizeCase{"OneByte", 1, false},
                                           SizeCase{"JustUnderHalfAHugePage", (std::size_t{1} << 20) - 1, false},
                                           SizeCase{"HalfAHugePage", std::size_t{1} << 20, true},
                                           SizeCase{"SeveralHugePagesAndABit", (std::size_t{7} << 20) + 13, true}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(LargeBufferTest, NothingForZeroOrAnImpossibleSize)
{
    EXPECT_EQ(AllocateLargeBuffer(0), nullptr);
    // No allocation of SIZE_MAX - 100 bytes can succeed, so the call must report null.
    EXPECT_EQ(AllocateLargeBuffer(SIZE_MAX - 100), nullptr);
    FreeLargeBuffer(nullptr, 10);
}

} // namespace
} // namespace pivrel
