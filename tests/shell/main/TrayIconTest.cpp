// The tray icon's record and how its mouse reaches the main window.
#include "shell/main/TrayIcon.h"
#include "shell/hook/WinMessage.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace pivrel {
namespace {

TEST(TrayIconTest, RecordCarriesTheCallbackMessageIconAndTip)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    // A filled 16 by 16 picture gives a non-null icon, which the record must keep.
    const TrayIconData data = MakeTrayIconData(QIcon(picture));
    EXPECT_EQ(data.Id, 1u);
    EXPECT_EQ(data.CallbackMessage, WM_TRAY_CALLBACK);
    EXPECT_FALSE(data.Icon.isNull());
    EXPECT_EQ(data.Tip, QStringLiteral("Pivrel"));
}

TEST(TrayIconTest, ActivationsReachTheWindowAsTrayCallbacks)
{
    // Records the tray callbacks the window's own event handling sees.
    class Window : public QWidget {
    public:
        std::vector<std::intptr_t> mouse;
        // Every window message is taken here and not passed on, but only tray callbacks are
        // recorded, by their LParam.
        bool event(QEvent *e) override
        {
            if (e->type() == WinMessageEvent::EventType()) {
                const TMessage &m = static_cast<WinMessageEvent *>(e)->Message();
                if (m.Msg == WM_TRAY_CALLBACK)
                    mouse.push_back(m.LParam);
                return true;
            }
            return QWidget::event(e);
        }
    } window;
    TrayIcon tray(&window);
    // Activating before Add must send nothing to the window.
    tray.Activate(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window.mouse.empty()) << "no callback before the icon is added";

    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    tray.Add(MakeTrayIconData(QIcon(picture)));
    EXPECT_TRUE(tray.IsAdded());
    // The reasons map in order to left up, left double click, right up and middle up. Unknown
    // still sends a callback, with LParam 0.
    const QSystemTrayIcon::ActivationReason reasons[] = {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick,
                                                         QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick,
                                                         QSystemTrayIcon::Unknown};
    for (QSystemTrayIcon::ActivationReason reason : reasons)
        tray.Activate(reason);
    EXPECT_EQ(window.mouse,
              (std::vector<std::intptr_t>{WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP, WM_MBUTTONUP, 0}));
    // Remove clears the added state, so a later Activate is again ignored.
    tray.Remove();
    EXPECT_FALSE(tray.IsAdded());
}

} // namespace
} // namespace pivrel
