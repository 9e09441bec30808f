// The start-up steps before the role is taken, and the card's two heights.
#include "installer/SetupStart.h"
#include "installer/SetupWindow.h"
#include "platform/registry/RegistryKey.h"
#include "tests/platform/TempConfigHome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <regex>

using namespace pivrel;
using pivrel::test::TempConfigHome;

namespace {

// Builds an in-memory setup program: the bytes "ELF" followed by resources "VER" (the version
// text) and "7ZA", plus "pak" only when withPackage is set; the resource table is then parsed back
// from those same bytes.
SetupProgram Program(const std::string &path, bool withPackage, const std::string &version = "1.5.1")
{
    SetupProgram program;
    program.Path = path;
    std::vector<std::pair<std::string, std::string>> resources = {{"VER", version}, {"7ZA", "7za"}};
    if (withPackage)
        resources.emplace_back("pak", "package");
    // Dereferences the optional result of AppendResources directly, so every call here expects
    // appending to succeed.
    program.Bytes = *AppendResources("ELF", resources);
    program.Table = ParseResourceTrailer(program.Bytes);
    return program;
}

// Reads a string value, or returns nullopt when the key cannot be opened without creating it or
// the value is not of string type, so "absent" and "wrong type" look the same to the table test.
std::optional<std::string> Value(const char *key, const char *name)
{
    std::string text;
    const std::optional<RegistryKey> opened = RegistryKey::Open(key, false);
    if (!opened || opened->Query(name, &text) != RegistryKey::ValueState::String)
        return std::nullopt;
    return text;
}

void Store(const char *key, const char *name, const std::string &value)
{
    // Opens the key with creation allowed; because ASSERT_TRUE returns only from this helper, the
    // calling test still runs after a failed write.
    ASSERT_TRUE(RegistryKey::Open(key, true)->WriteString(name, value));
}

} // namespace

// For the stored fields, nullopt means the value is never written, while an empty string means it
// is written as empty; the cases test these two states separately.
struct StartCase {
    const char *name;
    const char *programName;
    std::optional<std::string> storedFl;
    std::optional<std::string> storedUuid;
    std::optional<std::string> uninstallString;
    std::string expectedTag;
    std::optional<std::string> expectedFl; // "fl" afterwards
    bool keepsUuid;                        // the stored "uuid" stays; otherwise a new one is made
    bool updateLook;
};
void PrintTo(const StartCase &c, std::ostream *out) { *out << c.name; }

class SetupStartTable : public testing::TestWithParam<StartCase> {};

// Values are written before StartSetup runs, so these cases check what start-up does with an
// existing "fl", "uuid" or "UninstallString".
TEST_P(SetupStartTable, TakesTheTagKeepsOrMakesTheValuesAndChoosesTheLook)
{
    const StartCase &c = GetParam();
    TempConfigHome home;
    if (c.storedFl)
        Store(kPivrelKey, "fl", *c.storedFl);
    if (c.storedUuid)
        Store(kPivrelKey, "uuid", *c.storedUuid);
    if (c.uninstallString)
        Store(kUninstallKey, "UninstallString", *c.uninstallString);

    // Only the file name decides the tag, even though the folder "jo.x" contains a dot:
    // "PivrelSetup.abc.def" gives "abc.def", meaning everything after the first dot, and
    // "PivrelSetup" gives "".
    const SetupStart start = StartSetup(Program(std::string("/home/jo.x/Downloads/") + c.programName, true));
    EXPECT_TRUE(start.HasPackage);
    EXPECT_EQ(start.Texts.SetupVersion, "1.5.1");
    EXPECT_EQ(start.Texts.ChannelTag, c.expectedTag);
    // "fl" is written only when it was never stored: tag "new" over stored "old" leaves "old", a
    // stored "" stays "", and no tag with nothing stored leaves no value at all.
    EXPECT_EQ(Value(kPivrelKey, "fl"), c.expectedFl);
    const std::optional<std::string> uuid = Value(kPivrelKey, "uuid");
    ASSERT_TRUE(uuid);
    // The id handed to the window texts must be the same one now stored under "uuid".
    EXPECT_EQ(start.Texts.InstallUuid, *uuid);
    if (c.keepsUuid) {
        EXPECT_EQ(*uuid, *c.storedUuid);
    } else {
        // A new id must be an upper-case, braced GUID whose version digit is 4 and whose variant
        // digit is 8, 9, A or B; a stored empty "uuid" counts as missing and is replaced.
        const std::regex guid(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})");
        EXPECT_TRUE(std::regex_match(*uuid, guid)) << *uuid;
    }
    // The update look is chosen exactly when InstallDir is non-empty. InstallDir copies
    // UninstallString even when that path no longer exists, for example "/gone/folder/Uninstall",
    // while an empty string keeps the install look.
    EXPECT_EQ(!start.Texts.InstallDir.empty(), c.updateLook);
    if (c.updateLook) {
        EXPECT_EQ(start.Texts.InstallDir, *c.uninstallString);
    }
}

// The name lambda turns each case's name into the test-name suffix, and PrintTo shows the same
// name in failure messages.
INSTANTIATE_TEST_SUITE_P(
    Starts, SetupStartTable,
    testing::Values(
        StartCase{"FreshWithTag", "PivrelSetup.abc", {}, {}, {}, "abc", "abc", false, false},
        StartCase{"FreshWithoutTag", "PivrelSetup", {}, {}, {}, "", std::nullopt, false, false},
        StartCase{"DottedTag", "PivrelSetup.abc.def", {}, {}, {}, "abc.def", "abc.def", false, false},
        StartCase{"StoredTagSurvivesAnotherTag", "PivrelSetup.new", "old", {}, {}, "new", "old", false, false},
        StartCase{"EmptyStoredTagStaysEmpty", "PivrelSetup.new", "", {}, {}, "new", "", false, false},
        StartCase{"StoredUuidKept",
                  "PivrelSetup",
                  {},
                  "{11111111-2222-4333-8444-555555555555}",
                  {},
                  "",
                  std::nullopt,
                  true,
                  false},
        StartCase{"EmptyUuidReplaced", "PivrelSetup", {}, "", {}, "", std::nullopt, false, false},
        StartCase{"StaleUninstallStringStillUpdates",
                  "PivrelSetup",
                  {},
                  {},
                  "/gone/folder/Uninstall",
                  "",
                  std::nullopt,
                  false,
                  true},
        StartCase{"EmptyUninstallStringInstalls", "PivrelSetup", {}, {}, "", "", std::nullopt, false, false}),
    [](const testing::TestParamInfo<StartCase> &param) { return std::string(param.param.name); });

TEST(SetupStart, WithoutAPackageItIsTheUninstallerAndTouchesNothing)
{
    TempConfigHome home;
    // Without a "pak" resource, StartSetup takes the uninstaller role.
    const SetupStart start = StartSetup(Program("/opt/Pivrel/Uninstall", false));
    EXPECT_FALSE(start.HasPackage);
    EXPECT_EQ(start.Texts.SetupVersion, "1.5.1");
    // No value is written, so the key still cannot be opened without creating it.
    EXPECT_FALSE(RegistryKey::Open(kPivrelKey, false));
}

TEST(SetupStart, AVersionThatIsNoTextIsLeftEmpty)
{
    TempConfigHome home;
    // Version bytes that are not valid text give an empty version, while the program still counts
    // as a setup.
    EXPECT_EQ(StartSetup(Program("/tmp/PivrelSetup", true, "\xff\xfe")).Texts.SetupVersion, "");
    SetupProgram damaged = Program("/tmp/PivrelSetup", true);
    // Dropping the last byte leaves a trailer that parses to no version and no package.
    damaged.Bytes.pop_back();
    damaged.Table = ParseResourceTrailer(damaged.Bytes);
    const SetupStart start = StartSetup(damaged);
    EXPECT_EQ(start.Texts.SetupVersion, "");
    EXPECT_FALSE(start.HasPackage);
}

TEST(SetupWindow, AdvancedSettingsGrowsTheCardTo329AndBackTo273)
{
    TempConfigHome home;
    const SetupProgram program = Program("/tmp/PivrelSetup", true);
    // Empty texts mean InstallDir is empty, which gives the install look; the combo box takes the
    // given folders, and the first one is selected.
    SetupWindow window(program, {}, {"/home/jo/.local/share/Pivrel", "/mnt/data/Pivrel"});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Install Pivrel"));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    // PanelTag records the collapsed card height and equals the panel's starting height.
    EXPECT_EQ(window.PanelTag, 273);
    EXPECT_EQ(window.MainPanel->height(), 273);
    EXPECT_EQ(window.DriveComboBox->currentText(), QStringLiteral("/home/jo/.local/share/Pivrel"));
    window.CheckBox->setChecked(true);
    // Showing the advanced settings adds 56 pixels, from 273 to 329, enough for the folder row
    // that the next check places above the progress bar.
    EXPECT_EQ(window.MainPanel->height(), 329);
    // The "Install to:" row shows above the bar.
    EXPECT_LT(window.DriveComboBox->geometry().bottom(), window.ProgressBar->geometry().top());
    window.CheckBox->setChecked(false);
    EXPECT_EQ(window.MainPanel->height(), 273);
}

TEST(SetupWindow, UpdateLookOffersNoFolderChoice)
{
    TempConfigHome home;
    const SetupProgram program = Program("/tmp/PivrelSetup", true);
    SetupTexts texts;
    texts.InstallDir = "/opt/Pivrel/Uninstall";
    // A non-empty InstallDir switches the window to the update look whatever folders are passed.
    SetupWindow window(program, texts, {});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Update Pivrel"));
    EXPECT_EQ(window.InstallButton->text(), QStringLiteral("Update Now"));
    EXPECT_TRUE(window.CheckBox->isHidden());
    EXPECT_EQ(window.DriveComboBox->count(), 0);
    // The update look offers no folder choice: the checkbox is hidden, the combo box is empty and
    // PanelTag is 0, not 273.
    EXPECT_EQ(window.PanelTag, 0);
}

struct DragCase {
    const char *name;
    // The press point is in window coordinates, and the mouse then moves by (40, 25) from it.
    QPoint press; // in the window
    Qt::MouseButton button;
    bool drags;
};
void PrintTo(const DragCase &c, std::ostream *out) { *out << c.name; }

class SetupWindowDrag : public testing::TestWithParam<DragCase> {};

// Without a window manager to move it, the card follows the mouse itself.
TEST_P(SetupWindowDrag, APressOnTheCardOrItsPicturesAndLabelsDragsTheWindow)
{
    TempConfigHome home;
    const SetupProgram program = Program("/tmp/PivrelSetup", true);
    SetupWindow window(program, {}, {"/home/jo/.local/share/Pivrel"});
    window.move(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();
    // Any change of window position after the move counts as a drag; the row and column are
    // printed on failure.
    QTest::mousePress(window.windowHandle(), GetParam().button, {}, GetParam().press);
    // No release: a click on the install button would start the job.
    QTest::mouseMove(window.windowHandle(), GetParam().press + QPoint(40, 25));
    EXPECT_EQ(window.pos() != start, GetParam().drags) << window.pos().x() << "," << window.pos().y();
}

// Presses on the free card, the icon or the title drag with the left, right or middle button,
// while presses on the install button or the checkbox never drag, whichever button is used.
INSTANTIATE_TEST_SUITE_P(Presses, SetupWindowDrag,
                         testing::Values(DragCase{"FreeCardLeft", {30, 260}, Qt::LeftButton, true},
                                         DragCase{"FreeCardRight", {30, 260}, Qt::RightButton, true},
                                         DragCase{"Icon", {140, 140}, Qt::LeftButton, true},
                                         DragCase{"Title", {420, 80}, Qt::MiddleButton, true},
                                         DragCase{"InstallButton", {16 + 416, 16 + 200}, Qt::LeftButton, false},
                                         DragCase{"InstallButtonRight", {16 + 416, 16 + 200}, Qt::RightButton, false},
                                         DragCase{"CheckBox", {16 + 60, 16 + 233}, Qt::LeftButton, false},
                                         DragCase{"CheckBoxMiddle", {16 + 60, 16 + 233}, Qt::MiddleButton, false}),
                         [](const testing::TestParamInfo<DragCase> &param) { return std::string(param.param.name); });
