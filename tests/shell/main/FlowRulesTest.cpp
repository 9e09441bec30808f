// The numbers and texts the connection flow decides on.
#include "shell/main/FlowRules.h"

#include <gtest/gtest.h>

#include <string>

namespace pivrel {
namespace {

TEST(FlowRules, QualityFollowsTheTrackBar)
{
    struct Case {
        double bar;
        std::int32_t quality;
    };
    // The bars step by 1 from 0 to 8; halves go to the even neighbour.
    const Case cases[] = {{0, 2},  {1, 4},  {2, 8},   {3, 12},  {4, 16},  {5, 20},   {6, 24},
                          {7, 28}, {8, 32}, {0.5, 2}, {1.5, 8}, {2.5, 8}, {0.49, 2}, {-1, 2}};
    for (const Case &c : cases)
        EXPECT_EQ(SessionQuality(c.bar), c.quality) << "bar " << c.bar;
}

TEST(FlowRules, TrimmedWidthAddsTheCollapsedPaneAndRoundsHalfToEven)
{
    struct Case {
        float width;
        int client;
    };
    const Case cases[] = {{271.38f, 311}, {272.5f, 312}, {273.5f, 314}, {0.f, 40}, {-100.f, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(TrimmedClientWidth(c.width, 40), c.client) << "width " << c.width;
}

TEST(FlowRules, OppoIsTheWholeManufacturerNameInAnyCase)
{
    struct Case {
        std::string output;
        bool oppo;
    };
    const Case cases[] = {
        {"OPPO\n", true},      {"oppo", true},       {" \tOppo\r\n", true}, {"oppox\n", false},
        {"oppo phone", false}, {"samsung\n", false}, {"", false},           {"\n\n", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsOppoManufacturer(c.output), c.oppo) << "output \"" << c.output << "\"";
}

} // namespace
} // namespace pivrel
