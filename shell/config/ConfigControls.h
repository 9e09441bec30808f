#pragma once

#include "FloatPlacement.h"

#include <string>

namespace pivrel {

// What the configuration reads from and writes to: the main window's controls
// and the few window operations it calls. The main window implements it;
// tests record the calls. Called on the user-interface thread only.
class ConfigControls {
public:
    virtual ~ConfigControls() = default;

    virtual void HideCheckUpdateBtn() = 0;
    virtual bool AutoStartSwitch() const = 0;
    virtual void SetAutoStartSwitch(bool on) = 0;
    virtual bool TurnOffSwitch() const = 0;
    virtual void SetTurnOffSwitch(bool on) = 0;
    virtual double UsbQualityTrackBar() const = 0;
    virtual void SetUsbQualityTrackBar(int value) = 0;
    virtual double WiFiQualityTrackBar() const = 0;
    virtual void SetWiFiQualityTrackBar(int value) = 0;
    virtual bool ShowNavigationSwitch() const = 0;
    virtual void SetShowNavigationSwitch(bool on) = 0;
    // The session's ShowNavigationBar.
    virtual void SetShowNavigationBar(bool show) = 0;
    virtual bool StayOnTopSwitch() const = 0;
    virtual void SetStayOnTopSwitch(bool on) = 0;
    virtual bool IsMaximized() const = 0;
    virtual void SetTopMost(bool isMax) = 0;
    virtual bool ShowFloatingIconSwitch() const = 0;
    virtual void SetShowFloatingIconSwitch(bool on) = 0;
    virtual void SetFirstTimePanelVisible(bool visible) = 0;
    virtual void ShowDialog() = 0;
    virtual void HideDialog() = 0;

    // The whole bounds of the display the main window is placed on.
    virtual DisplayBounds MainWindowDisplay() const = 0;
    virtual int FloatFormClientWidth() const = 0;
    virtual int FloatFormClientHeight() const = 0;
    virtual FloatPosition FloatFormPosition() const = 0;
    virtual void MoveFloatForm(FloatPosition position) = 0;

    virtual void AddListItem(const std::string &ip, bool isOnline, const std::string &name) = 0;
    virtual void AppendBrand(const std::string &brand) = 0;
    virtual int BrandCount() const = 0;
    virtual void SelectFirstBrand() = 0;
};

} // namespace pivrel
