#pragma once

#include <QWidget>

#include <array>
#include <functional>

class QToolButton;

namespace pivrel {

enum class NavigationButton { Back, Home, AppSwitch };

// One navigation bar: back, home and app switch, left to right when horizontal,
// app switch, home, back top to bottom when vertical. Its length follows the
// button size (three buttons); its thickness stays fixed. User-interface thread only.
class NavigationButtonGroup : public QWidget {
    Q_OBJECT
public:
    NavigationButtonGroup(Qt::Orientation orientation, int thickness, QWidget *parent = nullptr);

    Qt::Orientation Orientation() const { return orientation_; }
    int Thickness() const { return thickness_; }
    double ButtonSize() const { return buttonSize_; }
    // Sets each button's length along the bar and resizes the bar to fit the three.
    void SetButtonSize(double size);

    // Fired with the button clicked, when assigned.
    std::function<void(NavigationButton)> OnButtonClick;

private:
    void LayOutButtons();

    Qt::Orientation orientation_;
    int thickness_;
    double buttonSize_;
    std::array<QToolButton *, 3> buttons_{}; // in the bar's order; children of this widget
};

} // namespace pivrel
