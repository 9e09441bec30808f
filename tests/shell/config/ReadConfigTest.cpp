/*
 * Tests ReadConfig against files laid out in a temporary configuration home. The cases cover first
 * start, damaged or partial settings, the remembered-device list, the brand guide and the install
 * identifier. The identifier cases include several processes racing to create it under a file
 * lock. Autostart and packaged builds are checked too. Each test writes files, runs ReadConfig
 * with recording controls, then checks the calls in order, the fields of the returned config and
 * what was left on disk.
 */
#include "ConfigFixture.h"

#include "platform/autostart/Autostart.h"
#include "platform/files/FileLock.h"
#include "platform/registry/RegistryKey.h"
#include "shell/config/InstallId.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace pivrel;
using namespace pivrel::test;
namespace fs = std::filesystem;

using ReadConfigTest = ConfigFixture;

// With no files present, every control gets its default in a fixed order. First start also shows
// the first-run panel and dialog, then places the icon at 1832,862.
TEST_F(ReadConfigTest, FirstStartMakesTheFolderAppliesDefaultsAndShowsTheFirstRunPanel)
{
    config = ReadConfig(controls, Unpackaged());

    EXPECT_TRUE(fs::is_directory(home.SettingsFolder()));
    EXPECT_EQ(controls.log,
              (std::vector<std::string>{"AutoStartSwitch off", "TurnOffSwitch on", "UsbQualityTrackBar 4",
                                        "WiFiQualityTrackBar 2", "ShowNavigationSwitch on", "ShowNavigationBar on",
                                        "StayOnTopSwitch off", "SetTopMost off", "ShowFloatingIconSwitch on",
                                        "FirstTimePanel on", "ShowDialog", "MoveFloatForm 1832,862"}));
    EXPECT_FALSE(config.IsPackaged);
    EXPECT_TRUE(controls.checkUpdateVisible);
    EXPECT_EQ(config.ChannelTag, kBuiltInChannelTag);
    EXPECT_EQ(config.NewSetupPath, home.SettingsFolder() + "NewSetup");
    EXPECT_TRUE(config.SkipVersion.empty());
    EXPECT_TRUE(controls.rows.empty());
    EXPECT_TRUE(controls.brands.empty());
    EXPECT_EQ(controls.selectedBrand, -1);
    // The identifier is braces around 32 uppercase hex digits in 8-4-4-4-12 groups, with version 4
    // and variant 8 to B. That makes 38 characters in all, the size other tests check.
    EXPECT_TRUE(std::regex_match(
        config.InstallUuid, std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})")))
        << config.InstallUuid;
}

// A maximized window with stay-on-top asks for top-most. `firstrun` false keeps the first-run
// panel and dialog hidden.
TEST_F(ReadConfigTest, MaximizedWindowWithStayOnTopAsksForTopMost)
{
    TempConfigHome::Write(SettingsFile(), R"({"general":{"stayontop":true},"firstrun":false})");
    controls.maximized = true;
    config = ReadConfig(controls, Unpackaged());
    EXPECT_TRUE(controls.stayOnTop);
    EXPECT_NE(std::find(controls.log.begin(), controls.log.end(), "SetTopMost on"), controls.log.end());
    EXPECT_FALSE(controls.firstTimeVisible);
    EXPECT_FALSE(controls.dialogShown);
}

namespace {
// The raw bytes of a settings file, with the control values and icon position expected after
// reading it.
struct FileCase {
    const char *name;
    std::string bytes;
    bool turnOff;
    int usbQuality, wifiQuality;
    bool firstRun;
    int x, y;
};
// Lets gtest print a case by its name.
std::ostream &operator<<(std::ostream &out, const FileCase &c) { return out << c.name; }
} // namespace

class SettingsFileTest : public ConfigFixture, public testing::WithParamInterface<FileCase> {};

TEST_P(SettingsFileTest, FileReadsIntoTheControls)
{
    const FileCase &c = GetParam();
    TempConfigHome::Write(SettingsFile(), c.bytes);
    config = ReadConfig(controls, Unpackaged());
    EXPECT_EQ(controls.turnOff, c.turnOff);
    EXPECT_EQ(controls.usbQuality, c.usbQuality);
    EXPECT_EQ(controls.wifiQuality, c.wifiQuality);
    EXPECT_EQ(controls.firstTimeVisible, c.firstRun);
    EXPECT_EQ(controls.dialogShown, c.firstRun);
    EXPECT_EQ(controls.floatPosition.X, c.x);
    EXPECT_EQ(controls.floatPosition.Y, c.y);
}

// A valid saved file in which every checked value differs from its default.
const std::string kSaved =
    R"({"connection":{"turnoff":false,"usbquality":8,"wifiquality":0},"floatform":{"x":812,"y":450},"firstrun":false})";

// A byte order mark is skipped. Empty, mark-only or non-JSON files give all defaults. Otherwise
// each key falls back alone. A truncated file keeps turnoff false and usb 6 but defaults wifi to
// 2. Qualities must lie in 0..8. Icon x 1883 plus width 38 ends at 1921, past 1920, so the icon
// falls back to 1832,862. A position with one half unset falls back too.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileTest,
    testing::Values(
        FileCase{"with_byte_order_mark", "\xEF\xBB\xBF" + kSaved, false, 8, 0, false, 812, 450},
        FileCase{"without_byte_order_mark", kSaved, false, 8, 0, false, 812, 450},
        FileCase{"empty_file", "", true, 4, 2, true, 1832, 862},
        FileCase{"byte_order_mark_only", "\xEF\xBB\xBF", true, 4, 2, true, 1832, 862},
        FileCase{"not_json", "\x89PNG\r\n\x1A\n", true, 4, 2, true, 1832, 862},
        FileCase{"truncated_mid_object", R"({"connection":{"turnoff":false,"usbquality":6,"wifiqual)", false, 6, 2,
                 true, 1832, 862},
        FileCase{"wrong_types",
                 R"({"connection":{"turnoff":1,"usbquality":"8","wifiquality":true},"firstrun":"false"})", true, 4, 2,
                 true, 1832, 862},
        FileCase{"out_of_range_qualities", R"({"connection":{"usbquality":9,"wifiquality":-1},"firstrun":false})", true,
                 4, 2, false, 1832, 862},
        FileCase{"edge_qualities", R"({"connection":{"usbquality":0,"wifiquality":8}})", true, 0, 8, true, 1832, 862},
        FileCase{"icon_off_the_display", R"({"floatform":{"x":1883,"y":450}})", true, 4, 2, true, 1832, 862},
        FileCase{"icon_half_unset", R"({"floatform":{"x":-1,"y":450}})", true, 4, 2, true, 1832, 862}),
    [](const testing::TestParamInfo<FileCase> &testInfo) { return std::string(testInfo.param.name); });

TEST_F(ReadConfigTest, UnreadableSettingsGiveDefaults)
{
    // A directory stands where the file should be, so the file cannot be read and defaults follow.
    fs::create_directories(SettingsFile()); // a folder where the file should be
    config = ReadConfig(controls, Unpackaged());
    EXPECT_TRUE(controls.turnOff);
    EXPECT_EQ(controls.usbQuality, 4);
    EXPECT_TRUE(controls.firstTimeVisible);
}

// The half-written temporary file next to the settings file must not replace the complete one.
TEST_F(ReadConfigTest, TemporaryFileOfAnInterruptedSaveIsIgnored)
{
    TempConfigHome::Write(SettingsFile(), kSaved);
    TempConfigHome::Write(SettingsFile() + ".Xy12Zq", R"({"connection":{"turnoff":tr)");
    config = ReadConfig(controls, Unpackaged());
    EXPECT_FALSE(controls.turnOff);
    EXPECT_EQ(controls.usbQuality, 8);
}

TEST_F(ReadConfigTest, SkipVersionIsRead)
{
    TempConfigHome::Write(SettingsFile(), R"({"skipversion":"1.6.0"})");
    config = ReadConfig(controls, Unpackaged());
    EXPECT_EQ(config.SkipVersion, "1.6.0");
}

// The devices file may start with a byte order mark. Rows keep file order, each is offline, and
// the non-string value 5 shows as "5".
TEST_F(ReadConfigTest, RememberedDevicesBecomeOfflineRowsInFileOrder)
{
    TempConfigHome::Write(home.SettingsFolder() + "devices.cfg",
                          "\xEF\xBB\xBF{\"192.168.1.7\":\"Pixel 7\",\"10.0.0.2\":\"Caf\xC3\xA9\",\"10.0.0.3\":5}");
    config = ReadConfig(controls, Unpackaged());
    EXPECT_EQ(controls.rows, (std::vector<std::string>{"192.168.1.7|offline|Pixel 7", "10.0.0.2|offline|Caf\xC3\xA9",
                                                       "10.0.0.3|offline|5"}));
    EXPECT_EQ(config.DevicesJson.size(), 3u);
    EXPECT_TRUE(config.DevicesJson.contains("192.168.1.7"));
}

// Only pairs completed before the truncation survive, both as rows and in DevicesJson.
TEST_F(ReadConfigTest, TruncatedDevicesFileKeepsTheDevicesBeforeTheBreak)
{
    TempConfigHome::Write(home.SettingsFolder() + "devices.cfg", R"({"192.168.1.7":"Pixel","10.0.0.2":"Gal)");
    config = ReadConfig(controls, Unpackaged());
    EXPECT_EQ(controls.rows, std::vector<std::string>{"192.168.1.7|offline|Pixel"});
    EXPECT_EQ(config.DevicesJson, nlohmann::ordered_json::parse(R"({"192.168.1.7":"Pixel"})"));
}

// A JSON array is not an object, so no rows appear and DevicesJson is an empty object.
TEST_F(ReadConfigTest, DevicesFileThatIsNoObjectGivesNoDevices)
{
    TempConfigHome::Write(home.SettingsFolder() + "devices.cfg", R"(["192.168.1.7"])");
    config = ReadConfig(controls, Unpackaged());
    EXPECT_TRUE(controls.rows.empty());
    EXPECT_TRUE(config.DevicesJson.is_object() && config.DevicesJson.empty());
}

// The brand guide is read from the application folder. Brands keep file order, and the first one
// is selected.
TEST_F(ReadConfigTest, BrandGuideFillsTheBrandListAndSelectsTheFirst)
{
    TempConfigHome::Write(AppPath() + "wizard/brand.cfg",
                          R"({"Xiaomi":[{"txt":"Open settings","img":"mi1.png"}],"Samsung":[],"Huawei":[]})");
    config = ReadConfig(controls, Unpackaged());
    EXPECT_EQ(controls.brands, (std::vector<std::string>{"Xiaomi", "Samsung", "Huawei"}));
    EXPECT_EQ(controls.selectedBrand, 0);
    EXPECT_EQ(config.BrandsJson["Xiaomi"][0]["img"], "mi1.png");
}

// The first read stores {"uuid":"..."}. A second read with fresh controls returns the same value
// and leaves the file byte for byte unchanged.
TEST_F(ReadConfigTest, IdentifierIsCreatedOnceAndKeptAfterwards)
{
    config = ReadConfig(controls, Unpackaged());
    const std::string first = config.InstallUuid;
    const auto stored = TempConfigHome::Read(UuidFile());
    EXPECT_EQ(stored, R"({"uuid":")" + first + R"("})");

    FakeConfigControls again;
    config = ReadConfig(again, Unpackaged());
    EXPECT_EQ(config.InstallUuid, first);
    EXPECT_EQ(TempConfigHome::Read(UuidFile()), stored);
}

// Only an empty identifier is replaced. Any other string is used as it stands, even one not shaped
// like a UUID.
TEST_F(ReadConfigTest, EmptyIdentifierIsReplacedAndAnyOtherTextKept)
{
    TempConfigHome::Write(UuidFile(), R"({"uuid":""})");
    config = ReadConfig(controls, Unpackaged());
    EXPECT_EQ(config.InstallUuid.size(), 38u);
    EXPECT_EQ(TempConfigHome::Read(UuidFile()), R"({"uuid":")" + config.InstallUuid + R"("})");

    TempConfigHome::Write(UuidFile(), R"({"uuid":"made by hand"})");
    FakeConfigControls again;
    config = ReadConfig(again, Unpackaged());
    EXPECT_EQ(config.InstallUuid, "made by hand");
}

// The processes among `pids` waiting for a lock taken with flock.
std::size_t WaitingForAFileLock(const std::set<std::string> &pids)
{
    // On Linux a waiting lock appears as "N: -> FLOCK ADVISORY WRITE pid ...". The arrow marks a
    // blocked request.
    std::ifstream locks("/proc/locks");
    std::size_t waiting = 0;
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string slot, arrow, kind, mode, access, pid;
        // A short line stops the extraction and fails the test. A match also needs a pid from the
        // set, so other processes' locks are ignored.
        if (fields >> slot >> arrow >> kind >> mode >> access >> pid && arrow == "->" && kind == "FLOCK" &&
            pids.count(pid))
            ++waiting;
    }
    return waiting;
}

// Four children each block on the start pipe, then call LoadInstallUuid and write the result as
// one line. The parent holds the store's lock until all four are seen blocked on it, then releases
// it and checks that each child returned the stored identifier.
TEST_F(ReadConfigTest, ProgramsStartingTogetherAgreeOnTheFirstIdentifier)
{
    // A client and an installer starting at once, each finding no identifier yet:
    // all must end with the one that is stored. The test holds the store's lock
    // until every program waits for it, so each has looked before any has written.
    ASSERT_TRUE(RegistryKey::Open("Software\\Pivrel", true));
    constexpr int kPrograms = 4;
    int start[2], results[2];
    // The `start` pipe releases the children together, and the `results` pipe collects one line
    // from each.
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(results), 0);
    std::set<std::string> children;
    for (int i = 0; i < kPrograms; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(start[1]);
            char go;
            // The child closed its own copy of start[1], so this read returns once the parent
            // closes its copy.
            static_cast<void>(::read(start[0], &go, 1)); // returns once the test holds the lock
            const std::string line = LoadInstallUuid().value_or(std::string()) + "\n";
            // A line this short is written whole, so lines from different children do not
            // interleave.
            static_cast<void>(::write(results[1], line.data(), line.size()));
            ::_exit(0);
        }
        children.insert(std::to_string(child));
    }
    ::close(results[1]);
    ::close(start[0]);
    // Taken after the fork, so no program inherits it.
    std::optional<FileLock> store(std::in_place, home.SettingsFolder() + "registry/.lock");
    // The parent closes start[1] next, which releases every child into LoadInstallUuid while this
    // lock is still held.
    ASSERT_TRUE(store->Held());
    ::close(start[1]);
    // The deadline bounds the wait at 20 seconds, so a child that never blocks fails the test
    // instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Once all have been seen waiting together, each has looked. A second look could
    // miss one whose wait a signal interrupted for a moment (seen under ThreadSanitizer).
    bool allWaiting = false;
    while (!(allWaiting = WaitingForAFileLock(children) == children.size()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(allWaiting) << "not every program waited for the store's lock";
    // Releasing the lock lets the children go on and write their results one after another.
    store.reset();
    std::string seen;
    char buffer[512];
    // The read returns 0 only when every write end is closed, which happens once each child has
    // exited. The parent already closed its own write end.
    for (ssize_t n; (n = ::read(results[0], buffer, sizeof buffer)) > 0;)
        seen.append(buffer, static_cast<std::size_t>(n));
    ::close(results[0]);
    // Reaps every child so none is left behind as a zombie.
    while (::wait(nullptr) > 0) {
    }

    std::string stored;
    ASSERT_EQ(RegistryKey::Open("Software\\Pivrel", false)->Query("uuid", &stored), RegistryKey::ValueState::String);
    std::string expected;
    // Four copies of the stored value: each program must have reported exactly that identifier.
    for (int i = 0; i < kPrograms; ++i)
        expected += stored + "\n";
    EXPECT_EQ(seen, expected);
}

// A numeric identifier leaves InstallUuid empty and the stored file untouched, while the other
// settings still load.
TEST_F(ReadConfigTest, IdentifierOfAnotherTypeIsNeitherUsedNorReplaced)
{
    TempConfigHome::Write(UuidFile(), R"({"uuid":12345})");
    config = ReadConfig(controls, Unpackaged());
    EXPECT_TRUE(config.InstallUuid.empty());
    EXPECT_EQ(TempConfigHome::Read(UuidFile()), R"({"uuid":12345})");
    EXPECT_TRUE(controls.turnOff); // the rest still reads
}

// Any autostart entry turns the switch on, even one pointing to another path.
TEST_F(ReadConfigTest, AutostartEntryForAnotherPathStillReadsOn)
{
    ASSERT_TRUE(WriteAutostartEntry("/some/other/Pivrel"));
    config = ReadConfig(controls, Unpackaged());
    EXPECT_TRUE(controls.autoStart);
}

namespace {
struct PackagedCase {
    const char *name;
    std::optional<AppPackage::StartupTaskState> state;
    bool switchOn;
};
} // namespace

class PackagedReadTest : public ConfigFixture, public testing::WithParamInterface<PackagedCase> {};

// A packaged build hides the update button, uses the "WinStore" tag and gets no NewSetupPath. It
// makes exactly two package calls, in order. Only Enabled turns the switch on, and EnabledByPolicy
// leaves it off.
TEST_P(PackagedReadTest, PackagedClientUsesItsStartupTaskAndStoreTag)
{
    package.taskState = GetParam().state;
    ASSERT_TRUE(WriteAutostartEntry("/ignored")); // never consulted when packaged
    config = ReadConfig(controls, Packaged());

    EXPECT_TRUE(config.IsPackaged);
    EXPECT_FALSE(controls.checkUpdateVisible);
    EXPECT_EQ(config.ChannelTag, "WinStore");
    EXPECT_TRUE(config.NewSetupPath.empty());
    EXPECT_EQ(config.InstallUuid.size(), 38u);
    EXPECT_EQ(package.calls, (std::vector<std::string>{"RegisterRestart update 11", "LookUp Pivrel"}));
    EXPECT_EQ(controls.autoStart, GetParam().switchOn);
    // The switch is set only when the package reported a task state. With no task it is never
    // touched.
    const bool switchTouched =
        std::find(controls.log.begin(), controls.log.end(),
                  GetParam().switchOn ? "AutoStartSwitch on" : "AutoStartSwitch off") != controls.log.end();
    EXPECT_EQ(switchTouched, GetParam().state.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    TaskStates, PackagedReadTest,
    testing::Values(PackagedCase{"Enabled", AppPackage::StartupTaskState::Enabled, true},
                    PackagedCase{"Disabled", AppPackage::StartupTaskState::Disabled, false},
                    PackagedCase{"DisabledByUser", AppPackage::StartupTaskState::DisabledByUser, false},
                    PackagedCase{"DisabledByPolicy", AppPackage::StartupTaskState::DisabledByPolicy, false},
                    PackagedCase{"EnabledByPolicy", AppPackage::StartupTaskState::EnabledByPolicy, false},
                    PackagedCase{"NoStartupTask", std::nullopt, false}),
    [](const testing::TestParamInfo<PackagedCase> &param) { return std::string(param.param.name); });

// A name made only of whitespace counts as unpackaged, so the package is never called. A padded
// name comes back trimmed.
TEST_F(ReadConfigTest, BlankPackageNameMeansUnpackaged)
{
    package.fullName = "  \t ";
    config = ReadConfig(controls, Packaged());
    EXPECT_FALSE(config.IsPackaged);
    EXPECT_TRUE(package.calls.empty());
    EXPECT_EQ(GetUwpFullName(package), "");
    package.fullName = " Pivrel_1 ";
    EXPECT_EQ(GetUwpFullName(package), "Pivrel_1");
}

// With a numeric or truncated identifier store, a packaged build keeps the built-in tag, leaves
// InstallUuid empty and leaves the store as it was.
TEST_F(ReadConfigTest, PackagedClientWithoutAUsableIdentifierKeepsTheBuiltInTag)
{
    for (const char *store : {R"({"uuid":12345})", "{\"uuid\":"}) {
        SCOPED_TRACE(store);
        TempConfigHome::Write(UuidFile(), store);
        FakeConfigControls fresh;
        config = ReadConfig(fresh, Packaged());
        EXPECT_TRUE(config.IsPackaged);
        EXPECT_TRUE(config.InstallUuid.empty());
        EXPECT_EQ(config.ChannelTag, kBuiltInChannelTag);
        EXPECT_EQ(TempConfigHome::Read(UuidFile()), store);
    }
}
