#include "NavigationButtonGroup.h"

#include <QToolButton>

#include <cmath>

namespace pivrel {

namespace {
constexpr double kDefaultButtonSize = 60;
}

TNavigationButtonGroup::TNavigationButtonGroup(Qt::Orientation orientation, int thickness, QWidget *parent)
    : QWidget(parent), orientation_(orientation), thickness_(thickness), buttonSize_(kDefaultButtonSize)
{
    std::array<TNavigationButton, 3> order{TNavigationButton::Back, TNavigationButton::Home,
                                           TNavigationButton::AppSwitch};
    if (orientation == Qt::Vertical)
        order = {TNavigationButton::AppSwitch, TNavigationButton::Home, TNavigationButton::Back};
    for (std::size_t i = 0; i < order.size(); ++i) {
        auto *button = new QToolButton(this);
        const TNavigationButton which = order[i];
        switch (which) {
        case TNavigationButton::Back:
            button->setObjectName(QStringLiteral("back"));
            button->setText(QStringLiteral("\u25C1"));
            break;
        case TNavigationButton::Home:
            button->setObjectName(QStringLiteral("home"));
            button->setText(QStringLiteral("\u25CB"));
            break;
        case TNavigationButton::AppSwitch:
            button->setObjectName(QStringLiteral("appswitch"));
            button->setText(QStringLiteral("\u25A1"));
            break;
        }
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [this, which] {
            if (OnButtonClick)
                OnButtonClick(which);
        });
        buttons_[i] = button;
    }
    SetButtonSize(kDefaultButtonSize);
}

void TNavigationButtonGroup::SetButtonSize(double size)
{
    buttonSize_ = size > 0 ? size : 0;
    const int length = static_cast<int>(std::lround(3 * buttonSize_));
    if (orientation_ == Qt::Horizontal)
        resize(length, thickness_);
    else
        resize(thickness_, length);
    LayOutButtons();
}

void TNavigationButtonGroup::LayOutButtons()
{
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const int start = static_cast<int>(std::lround(static_cast<double>(i) * buttonSize_));
        const int end = static_cast<int>(std::lround(static_cast<double>(i + 1) * buttonSize_));
        if (orientation_ == Qt::Horizontal)
            buttons_[i]->setGeometry(start, 0, end - start, thickness_);
        else
            buttons_[i]->setGeometry(0, start, thickness_, end - start);
    }
}

} // namespace pivrel
