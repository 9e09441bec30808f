#pragma once

#include <QFrame>
#include <QPointer>
#include <QRect>

class QAbstractButton;

namespace pivrel {

// A popup window, closed at first. It opens either just above a placement
// control or at an absolute screen rectangle, and closes when the user clicks
// outside it.
class Popup : public QFrame {
    Q_OBJECT
public:
    explicit Popup(QWidget *parent);

    void SetPlacementTarget(QWidget *target) { target_ = target; }
    // Used when no placement control is set; screen coordinates.
    void SetPlacementRectangle(const QRect &rect) { rectangle_ = rect; }
    const QRect &PlacementRectangle() const { return rectangle_; }

    // Opens the popup, not modal.
    void Open();
    void ClosePopup() { hide(); }
    // A click on the entry closes the popup before anything else acts on the
    // click; call it before the entry gets its own handlers.
    void CloseOnClick(QAbstractButton *entry);
    bool IsOpen() const { return isVisible(); }

Q_SIGNALS:
    void Opened();
    void Closed();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<QWidget> target_;
    QRect rectangle_;
};

} // namespace pivrel
