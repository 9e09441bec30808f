/*
 * Tests saving and reloading the shell's configuration through ConfigFixture, which supplies fake
 * controls, a config, a temporary config home and a fake package. ReadConfig fills the controls
 * and config from disk, and WriteConfig turns them back into settings.cfg. The tests check the
 * exact bytes written, which keys survive a save, how qualities are rounded, and that failures are
 * reported while the old file stays whole. Other tests cover devices.cfg, saving only while an
 * application object exists, and the autostart switch in unpackaged and packaged runs.
 */
#include "ConfigFixture.h"

#include "platform/autostart/Autostart.h"
#include "platform/autostart/DesktopEntryText.h"
#include "tests/platform/FileSizeLimit.h"

#include <QCoreApplication>

#include <filesystem>

using namespace pivrel;
using namespace pivrel::test;
namespace fs = std::filesystem;

namespace {
// The same bytes SettingsTest expects for defaults with the icon at (812, 450): a byte order mark,
// fixed key order, and no skipversion key.
const std::string kKnownFile =
    "\xEF\xBB\xBF"
    R"({"connection":{"turnoff":true,"usbquality":4,"wifiquality":2},"control":{"navigationbar":true},)"
    R"("general":{"stayontop":false,"showfloatingicon":true},"floatform":{"x":812,"y":450},"firstrun":false})";
} // namespace

// Test fixture that adds a helper for reproducing a first start with the icon already moved.
class WriteConfigTest : public ConfigFixture {
protected:
    // The controls as a first start leaves them, with the icon moved to (812, 450).
    void StartWithDefaults()
    {
        // With no settings file yet, ReadConfig leaves first-start values. The position is set
        // afterwards so the written x and y match kKnownFile.
        config = ReadConfig(controls, Unpackaged());
        controls.floatPosition = {812, 450};
    }
};

TEST_F(WriteConfigTest, DefaultsAreWrittenByteForByte)
{
    StartWithDefaults();
    std::string error;
    // The error text is passed in so a failed write shows its reason in the assertion message.
    ASSERT_TRUE(WriteConfig(controls, config, &error)) << error;
    EXPECT_EQ(TempConfigHome::Read(SettingsFile()), kKnownFile);
}

// The old file's unknown keys ("theme", "extra") are dropped and its firstrun true is overwritten,
// so the save produces exactly the default text.
TEST_F(WriteConfigTest, OnlyTheKnownKeysSurviveASave)
{
    TempConfigHome::Write(SettingsFile(),
                          R"({"theme":"dark","connection":{"turnoff":true,"extra":1},"firstrun":true})");
    StartWithDefaults();
    ASSERT_TRUE(WriteConfig(controls, config));
    EXPECT_EQ(TempConfigHome::Read(SettingsFile()), kKnownFile);
}

// The substring check pins skipversion between floatform and firstrun, next to the values already
// saved.
TEST_F(WriteConfigTest, SkipVersionIsWrittenOnlyWhenSet)
{
    StartWithDefaults();
    config.SkipVersion = "1.6.0";
    ASSERT_TRUE(WriteConfig(controls, config));
    const std::string text = *TempConfigHome::Read(SettingsFile());
    EXPECT_NE(text.find(R"("floatform":{"x":812,"y":450},"skipversion":"1.6.0","firstrun":false})"), std::string::npos);
}

// A fresh FakeConfigControls is read back so that nothing left in the first controls can make the
// checks pass.
TEST_F(WriteConfigTest, SavedSettingsReadBackIntoTheControls)
{
    StartWithDefaults();
    controls.turnOff = false;
    controls.usbQuality = 8;
    controls.wifiQuality = 0;
    controls.showNavigation = false;
    controls.stayOnTop = true;
    controls.showFloatingIcon = false;
    ASSERT_TRUE(WriteConfig(controls, config));

    FakeConfigControls next;
    ReadConfig(next, Unpackaged());
    EXPECT_FALSE(next.turnOff);
    EXPECT_EQ(next.usbQuality, 8);
    EXPECT_EQ(next.wifiQuality, 0);
    EXPECT_FALSE(next.showNavigation);
    // The saved navigationbar value also sets navigationBar, not only showNavigation.
    EXPECT_FALSE(next.navigationBar);
    EXPECT_TRUE(next.stayOnTop);
    EXPECT_FALSE(next.showFloatingIcon);
    EXPECT_FALSE(next.firstTimeVisible); // the first save ends the first run
    EXPECT_FALSE(next.dialogShown);
    EXPECT_EQ(next.floatPosition.X, 812);
    EXPECT_EQ(next.floatPosition.Y, 450);
}

namespace {
// A track-bar value and the integer the save must write for it.
struct RoundCase {
    const char *name;
    double value;
    int written;
};
} // namespace

// Reuses the WriteConfig fixture and adds a RoundCase parameter.
class TrackBarRoundingTest : public WriteConfigTest, public testing::WithParamInterface<RoundCase> {};

// Both qualities get the same value. The search string ends with "}" because wifiquality is the
// last member of the connection object.
TEST_P(TrackBarRoundingTest, QualitiesAreRoundedHalfToEven)
{
    controls.usbQuality = GetParam().value;
    controls.wifiQuality = GetParam().value;
    ASSERT_TRUE(WriteConfig(controls, config));
    const std::string n = std::to_string(GetParam().written);
    EXPECT_NE(TempConfigHome::Read(SettingsFile())->find(R"("usbquality":)" + n + R"(,"wifiquality":)" + n + "}"),
              std::string::npos);
}

// Exact halves round to the even neighbour (2.5 to 2, 3.5 to 4, 0.5 to 0, 7.5 to 8); other values
// round to the nearest integer.
INSTANTIATE_TEST_SUITE_P(Values, TrackBarRoundingTest,
                         testing::Values(RoundCase{"TieAt2_5", 2.5, 2}, RoundCase{"TieAt3_5", 3.5, 4},
                                         RoundCase{"TieAt0_5", 0.5, 0}, RoundCase{"TieAt7_5", 7.5, 8},
                                         RoundCase{"Below4_5", 4.49, 4}, RoundCase{"Above5_5", 5.51, 6},
                                         RoundCase{"Whole6", 6.0, 6}),
                         [](const testing::TestParamInfo<RoundCase> &param) { return std::string(param.param.name); });

// A regular file stands where the config folder's parent would be, so the folder cannot be
// created. Both WriteConfig and WriteDevices must fail, and WriteConfig must fill in an error.
TEST_F(WriteConfigTest, FolderThatCannotBeMadeIsReportedToTheCaller)
{
    TempConfigHome::Write(home.Root() + "/file", "not a folder");
    ::setenv("XDG_CONFIG_HOME", (home.Root() + "/file/config").c_str(), 1);
    std::string error;
    EXPECT_FALSE(WriteConfig(controls, config, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(WriteDevices(config));
}

// FileSizeLimit caps writes at 50 bytes for its scope, so the roughly 200-byte save fails.
// Afterwards the old file is unchanged and the folder holds only its two usual entries, so no
// half-written or temporary file is left.
TEST_F(WriteConfigTest, SaveThatFailsPartWayLeavesTheOldFileWhole)
{
    StartWithDefaults();
    ASSERT_TRUE(WriteConfig(controls, config));
    controls.turnOff = false;
    {
        FileSizeLimit diskFull(50); // the new text is about 200 bytes
        std::string error;
        EXPECT_FALSE(WriteConfig(controls, config, &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(TempConfigHome::Read(SettingsFile()), kKnownFile);
    EXPECT_EQ(std::distance(fs::directory_iterator(home.SettingsFolder()), fs::directory_iterator()), 2)
        << "settings.cfg and registry/ only";
}

// The devices are written in insertion order, with the é bytes kept raw and the quotes escaped.
// The second write replaces the whole file, so the erased device disappears.
TEST_F(WriteConfigTest, DevicesAreWrittenWholeWithByteOrderMark)
{
    config.DevicesJson = nlohmann::ordered_json::object();
    config.DevicesJson["192.168.1.7"] = "Pixel 7";
    config.DevicesJson["10.0.0.2"] = "Caf\xC3\xA9 \"phone\"";
    ASSERT_TRUE(WriteDevices(config));
    EXPECT_EQ(TempConfigHome::Read(home.SettingsFolder() + "devices.cfg"),
              "\xEF\xBB\xBF{\"192.168.1.7\":\"Pixel 7\",\"10.0.0.2\":\"Caf\xC3\xA9 \\\"phone\\\"\"}");

    config.DevicesJson.erase("192.168.1.7");
    ASSERT_TRUE(WriteDevices(config));
    EXPECT_EQ(TempConfigHome::Read(home.SettingsFolder() + "devices.cfg"),
              "\xEF\xBB\xBF{\"10.0.0.2\":\"Caf\xC3\xA9 \\\"phone\\\"\"}");
}

// With no QCoreApplication, SaveSettingsSync reports success but writes nothing. Once an
// application object exists, the same call writes the known file.
TEST_F(WriteConfigTest, SaveAfterAPingWritesUnlessTheApplicationIsEnding)
{
    StartWithDefaults();
    EXPECT_TRUE(SaveSettingsSync(controls, config)); // no application object: it is ending
    EXPECT_FALSE(fs::exists(SettingsFile()));

    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ASSERT_TRUE(SaveSettingsSync(controls, config));
    EXPECT_EQ(TempConfigHome::Read(SettingsFile()), kKnownFile);
}

using AutoStartSwitchTest = ConfigFixture;

// An entry left by another program's path is replaced with this program's entry, whose Exec line
// carries the "boot" argument. Switching off deletes the entry.
TEST_F(AutoStartSwitchTest, SwitchOnWritesTheEntryForThisProgramAndOffRemovesIt)
{
    ASSERT_TRUE(WriteAutostartEntry("/another/Pivrel"));
    controls.autoStart = true;
    AutoStartSwitchClick(controls, Unpackaged(), config);
    EXPECT_EQ(TempConfigHome::Read(AutostartEntryPath()), AutostartEntryText(kProgram));
    EXPECT_NE(TempConfigHome::Read(AutostartEntryPath())->find("\nExec=" + ExecValue(kProgram, "boot") + "\n"),
              std::string::npos);

    controls.autoStart = false;
    AutoStartSwitchClick(controls, Unpackaged(), config);
    EXPECT_FALSE(AutostartEntryExists());
}

// Both first-run buttons close the panel and dialog. Only the enable button turns on autostart and
// writes the entry.
TEST_F(AutoStartSwitchTest, FirstRunButtonsCloseThePanelAndOneEnablesAutostart)
{
    controls.firstTimeVisible = controls.dialogShown = true;
    FirstTimeSkipAutoStartBtnClick(controls);
    EXPECT_FALSE(controls.firstTimeVisible);
    EXPECT_FALSE(controls.dialogShown);
    EXPECT_FALSE(AutostartEntryExists());

    controls.firstTimeVisible = controls.dialogShown = true;
    FirstTimeEnableAutoStartBtnClick(controls, Unpackaged(), config);
    EXPECT_TRUE(controls.autoStart);
    EXPECT_TRUE(AutostartEntryExists());
    EXPECT_FALSE(controls.firstTimeVisible);
    EXPECT_FALSE(controls.dialogShown);
}

// When packaged, each click looks up the startup task, then enables or disables it according to
// the switch. After taskState.reset() the lookup fails and no Enable or Disable follows. No
// desktop entry is written at any point.
TEST_F(AutoStartSwitchTest, PackagedSwitchDrivesTheStartupTask)
{
    config.IsPackaged = true;
    controls.autoStart = true;
    AutoStartSwitchClick(controls, Packaged(), config);
    controls.autoStart = false;
    AutoStartSwitchClick(controls, Packaged(), config);
    package.taskState.reset(); // a lookup that fails changes nothing
    AutoStartSwitchClick(controls, Packaged(), config);
    EXPECT_EQ(package.calls, (std::vector<std::string>{"LookUp Pivrel", "Enable Pivrel", "LookUp Pivrel",
                                                       "Disable Pivrel", "LookUp Pivrel"}));
    EXPECT_FALSE(AutostartEntryExists());
}
