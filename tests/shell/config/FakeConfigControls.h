/*
 * Records what ReadConfig does to the window. Each setter stores its value in a public field and
 * appends a line to `log`. For example, SetUsbQualityTrackBar(4) sets `usbQuality` to 4 and logs
 * "UsbQualityTrackBar 4". Getters return those fields, so a test sets them beforehand to stand for
 * the window's current state. List rows and brands go into their own vectors rather than the log,
 * so `log` shows only switches, dialogs and moves, in call order.
 */
#pragma once

#include "shell/config/ConfigControls.h"

#include <string>
#include <vector>

namespace pivrel::test {

// Controls that keep their state in fields and log every change, so tests see
// what the configuration did and in which order.
class FakeConfigControls : public ConfigControls {
public:
    std::vector<std::string> log;
    // Starts visible, and only HideCheckUpdateBtn clears it.
    bool checkUpdateVisible = true;
    bool autoStart = false, turnOff = false, showNavigation = false, navigationBar = false, stayOnTop = false,
         maximized = false, showFloatingIcon = false, firstTimeVisible = false, dialogShown = false;
    // The setters take int while the fields are double, so values compare equal to the ints the
    // tests expect.
    double usbQuality = 0, wifiQuality = 0;
    // The float icon must fit on this 1920x1080 display at the origin.
    DisplayBounds display{0, 0, 1920, 1080};
    FloatPosition floatPosition{};
    std::vector<std::string> rows, brands;
    // Stays -1 until SelectFirstBrand is called.
    int selectedBrand = -1;

    // The comma operator stores the state first and then logs it, all in one expression.
    void HideCheckUpdateBtn() override { checkUpdateVisible = false, Log("HideCheckUpdateBtn"); }
    bool AutoStartSwitch() const override { return autoStart; }
    void SetAutoStartSwitch(bool on) override { autoStart = on, Log("AutoStartSwitch", on); }
    bool TurnOffSwitch() const override { return turnOff; }
    void SetTurnOffSwitch(bool on) override { turnOff = on, Log("TurnOffSwitch", on); }
    double UsbQualityTrackBar() const override { return usbQuality; }
    void SetUsbQualityTrackBar(int value) override { usbQuality = value, Log("UsbQualityTrackBar", value); }
    double WiFiQualityTrackBar() const override { return wifiQuality; }
    void SetWiFiQualityTrackBar(int value) override { wifiQuality = value, Log("WiFiQualityTrackBar", value); }
    bool ShowNavigationSwitch() const override { return showNavigation; }
    void SetShowNavigationSwitch(bool on) override { showNavigation = on, Log("ShowNavigationSwitch", on); }
    void SetShowNavigationBar(bool show) override { navigationBar = show, Log("ShowNavigationBar", show); }
    bool StayOnTopSwitch() const override { return stayOnTop; }
    void SetStayOnTopSwitch(bool on) override { stayOnTop = on, Log("StayOnTopSwitch", on); }
    bool IsMaximized() const override { return maximized; }
    // Only logs the call, since the window state itself is not modelled.
    void SetTopMost(bool isMax) override { Log("SetTopMost", isMax); }
    bool ShowFloatingIconSwitch() const override { return showFloatingIcon; }
    void SetShowFloatingIconSwitch(bool on) override { showFloatingIcon = on, Log("ShowFloatingIconSwitch", on); }
    void SetFirstTimePanelVisible(bool visible) override { firstTimeVisible = visible, Log("FirstTimePanel", visible); }
    void ShowDialog() override { dialogShown = true, Log("ShowDialog"); }
    void HideDialog() override { dialogShown = false, Log("HideDialog"); }
    DisplayBounds MainWindowDisplay() const override { return display; }
    // Together with the height below, this fixes the float form at 38x68, which position checks
    // against the display use.
    int FloatFormClientWidth() const override { return 38; }
    int FloatFormClientHeight() const override { return 68; }
    FloatPosition FloatFormPosition() const override { return floatPosition; }
    void MoveFloatForm(FloatPosition position) override
    {
        floatPosition = position;
        Log("MoveFloatForm " + std::to_string(position.X) + "," + std::to_string(position.Y));
    }
    // Each row is "ip|online|name" or "ip|offline|name".
    void AddListItem(const std::string &ip, bool isOnline, const std::string &name) override
    {
        rows.push_back(ip + "|" + (isOnline ? "online" : "offline") + "|" + name);
    }
    void AppendBrand(const std::string &brand) override { brands.push_back(brand); }
    int BrandCount() const override { return static_cast<int>(brands.size()); }
    void SelectFirstBrand() override { selectedBrand = 0; }

private:
    // Overload choice sets the format: a bool logs " on" or " off" and an int logs its number. The
    // quality setters pass int, so they get the number.
    void Log(const std::string &what) { log.push_back(what); }
    void Log(const std::string &what, int value) { log.push_back(what + " " + std::to_string(value)); }
    void Log(const std::string &what, bool value) { log.push_back(what + (value ? " on" : " off")); }
};

} // namespace pivrel::test
