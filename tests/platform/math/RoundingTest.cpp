/*
 * Checks NearestEven and RoundHalfEven against a table of ties, near-ties, values past the int32
 * range and infinities. Each case is repeated under all four FPU rounding modes, so neither result
 * may depend on the mode the process happens to be in. NearestEven returns a double that keeps
 * out-of-range and infinite inputs as they are, while RoundHalfEven returns an int32 clamped to
 * kMin or kMax. NaN is checked on its own.
 */
#include "platform/math/Rounding.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <limits>
#include <string>

using namespace pivrel;

namespace {

// One row: the input, the double NearestEven must return, and the int32 RoundHalfEven must return.
// The name becomes the test's suffix.
struct RoundCase {
    const char *name;
    double value;
    double nearest;
    std::int32_t whole;
};

const double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Ties go to the even neighbour, so 2.5 gives 2 and -1.5 gives -2. Values beyond int32 keep their
// double result and clamp only the integer one: 3e9 stays 3e9 but gives kMax.
const RoundCase kCases[] = {
    {"HalfToEvenBelow", 0.5, 0.0, 0},
    {"HalfToEvenAbove", 1.5, 2.0, 2},
    {"HalfToEvenAt2", 2.5, 2.0, 2},
    {"NegativeHalfToEven", -2.5, -2.0, -2},
    {"NegativeHalfUp", -1.5, -2.0, -2},
    {"BelowHalf", 2.4999, 2.0, 2},
    {"AboveHalf", 2.5001, 3.0, 3},
    {"NegativeBelowHalf", -0.4, 0.0, 0},
    {"Whole", 7.0, 7.0, 7},
    {"LargeOddWhole", 4503599627370497.0, 4503599627370497.0, kMax},
    {"ClampsHigh", 3e9, 3e9, kMax},
    {"ClampsLow", -3e9, -3e9, kMin},
    {"PositiveInfinity", kInf, kInf, kMax},
    {"NegativeInfinity", -kInf, -kInf, kMin},
};

class RoundingTest : public testing::TestWithParam<RoundCase> {};

// The FPU's rounding mode is process state others may change; the result must not follow it.
TEST_P(RoundingTest, TiesGoToEvenInEveryRoundingMode)
{
    const RoundCase &c = GetParam();
    const int saved = std::fegetround();
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::fesetround(mode);
        const double nearest = NearestEven(c.value);
        const std::int32_t whole = RoundHalfEven(c.value);
        // The saved mode is restored right after the two calls, before the checks, so gtest's own
        // reporting and later cases run in the original mode.
        std::fesetround(saved);
        EXPECT_EQ(nearest, c.nearest) << "rounding mode " << mode;
        EXPECT_EQ(whole, c.whole) << "rounding mode " << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, RoundingTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RoundCase> &param) { return std::string(param.param.name); });

TEST(Rounding, NotANumberPassesThroughOrGivesZero)
{
    EXPECT_TRUE(std::isnan(NearestEven(std::numeric_limits<double>::quiet_NaN())));
    // NaN has no integer value, and RoundHalfEven gives 0 for it rather than either bound.
    EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::quiet_NaN()), 0);
}

} // namespace
