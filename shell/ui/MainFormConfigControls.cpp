/*
 * Adapts the main window and the floating icon to the ConfigControls interface. Most members read
 * or set one control of the window. The rest reach the window's shared operations, the floating
 * icon's geometry, or the screen. Button clicks reach the assignable events through connections
 * whose context is clicks_, a member. Those connections are therefore cut when this object is
 * destroyed, even if the window lives on.
 */
#include "shell/ui/MainFormConfigControls.h"

#include "shell/ui/FloatForm.h"
#include "shell/ui/MainForm.h"

#include <QGuiApplication>
#include <QScreen>

namespace pivrel {

MainFormConfigControls::MainFormConfigControls(TMainForm &form, TFloatForm &floatForm) : form_(form), float_(floatForm)
{
    // Each lambda reads its event member at click time, so an event assigned after construction
    // still fires, and an unassigned one is skipped.
    const auto fire = [](const std::function<void()> &event) {
        if (event)
            event();
    };
    QObject::connect(form.AutoStartSwitch, &QAbstractButton::clicked, &clicks_,
                     [this, fire] { fire(OnAutoStartSwitchClick); });
    QObject::connect(form.FirstTimeEnableAutoStartBtn, &QAbstractButton::clicked, &clicks_,
                     [this, fire] { fire(OnFirstTimeEnableAutoStartBtnClick); });
    QObject::connect(form.FirstTimeSkipAutoStartBtn, &QAbstractButton::clicked, &clicks_,
                     [this, fire] { fire(OnFirstTimeSkipAutoStartBtnClick); });
}

void MainFormConfigControls::HideCheckUpdateBtn() { form_.CheckUpdateBtn->hide(); }
bool MainFormConfigControls::AutoStartSwitch() const { return form_.AutoStartSwitch->isChecked(); }
void MainFormConfigControls::SetAutoStartSwitch(bool on) { form_.AutoStartSwitch->setChecked(on); }
bool MainFormConfigControls::TurnOffSwitch() const { return form_.TurnOffSwitch->isChecked(); }
void MainFormConfigControls::SetTurnOffSwitch(bool on) { form_.TurnOffSwitch->setChecked(on); }
// The slider's int value is returned unscaled, only widened to double.
double MainFormConfigControls::UsbQualityTrackBar() const { return form_.UsbQualityTrackBar->value(); }
void MainFormConfigControls::SetUsbQualityTrackBar(int value) { form_.UsbQualityTrackBar->setValue(value); }
double MainFormConfigControls::WiFiQualityTrackBar() const { return form_.WiFiQualityTrackBar->value(); }
void MainFormConfigControls::SetWiFiQualityTrackBar(int value) { form_.WiFiQualityTrackBar->setValue(value); }
bool MainFormConfigControls::ShowNavigationSwitch() const { return form_.ShowNavigationSwitch->isChecked(); }
void MainFormConfigControls::SetShowNavigationSwitch(bool on) { form_.ShowNavigationSwitch->setChecked(on); }

// Only forwards to the callback; no control of the window changes here.
void MainFormConfigControls::SetShowNavigationBar(bool show)
{
    if (OnShowNavigationBar)
        OnShowNavigationBar(show);
}

bool MainFormConfigControls::StayOnTopSwitch() const { return form_.StayOnTopSwitch->isChecked(); }
void MainFormConfigControls::SetStayOnTopSwitch(bool on) { form_.StayOnTopSwitch->setChecked(on); }
bool MainFormConfigControls::IsMaximized() const { return form_.isMaximized(); }
void MainFormConfigControls::SetTopMost(bool isMax) { form_.SetTopMost(isMax); }
bool MainFormConfigControls::ShowFloatingIconSwitch() const { return form_.ShowFloatingIconSwitch->isChecked(); }
void MainFormConfigControls::SetShowFloatingIconSwitch(bool on) { form_.ShowFloatingIconSwitch->setChecked(on); }
// HideDialog keeps the overlay up while this flag is set, so clear it before calling HideDialog.
void MainFormConfigControls::SetFirstTimePanelVisible(bool visible) { form_.FirstTimePanel->setVisible(visible); }
void MainFormConfigControls::ShowDialog() { form_.ShowDialog(); }
void MainFormConfigControls::HideDialog() { form_.HideDialog(); }

DisplayBounds MainFormConfigControls::MainWindowDisplay() const
{
    // The window's own screen comes first, then the primary screen; with neither, the bounds are
    // value-initialised.
    const QScreen *screen = form_.screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {};
    const QRect whole = screen->geometry();
    // Right and bottom lie one past the last pixel. A 1920-wide screen at left 0 gives 1920, where
    // QRect::right() would give 1919.
    return {whole.left(), whole.top(), whole.left() + whole.width(), whole.top() + whole.height()};
}

// The whole widget's size, which for this frameless window is also its client area.
int MainFormConfigControls::FloatFormClientWidth() const { return float_.width(); }
int MainFormConfigControls::FloatFormClientHeight() const { return float_.height(); }
FloatPosition MainFormConfigControls::FloatFormPosition() const { return {float_.x(), float_.y()}; }
// Moves the frame's top-left corner, the same point that FloatFormPosition reads through x() and
// y().
void MainFormConfigControls::MoveFloatForm(FloatPosition position) { float_.move(position.X, position.Y); }

void MainFormConfigControls::AddListItem(const std::string &ip, bool isOnline, const std::string &name)
{
    form_.AddListItem(ip, isOnline, name);
}

void MainFormConfigControls::AppendBrand(const std::string &brand)
{
    // Brands are appended in call order; BrandCount and SelectFirstBrand read the same combo box.
    form_.WaitBrandComboBox->addItem(QString::fromStdString(brand));
}

int MainFormConfigControls::BrandCount() const { return form_.WaitBrandComboBox->count(); }
// On an empty combo box, index 0 does not exist, and the current index stays at -1.
void MainFormConfigControls::SelectFirstBrand() { form_.WaitBrandComboBox->setCurrentIndex(0); }

} // namespace pivrel
