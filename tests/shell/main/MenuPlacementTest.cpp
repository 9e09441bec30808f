// The tray menu's place: kept inside the work area's right and bottom edges.
#include "shell/main/MenuPlacement.h"

#include <gtest/gtest.h>

namespace pivrel {
namespace {

struct PlacementCase {
    const char *name;
    QPointF mouse;
    QRect workArea;
    double scale;
    QRect expected;
};

TEST(MenuPlacementTest, MovesOnlyLeftAndUpToStayInsideTheWorkArea)
{
    const QSize panel(150, 200);
    const QRect first(0, 0, 1920, 1040);
    const QRect second(1920, 0, 1280, 984);
    // Lower right corner: 1915 + 150 passes 1920, so x becomes 1770, and 1035 + 200 passes 1040,
    // so y becomes 840. At scale 1.5 the panel counts as 225 x 300, which gives 1920 - 225 = 1695
    // and 1040 - 300 = 740. On the second display the right edge is 3200 and the bottom 984, which
    // gives 3050 and 784. A point of (100.4, 99.6) rounds to (100, 100).
    const PlacementCase cases[] = {
        {"room on both sides", {100, 100}, first, 1.0, {100, 100, 150, 200}},
        {"lower right corner touches both edges", {1915, 1035}, first, 1.0, {1770, 840, 150, 200}},
        {"right edge only", {1900, 300}, first, 1.0, {1770, 300, 150, 200}},
        {"bottom edge only", {300, 1000}, first, 1.0, {300, 840, 150, 200}},
        {"near the left and top edges: not moved", {0, 0}, first, 1.0, {0, 0, 150, 200}},
        {"second display to the right", {3190, 980}, second, 1.0, {3050, 784, 150, 200}},
        {"scale 1.5 counts the panel larger", {1800, 900}, first, 1.5, {1695, 740, 225, 300}},
        {"fractional mouse point rounds", {100.4, 99.6}, first, 1.0, {100, 100, 150, 200}},
    };
    for (const PlacementCase &c : cases)
        EXPECT_EQ(MenuPlacement(c.mouse, c.workArea, panel, c.scale), c.expected) << c.name;
}

} // namespace
} // namespace pivrel
