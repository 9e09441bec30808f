#pragma once

#include <QLabel>

namespace pivrel {

// A one-line label that never asks for more width than it is given: its text
// stays whole (text()) but is drawn cut short with "…" to the width it has,
// so a long phone name cannot push the controls beside it out of sight.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace pivrel
