// The floating icon follows a left-button drag; a click alone leaves it in place.
#include "shell/main/FloatIconMouse.h"
#include "shell/ui/FloatForm.h"
#include "shell/ui/PictureBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace pivrel {
namespace {

// Sends a mouse event with the buttons held, at a screen point.
void SendMouse(QWidget *image, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(image->mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
    QApplication::sendEvent(image, &event);
}

TEST(FloatIconMouseTest, LeftDragMovesTheWindowAndOtherButtonsDoNot)
{
    TFloatForm floatForm;
    FloatIconMouse mouse(floatForm.FloatImage);
    int right = 0;
    int doubles = 0;
    mouse.OnRightButton = [&] { ++right; };
    mouse.OnDoubleClick = [&] { ++doubles; };
    floatForm.move(200, 200);
    floatForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&floatForm));
    QWidget *image = floatForm.FloatImage;
    const QPoint start = image->mapToGlobal(QPoint(10, 10));

    // A move below the drag distance is still a click.
    SendMouse(image, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    SendMouse(image, QEvent::MouseMove, start + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(floatForm.pos(), QPoint(200, 200));
    // Past it, the window follows the mouse, also in small steps.
    const int far = QApplication::startDragDistance() + 30;
    SendMouse(image, QEvent::MouseMove, start + QPoint(far, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(floatForm.pos(), QPoint(200 + far, 220));
    SendMouse(image, QEvent::MouseMove, start + QPoint(far + 1, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(floatForm.pos(), QPoint(200 + far + 1, 220));
    SendMouse(image, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);

    // Without the left button held nothing moves; the right button asks for the menu.
    const QPoint rest = floatForm.pos();
    SendMouse(image, QEvent::MouseMove, start + QPoint(80, 80), Qt::NoButton, Qt::NoButton);
    SendMouse(image, QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
    SendMouse(image, QEvent::MouseMove, start + QPoint(80, 80), Qt::NoButton, Qt::RightButton);
    SendMouse(image, QEvent::MouseButtonRelease, start, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(floatForm.pos(), rest);
    EXPECT_EQ(right, 1);

    SendMouse(image, QEvent::MouseButtonDblClick, start, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(doubles, 0);
    SendMouse(image, QEvent::MouseButtonDblClick, start, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(doubles, 1);
}

} // namespace
} // namespace pivrel
