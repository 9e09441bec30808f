/*
 * Exercises ReadConfig and WriteConfig through MainFormConfigControls, which ties the main
 * window's settings controls and the floating icon to a configuration stored under a temporary
 * home folder. The fixture builds the window, the icon and the binding, then records every value
 * passed to the navigation-bar callback. The tests cover a first run with nothing saved, a write
 * followed by a read into brand-new windows, and remembered phones loaded from a devices file.
 */
#include "shell/ui/MainFormConfigControls.h"

#include "shell/config/Config.h"
#include "shell/ui/FloatForm.h"
#include "shell/ui/MainForm.h"
#include "tests/platform/TempConfigHome.h"
#include "tests/shell/ui/RecordingZOrder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <utility>
#include <vector>

namespace pivrel {
namespace {

using test::RecordingZOrder;

// The settings read into and written from the real windows, in a private configuration folder.
class MainFormConfigTest : public testing::Test {
protected:
    // Members are built in declaration order, so zorder_ exists before form_ uses it, and form_
    // and icon_ exist before controls_ binds to them. SetFloatForm gives the form the icon, so
    // z-order changes reach both windows.
    MainFormConfigTest() : form_(zorder_), controls_(form_, icon_)
    {
        form_.SetFloatForm(&icon_);
        // Each call is recorded, so the tests can check both how often the callback fired and with
        // what value.
        controls_.OnShowNavigationBar = [this](bool show) { navigationBar_.push_back(show); };
    }

    ConfigEnvironment Environment()
    {
        // Both paths lie under the temporary root, so reads and writes never touch the real user's
        // settings.
        return ConfigEnvironment{NotPackaged(), home_.Root() + "/app/Pivrel", home_.Root() + "/app/"};
    }

    test::TempConfigHome home_;
    RecordingZOrder zorder_;
    TMainForm form_;
    TFloatForm icon_;
    MainFormConfigControls controls_;
    std::vector<bool> navigationBar_;
};

TEST_F(MainFormConfigTest, FirstRunFillsTheControlsWithDefaultsAndOpensTheDialog)
{
    // With nothing saved, the defaults apply: the first-run panel and the dialog open, and the
    // navigation bar is reported shown exactly once. The switches start unchecked on a bare form,
    // so the checked ones here come from ReadConfig.
    ReadConfig(controls_, Environment());
    EXPECT_TRUE(OwnVisible(form_.Controls().FirstTimePanel));
    EXPECT_TRUE(OwnVisible(form_.Controls().DialogPanel));
    EXPECT_TRUE(form_.Controls().TurnOffSwitch->isChecked());
    EXPECT_EQ(form_.Controls().UsbQualityTrackBar->value(), 4);
    EXPECT_EQ(form_.Controls().WiFiQualityTrackBar->value(), 2);
    EXPECT_TRUE(form_.Controls().ShowNavigationSwitch->isChecked());
    EXPECT_EQ(navigationBar_, std::vector<bool>{true});
    EXPECT_FALSE(form_.Controls().StayOnTopSwitch->isChecked());
    EXPECT_TRUE(form_.Controls().ShowFloatingIconSwitch->isChecked());
    EXPECT_FALSE(form_.Controls().AutoStartSwitch->isChecked());
    // Stay-on-top is off, so the main form is not made topmost and the floating icon is, matching
    // the SetTopMost table.
    EXPECT_EQ(zorder_.calls, (std::vector<std::pair<std::string, bool>>{{"MainForm", false}, {"FloatForm", true}}));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The icon must be placed wholly within the primary screen.
    EXPECT_TRUE(screen.contains(icon_.geometry())) << icon_.x() << "," << icon_.y();
}

TEST_F(MainFormConfigTest, WrittenSettingsComeBackIntoFreshWindows)
{
    // The config returned by the read is handed to WriteConfig so the write goes to the same
    // place.
    const ClientConfig config = ReadConfig(controls_, Environment());
    // Every setting is moved away from its default, so the read below can tell saved values from
    // defaults.
    form_.Controls().FirstTimePanel->hide();
    form_.Controls().TurnOffSwitch->setChecked(false);
    form_.Controls().UsbQualityTrackBar->setValue(7);
    form_.Controls().WiFiQualityTrackBar->setValue(0);
    form_.Controls().ShowNavigationSwitch->setChecked(false);
    form_.Controls().StayOnTopSwitch->setChecked(true);
    form_.Controls().ShowFloatingIconSwitch->setChecked(false);
    icon_.move(120, 140);
    ASSERT_TRUE(WriteConfig(controls_, config));

    RecordingZOrder zorder;
    // Entirely new window, icon and binding, so the values below can only come from the written
    // file.
    TMainForm form(zorder);
    TFloatForm icon;
    form.SetFloatForm(&icon);
    MainFormConfigControls controls(form, icon);
    ReadConfig(controls, Environment());
    EXPECT_FALSE(OwnVisible(form.Controls().FirstTimePanel));
    EXPECT_FALSE(OwnVisible(form.Controls().DialogPanel));
    EXPECT_FALSE(form.Controls().TurnOffSwitch->isChecked());
    EXPECT_EQ(form.Controls().UsbQualityTrackBar->value(), 7);
    EXPECT_EQ(form.Controls().WiFiQualityTrackBar->value(), 0);
    EXPECT_FALSE(form.Controls().ShowNavigationSwitch->isChecked());
    EXPECT_TRUE(form.Controls().StayOnTopSwitch->isChecked());
    EXPECT_FALSE(form.Controls().ShowFloatingIconSwitch->isChecked());
    // Stay-on-top on, with a window that is not maximised, raises only the main form.
    EXPECT_EQ(zorder.calls, (std::vector<std::pair<std::string, bool>>{{"MainForm", true}}));
    EXPECT_EQ(icon.pos(), QPoint(120, 140));
}

TEST_F(MainFormConfigTest, RememberedPhonesBecomeOfflineRows)
{
    // The devices file maps each address to a name; each entry becomes an offline row, in the
    // file's order here.
    home_.Write(home_.SettingsFolder() + "devices.cfg", "{\"192.168.1.5\":\"Pixel\",\"192.168.1.9\":\"Tab\"}");
    ReadConfig(controls_, Environment());
    const auto &rows = form_.Controls().WiFiDevicesListBox->Model().Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Caption, "Pixel");
    EXPECT_EQ(rows[0].Detail, "192.168.1.5");
    EXPECT_EQ(rows[0].PictureIndex, kPictureOffline);
    EXPECT_EQ(rows[1].Detail, "192.168.1.9");
}

} // namespace
} // namespace pivrel
