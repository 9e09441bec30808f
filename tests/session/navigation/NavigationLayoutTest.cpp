/*
 * Checks how LayoutNavigationBar chooses the bar's orientation and place for a given panel size
 * and device frame. One table runs panel and frame sizes through it with both flags on and bars 28
 * thick. Each row compares the chosen kind and the bar's top, left, length, button size and
 * filler. A second table holds inputs for which it only reports Unchanged or Hidden.
 */
#include "session/navigation/NavigationLayout.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace pivrel;

namespace {

using Kind = NavigationBarKind;

// pw and ph are the panel size; top through filler are the expected results, given to two
// decimals, which the 0.006 tolerance below absorbs.
struct LayoutCase {
    const char *name;
    double pw, ph;
    FrameDimensions frame;
    Kind kind;
    float top, left, length, buttonSize, filler;
};

// gtest calls this to print a parameter, so a failing row is reported by its name alone.
void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

class NavigationLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(NavigationLayoutTest, PlacesTheBarAgainstThePicture)
{
    const LayoutCase &c = GetParam();
    const NavigationLayout layout = LayoutNavigationBar({true, true, c.pw, c.ph, 28, 28, c.frame});
    // ASSERT ends the row at a wrong kind, so no geometry is compared against numbers meant for
    // the other orientation.
    ASSERT_EQ(layout.kind, c.kind);
    EXPECT_NEAR(layout.top, c.top, 0.006);
    EXPECT_NEAR(layout.left, c.left, 0.006);
    EXPECT_NEAR(layout.length, c.length, 0.006);
    EXPECT_NEAR(layout.buttonSize, c.buttonSize, 0.006);
    EXPECT_NEAR(layout.filler, c.filler, 0.006);
}

// PortraitLimitedByHeight: the picture gets 616 - 28 = 588 of height and 1080 / 2340 * 588 =
// 271.38 of width, which is the length. Button size is a quarter of it, 67.85. Left 296.23 is the
// centred picture's edge (796 - 271.38) / 2 = 262.31 plus half a button, so the three buttons sit
// centred under it. LandscapeInBetween: a 960-wide picture centred in 1000 ends at 980, too far
// for the bar. A filler of 960 - 1000 + 2 * 28 = 16 moves that edge to 972.
const LayoutCase kLayoutCases[] = {
    // Window-sized panel, bars 28 thick.
    {"PortraitLimitedByHeight", 796, 616, {1080, 2340}, Kind::Horizontal, 588, 296.23f, 271.38f, 67.85f, 28},
    {"LandscapeLimitedByWidth", 796, 616, {2340, 1080}, Kind::Vertical, 175.08f, 768, 354.46f, 88.62f, 28},
    // Roomy panels: picture centred in the whole panel, no filler.
    {"LandscapeRoomy", 1000, 400, {1280, 1000}, Kind::Vertical, 50, 756, 400, 100, 0},
    {"PortraitRoomy", 400, 1000, {1000, 1280}, Kind::Horizontal, 756, 50, 400, 100, 0},
    // In between: the filler moves the centred picture's edge to the bar.
    {"LandscapeInBetween", 1000, 400, {2400, 1000}, Kind::Vertical, 50, 972, 400, 100, 16},
    {"PortraitInBetween", 400, 1000, {1000, 2400}, Kind::Horizontal, 972, 50, 400, 100, 16},
    // A square frame takes the bar below.
    {"SquareTakesBarBelow", 500, 500, {1000, 1000}, Kind::Horizontal, 472, 73, 472, 118, 28},
    // Boundaries: (PW - VW) / PH = 2, (PW - 2 VW) / PH = 1.72.
    {"LandscapeAtWidthLimit", 228, 100, {200, 100}, Kind::Vertical, 12.5f, 200, 100, 25, 28},
    {"LandscapeAtRoomyLimit", 228, 100, {172, 100}, Kind::Vertical, 12.5f, 200, 100, 25, 0},
    // Boundaries: PW / (PH - HH) = 400 / 972, PW / (PH - 2 HH) = 400 / 944.
    {"PortraitAtHeightLimit", 400, 1000, {100, 243}, Kind::Horizontal, 972, 50, 400, 100, 28},
    {"PortraitAtRoomyLimit", 400, 1000, {50, 118}, Kind::Horizontal, 972, 50, 400, 100, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, NavigationLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto &p) { return std::string(p.param.name); });

struct EarlyExitCase {
    const char *name;
    NavigationInputs in;
    Kind kind;
};

void PrintTo(const EarlyExitCase &c, std::ostream *os) { *os << c.name; }

class NavigationLayoutEarlyExitTest : public ::testing::TestWithParam<EarlyExitCase> {};

TEST_P(NavigationLayoutEarlyExitTest, ChangesNothingOrHidesAll)
{
    EXPECT_EQ(LayoutNavigationBar(GetParam().in).kind, GetParam().kind);
}

// A first flag of false gives Unchanged even with the second off, and a panel only 56 high leaves
// no room for a picture above bar and filler.
const EarlyExitCase kEarlyExitCases[] = {
    {"NotConnectedWhateverTheSwitch", {false, false, 796, 616, 28, 28, {1080, 2340}}, Kind::Unchanged},
    {"SwitchedOffHidesAll", {true, false, 796, 616, 28, 28, {1080, 2340}}, Kind::Hidden},
    {"SwitchedOffHidesAllEvenWithoutArea", {true, false, 0, 0, 28, 28, {1080, 0}}, Kind::Hidden},
    {"PanelWithoutWidth", {true, true, 0, 616, 28, 28, {1080, 2340}}, Kind::Unchanged},
    {"PanelWithoutHeight", {true, true, 796, -5, 28, 28, {1080, 2340}}, Kind::Unchanged},
    {"FrameWithoutHeight", {true, true, 796, 616, 28, 28, {1080, 0}}, Kind::Unchanged},
    {"FrameWithoutWidth", {true, true, 796, 616, 28, 28, {0, 2340}}, Kind::Unchanged},
    {"PortraitPanelOnlyTwiceTheBar", {true, true, 796, 56, 28, 28, {1080, 2340}}, Kind::Unchanged},
};

INSTANTIATE_TEST_SUITE_P(Cases, NavigationLayoutEarlyExitTest, ::testing::ValuesIn(kEarlyExitCases),
                         [](const auto &p) { return std::string(p.param.name); });

} // namespace
