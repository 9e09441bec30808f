#pragma once

#include <QWidget>

#include <functional>

namespace pivrel {

class PictureBox;

// The floating icon: a small borderless window that stays on top, its
// background transparent where a compositor allows. Its picture is drawn
// half transparent, and opaque while the mouse is over it.
class TFloatForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 38;
    static constexpr int kHeight = 68;
    static constexpr int kRestAlpha = 120;
    static constexpr int kHoverAlpha = 255;

    explicit TFloatForm(QWidget *parent = nullptr);

    PictureBox *FloatImage = nullptr;
    // Fired when the window closes (the window system's close, say); closing
    // the floating icon ends the program.
    std::function<void()> OnClose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

} // namespace pivrel
