/*
 * Lays out a three-button navigation bar as a plain widget with fixed child geometry. The
 * constructor creates the buttons in the bar's order and ties each click to OnButtonClick with
 * that button's identity. SetButtonSize sets the bar's length to three button lengths and then
 * calls LayOutButtons, which places each button between rounded cumulative edges. It uses no
 * layout manager.
 */
#include "NavigationButtonGroup.h"

#include <QToolButton>

#include <cmath>

namespace pivrel {

namespace {
// Each button's default length along the bar, which makes the bar 180 long.
constexpr double kDefaultButtonSize = 60;
}

NavigationButtonGroup::NavigationButtonGroup(Qt::Orientation orientation, int thickness, QWidget *parent)
    : QWidget(parent), orientation_(orientation), thickness_(thickness), buttonSize_(kDefaultButtonSize)
{
    // Vertical bars reverse the order, so app switch is on top.
    std::array<NavigationButton, 3> order{NavigationButton::Back, NavigationButton::Home, NavigationButton::AppSwitch};
    if (orientation == Qt::Vertical)
        order = {NavigationButton::AppSwitch, NavigationButton::Home, NavigationButton::Back};
    for (std::size_t i = 0; i < order.size(); ++i) {
        auto *button = new QToolButton(this);
        const NavigationButton which = order[i];
        switch (which) {
        case NavigationButton::Back:
            button->setObjectName(QStringLiteral("back"));
            button->setText(QStringLiteral("\u25C1"));
            break;
        case NavigationButton::Home:
            button->setObjectName(QStringLiteral("home"));
            button->setText(QStringLiteral("\u25CB"));
            break;
        case NavigationButton::AppSwitch:
            button->setObjectName(QStringLiteral("appswitch"));
            button->setText(QStringLiteral("\u25A1"));
            break;
        }
        button->setAutoRaise(true);
        // Each lambda captures its own button's value, so a click reports that button. The
        // connection is tied to this widget and ends with it.
        connect(button, &QToolButton::clicked, this, [this, which] {
            if (OnButtonClick)
                OnButtonClick(which);
        });
        buttons_[i] = button;
    }
    SetButtonSize(kDefaultButtonSize);
}

void NavigationButtonGroup::SetButtonSize(double size)
{
    // Zero, negative and NaN sizes all become 0, since NaN fails the comparison.
    buttonSize_ = size > 0 ? size : 0;
    // Example: size 33.3 gives 99.9, which rounds to a length of 100.
    const int length = static_cast<int>(std::lround(3 * buttonSize_));
    if (orientation_ == Qt::Horizontal)
        resize(length, thickness_);
    else
        resize(thickness_, length);
    LayOutButtons();
}

void NavigationButtonGroup::LayOutButtons()
{
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // The edges are rounded, not the widths, so the buttons tile the bar without gaps. At 33.3
        // the edges are 0, 33, 67 and 100, which gives widths 33, 34 and 33.
        const int start = static_cast<int>(std::lround(static_cast<double>(i) * buttonSize_));
        const int end = static_cast<int>(std::lround(static_cast<double>(i + 1) * buttonSize_));
        if (orientation_ == Qt::Horizontal)
            buttons_[i]->setGeometry(start, 0, end - start, thickness_);
        else
            buttons_[i]->setGeometry(0, start, thickness_, end - start);
    }
}

} // namespace pivrel
