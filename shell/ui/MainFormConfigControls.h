#pragma once

#include "shell/config/ConfigControls.h"

#include <QObject>

#include <functional>

namespace pivrel {

class TFloatForm;
class TMainForm;

// The settings' view of the two windows: reads and sets the main window's
// controls and places the floating icon. User-interface thread only.
class MainFormConfigControls : public ConfigControls {
public:
    // Binds the autostart switch and the first-run panel's buttons to their events.
    MainFormConfigControls(TMainForm &form, TFloatForm &floatForm);

    // The session's navigation-bar setting; fired only when assigned.
    std::function<void(bool show)> OnShowNavigationBar;
    // Clicks on the autostart switch and the first-run panel's buttons; each fired only when assigned.
    std::function<void()> OnAutoStartSwitchClick;
    std::function<void()> OnFirstTimeEnableAutoStartBtnClick;
    std::function<void()> OnFirstTimeSkipAutoStartBtnClick;

    void HideCheckUpdateBtn() override;
    bool AutoStartSwitch() const override;
    void SetAutoStartSwitch(bool on) override;
    bool TurnOffSwitch() const override;
    void SetTurnOffSwitch(bool on) override;
    double UsbQualityTrackBar() const override;
    void SetUsbQualityTrackBar(int value) override;
    double WiFiQualityTrackBar() const override;
    void SetWiFiQualityTrackBar(int value) override;
    bool ShowNavigationSwitch() const override;
    void SetShowNavigationSwitch(bool on) override;
    void SetShowNavigationBar(bool show) override;
    bool StayOnTopSwitch() const override;
    void SetStayOnTopSwitch(bool on) override;
    bool IsMaximized() const override;
    void SetTopMost(bool isMax) override;
    bool ShowFloatingIconSwitch() const override;
    void SetShowFloatingIconSwitch(bool on) override;
    void SetFirstTimePanelVisible(bool visible) override;
    void ShowDialog() override;
    void HideDialog() override;

    DisplayBounds MainWindowDisplay() const override;
    int FloatFormClientWidth() const override;
    int FloatFormClientHeight() const override;
    FloatPosition FloatFormPosition() const override;
    void MoveFloatForm(FloatPosition position) override;

    void AddListItem(const std::string &ip, bool isOnline, const std::string &name) override;
    void AppendBrand(const std::string &brand) override;
    int BrandCount() const override;
    void SelectFirstBrand() override;

private:
    TMainForm &form_;
    TFloatForm &float_;
    QObject clicks_; // the buttons' connections end with this object
};

} // namespace pivrel
