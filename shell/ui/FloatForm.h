#pragma once

#include <QWidget>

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace pivrel
