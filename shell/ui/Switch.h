#pragma once

#include <QAbstractButton>

namespace pivrel {

// An on/off switch: a checkable button drawn as a sliding knob.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace pivrel
