#pragma once

#include <QFrame>

class QAbstractButton;

namespace pivrel {

// The side pane in navigation-pane mode: a strip of the collapsed width along
// the left edge of its parent that opens to the full width over the page area
// when its master button is pressed.
class SidePane : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 250;
    static constexpr int kCollapsedWidth = 40;

    explicit SidePane(QWidget *parent);

    // The pane's content, always the full width; the collapsed pane shows its left strip.
    void SetContent(QWidget *content);
    // The button that opens and closes the pane.
    void SetMasterButton(QAbstractButton *button);
    void ShowMaster();
    void HideMaster();
    bool IsShowed() const { return showed_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Place();
    QWidget *content_ = nullptr;
    bool showed_ = false;
};

} // namespace pivrel
