#pragma once

#include <QPixmap>
#include <QWidget>

namespace pivrel {

// An image control: draws its picture scaled to fit, centred, keeping the
// aspect ratio, with a settable opacity (0 to 255).
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    void SetPicture(const QPixmap &picture);
    const QPixmap &Picture() const { return picture_; }
    void SetAlpha(int alpha);
    int Alpha() const { return alpha_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap picture_;
    int alpha_ = 255;
};

} // namespace pivrel
