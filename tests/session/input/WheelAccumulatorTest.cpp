/*
 * Checks WheelAccumulator::Take, which turns wheel deltas into whole scroll steps at 120 per
 * notch, and Reset, which drops the fraction it holds.
 */
#include "session/input/WheelAccumulator.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

using namespace pivrel;

namespace {

struct WheelCase {
    const char *name;
    std::vector<std::int32_t> deltas;
    std::vector<std::int32_t> steps;
};

void PrintTo(const WheelCase &c, std::ostream *os) { *os << c.name; }

class WheelStepsTest : public ::testing::TestWithParam<WheelCase> {};

TEST_P(WheelStepsTest, GivesStepsPerEvent)
{
    const WheelCase &c = GetParam();
    WheelAccumulator wheel;
    std::vector<std::int32_t> steps;
    // One accumulator serves the whole case, so its held fraction carries from one delta to the
    // next.
    for (const std::int32_t delta : c.deltas)
        steps.push_back(wheel.Take(delta));
    EXPECT_EQ(steps, c.steps);
}

// Ties round to even: 60 is half a step and gives 0, while 180 gives 2. In FineScrollAddsUp the
// eighth 8 brings the total to 64, past half of 120, so that event gives the step and the seven
// after give none. In FineScrollBackAndForth, 40 + 40 = 80 gives a step, and −40 drops back to 40
// and takes it back.
const WheelCase kWheelCases[] = {
    // Whole notches and the half-notch tie from a fresh state.
    {"OneNotch", {120}, {1}},
    {"HalfNotchRoundsToEvenZero", {60}, {0}},
    {"NotchAndHalfRoundsToEvenTwo", {180}, {2}},
    {"TwoNotchesDown", {-240}, {-2}},
    {"NegativeHalfNotch", {-60}, {0}},
    // A run of whole notches is never disturbed.
    {"RunOfNotches", {120, 120, -120, 360}, {1, 1, -1, 3}},
    {"EdgeCaseSeriesInOneSession", {120, 60, 180, -240}, {1, 0, 2, -2}},
    // Touchpad fractions add up: fifteen eighths of a notch make one step.
    {"FineScrollAddsUp", {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"FineScrollBackAndForth", {40, 40, -40, -40, 40, 40}, {0, 1, -1, 0, 0, 1}},
};

INSTANTIATE_TEST_SUITE_P(Cases, WheelStepsTest, ::testing::ValuesIn(kWheelCases),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(WheelStepsReset, ForgetsTheFractionHeld)
{
    WheelAccumulator wheel;
    EXPECT_EQ(wheel.Take(50), 0);
    // Without Reset the second 50 would make 100, which is a step. After Reset the 50 starts
    // afresh and needs the 20 to reach 70.
    wheel.Reset();
    EXPECT_EQ(wheel.Take(50), 0);
    EXPECT_EQ(wheel.Take(20), 1);
}

} // namespace
