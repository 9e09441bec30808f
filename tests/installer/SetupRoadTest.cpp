// PivrelSetup end to end: install, update and uninstall as a user does them,
// and the ways they must fail without leaving anything behind.
#include "SetupRoadHarness.h"

#include "installer/ResourceTrailer.h"
#include "installer/SetupTexts.h"
#include "platform/registry/RegistryKey.h"

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace pivrel::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Paths(const std::vector<StatHit> &hits)
{
    std::vector<std::string> paths;
    for (const StatHit &hit : hits)
        paths.push_back(hit.Path);
    return paths;
}

// Temporary files of the installer; the client it starts may keep its own there.
std::vector<std::string> SetupTemporaries(const std::string &folder)
{
    std::vector<std::string> left;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("pivrel-setup", 0) == 0)
            left.push_back(entry.path().string());
    return left;
}

// Continuous integration must run these tests: there a missing namespace is a failure, not a skip.
#define REQUIRE_OWN_PID_NAMESPACE()                                                                                    \
    if (!InOwnPidNamespace()) {                                                                                        \
        if (RunByContinuousIntegration())                                                                              \
            GTEST_FAIL() << "no PID namespace of its own (own-pid-namespace could not make one)";                      \
        GTEST_SKIP() << "needs a PID namespace of its own: ends by name would reach this user's other processes";      \
    }

TEST_F(SetupRoad, AFreshInstallByClickRecordsItselfAndStartsTheClient)
{
    REQUIRE_OWN_PID_NAMESPACE();
    const Run run = InstallByClick(Download("PivrelSetup.abc"));
    ASSERT_TRUE(run.Ended) << run.Errors;
    EXPECT_EQ(run.ExitCode, 0u);

    const std::string folder = InstallFolder();
    EXPECT_TRUE(AwaitProcess(folder + "Pivrel", true, 20s));
    // The uninstaller is this installer without its package, complete and executable.
    const std::string uninstaller = ReadFile(folder + "Uninstall");
    const std::optional<ResourceTable> table = ParseResourceTrailer(uninstaller);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Find("pak"), nullptr);
    EXPECT_NE(table->Find("VER"), nullptr);
    EXPECT_EQ(::access((folder + "Uninstall").c_str(), X_OK), 0);
    EXPECT_FALSE(fs::exists(folder + "Uninstall.tmp"));
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        EXPECT_TRUE(entry.path().filename() == "Pivrel" || entry.path().filename() == "Pivrel.png" ||
                    entry.path().filename() == "Uninstall")
            << entry.path();
    // The client comes without debug information or symbol table; its icon beside it.
    const std::string sections = Capture({"readelf", "--section-headers", "--wide", folder + "Pivrel"});
    EXPECT_NE(sections.find(".text"), std::string::npos) << sections;
    EXPECT_EQ(sections.find(".debug_"), std::string::npos);
    EXPECT_EQ(sections.find(".symtab"), std::string::npos);
    // So does the uninstaller, the installer's own program.
    const std::string own = Capture({"readelf", "--section-headers", "--wide", folder + "Uninstall"});
    EXPECT_NE(own.find(".text"), std::string::npos) << own;
    EXPECT_EQ(own.find(".debug_"), std::string::npos);
    EXPECT_EQ(ReadFile(folder + "Pivrel.png").substr(0, 8), "\x89PNG\r\n\x1a\n");

    for (const std::string &shortcut : {DesktopShortcut(), MenuShortcut()}) {
        const std::string text = ReadFile(shortcut);
        EXPECT_NE(text.find("\nExec=" + folder + "Pivrel\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nPath=" + folder + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nIcon=" + folder + "Pivrel.png\n"), std::string::npos) << text;
        EXPECT_NE(fs::status(shortcut).permissions() & fs::perms::owner_exec, fs::perms::none);
    }
    EXPECT_EQ(EntryValue(kUninstallKey, "UninstallString"), folder + "Uninstall");
    EXPECT_EQ(EntryValue(kUninstallKey, "DisplayIcon"), folder + "Pivrel");
    EXPECT_EQ(EntryValue(kUninstallKey, "DisplayName"), "Pivrel");
    EXPECT_EQ(EntryValue(kUninstallKey, "DisplayVersion"), PIVREL_VERSION);
    EXPECT_EQ(EntryValue(kUninstallKey, "Publisher"), "https://pivrel.example");
    EXPECT_EQ(EntryValue(kPivrelKey, "fl"), "abc");

    const std::vector<StatHit> hits = Hits();
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].Path, "/stat/install/");
    EXPECT_EQ(hits[0].Fl, "abc");
    EXPECT_EQ(hits[0].Version, PIVREL_VERSION);
    EXPECT_EQ(hits[0].Uuid, EntryValue(kPivrelKey, "uuid"));
    EXPECT_EQ(SetupTemporaries(TempDir()), std::vector<std::string>{});
}

TEST_F(SetupRoad, AnUpdateRunsTheOldUninstallerFirstAndInstallsIntoTheSameFolder)
{
    REQUIRE_OWN_PID_NAMESPACE();
    ASSERT_TRUE(InstallByClick(Download("PivrelSetup.abc")).Ended);
    const std::string folder = InstallFolder();
    ASSERT_TRUE(AwaitProcess(folder + "Pivrel", true, 20s));
    std::ofstream(folder + "left-by-an-old-package") << "stays";

    const Run update = InstallByClick(Download("PivrelSetup.new"), "Update Pivrel");
    ASSERT_TRUE(update.Ended) << update.Errors;
    EXPECT_EQ(update.ExitCode, 0u);
    // The old uninstaller was waited for: its request came before the update's.
    EXPECT_EQ(Paths(Hits()), (std::vector<std::string>{"/stat/install/", "/stat/uninstall/", "/stat/updateinstall/"}));
    EXPECT_EQ(Hits()[2].Fl, "new");
    EXPECT_EQ(Hits()[1].Fl, "abc"); // the stored tag
    EXPECT_EQ(EntryValue(kPivrelKey, "fl"), "abc");
    EXPECT_TRUE(fs::exists(folder + "left-by-an-old-package"));
    EXPECT_TRUE(fs::exists(folder + "Uninstall"));
    EXPECT_EQ(EntryValue(kUninstallKey, "UninstallString"), folder + "Uninstall");
    EXPECT_TRUE(AwaitProcess(folder + "Pivrel", true, 20s));
    EXPECT_EQ(SetupTemporaries(TempDir()), std::vector<std::string>{});
}

TEST_F(SetupRoad, UninstallRemovesWhatItInstalledAndEndsOnlyItsOwnPrograms)
{
    REQUIRE_OWN_PID_NAMESPACE();
    ASSERT_TRUE(InstallByClick(Download("PivrelSetup.abc")).Ended);
    const std::string folder = InstallFolder();
    ASSERT_TRUE(AwaitProcess(folder + "Pivrel", true, 20s));
    // Programs of the same names elsewhere: another installation's client, an adb server of the system.
    std::vector<std::pair<std::string, ProcessHandle>> strangers;
    for (const std::string &program : {Root() / "other/Pivrel", Root() / "sdk/adb"}) {
        fs::create_directories(fs::path(program).parent_path());
        fs::copy_file("/bin/sleep", program);
        strangers.emplace_back(program, SpawnProcess({{program, "600"}}));
        ASSERT_TRUE(AwaitProcess(program, true, 20s)) << program;
    }
    // A wizard folder that is a link: the link goes, what it points to stays.
    const std::string elsewhere = Root() / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere + "/brand.cfg") << "{}";
    fs::create_directory_symlink(elsewhere, folder + "wizard");
    std::ofstream(folder + "piv-rel") << "server";
    std::ofstream(folder + "notes.txt") << "mine";
    const std::string uuid = *EntryValue(kPivrelKey, "uuid");

    const Run run = RunToEnd(folder + "Uninstall");
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.ExitCode, 0u) << run.Errors;
    EXPECT_TRUE(AwaitProcess(folder + "Pivrel", false, 5s));
    for (auto &[program, process] : strangers) {
        EXPECT_NE(ProcessOf(program), 0) << program << " was ended";
        process.Terminate();
    }
    for (const char *name : {"Pivrel", "Pivrel.png", "piv-rel", "wizard", "Uninstall"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder + name))) << name;
    EXPECT_TRUE(fs::exists(elsewhere + "/brand.cfg"));
    EXPECT_TRUE(fs::exists(folder + "notes.txt"));
    EXPECT_FALSE(fs::exists(DesktopShortcut()));
    EXPECT_FALSE(fs::exists(MenuShortcut()));
    EXPECT_FALSE(EntryValue(kUninstallKey, "UninstallString"));
    EXPECT_EQ(EntryValue(kPivrelKey, "uuid"), uuid);
    EXPECT_EQ(EntryValue(kPivrelKey, "fl"), "abc");
    const std::vector<StatHit> hits = Hits();
    ASSERT_EQ(Paths(hits), (std::vector<std::string>{"/stat/install/", "/stat/uninstall/"}));
    EXPECT_EQ(hits[1].Uuid, uuid);
    EXPECT_EQ(hits[1].Fl, "abc");

    // A second run there finds no installation any more, changes nothing and says so.
    WriteUninstaller(folder + "Uninstall");
    const Run again = RunAnswering(folder + "Uninstall");
    ASSERT_TRUE(again.Ended);
    EXPECT_EQ(again.ExitCode, 1u);
    EXPECT_TRUE(again.MessageShown);
    EXPECT_NE(again.Errors.find("is not a Pivrel installation; nothing was removed"), std::string::npos)
        << again.Errors;
    EXPECT_TRUE(fs::exists(folder + "notes.txt"));
    EXPECT_EQ(Hits().size(), 2u);
}

TEST_F(SetupRoad, AnUninstallerCopiedIntoAnUnrelatedFolderChangesNothing)
{
    REQUIRE_OWN_PID_NAMESPACE();
    ASSERT_TRUE(RegistryKey::Open(kUninstallKey, true)->WriteString("UninstallString", InstallFolder() + "Uninstall"));
    const std::string other = Root() / "other/";
    fs::create_directories(other + "wizard");
    std::ofstream(other + "adb") << "someone's adb";
    std::ofstream(other + "wizard/brand.cfg") << "{}";
    WriteUninstaller(other + "Uninstall");

    const Run run = RunAnswering(other + "Uninstall");
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_TRUE(run.MessageShown);
    EXPECT_NE(run.Errors.find("nothing was removed"), std::string::npos) << run.Errors;
    for (const char *name : {"adb", "wizard/brand.cfg", "Uninstall"})
        EXPECT_TRUE(fs::exists(other + name)) << name;
    EXPECT_EQ(EntryValue(kUninstallKey, "UninstallString"), InstallFolder() + "Uninstall");
    EXPECT_TRUE(Hits().empty());
}

// A bad download: the installer cannot read its own resources, so it takes the uninstall role.
class DamagedSetup : public SetupRoad, public testing::WithParamInterface<DownloadDamage> {};

TEST_P(DamagedSetup, SaysSoInAWindowAndChangesNothing)
{
    const std::string bytes = DamagedDownload(GetParam());
    const std::string setup = Download("PivrelSetup", &bytes);

    const Run run = RunAnswering(setup);
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_TRUE(run.MessageShown);
    EXPECT_NE(run.Errors.find(setup + " is damaged"), std::string::npos) << run.Errors;
    EXPECT_TRUE(fs::exists(setup));
    EXPECT_FALSE(fs::exists(InstallFolder()));
    EXPECT_TRUE(Hits().empty());
}

INSTANTIATE_TEST_SUITE_P(Downloads, DamagedSetup, EveryDownloadDamage(), DownloadDamageName);

// A tmpfs mounted over a folder for the test's life; the test's own mount namespace keeps it from the system.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string &folder, const std::string &size) : folder_(folder)
    {
        fs::create_directories(folder);
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

struct BrokenCase {
    const char *name;
    enum { WrongPassword, DamagedPackage, UnwritableFolder, FullDisk, NoRoomForTheUninstaller } broken;
    const char *line;      // what the job says
    bool namesFolder;      // followed by the install folder
    bool sevenZipExitCode; // the line on stderr keeps 7-Zip's exit code
};

// The names in a folder; none when there is no such folder.
std::optional<std::vector<std::string>> Names(const std::string &folder)
{
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    if (error)
        return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}
void PrintTo(const BrokenCase &c, std::ostream *out) { *out << c.name; }

class BrokenInstall : public SetupRoad, public testing::WithParamInterface<BrokenCase> {};

// The job ends visibly and records nothing, starts nothing and leaves no temporary file.
TEST_P(BrokenInstall, EndsWithALineOnTheCardAndLeavesNothing)
{
    REQUIRE_OWN_PID_NAMESPACE();
    std::string setup = Download("PivrelSetup");
    switch (GetParam().broken) {
    case BrokenCase::WrongPassword: {
        const std::string bytes = SetupWithPackage(PackageWithPassword("not the password"));
        setup = Download("PivrelSetup.wrong", &bytes);
        break;
    }
    case BrokenCase::DamagedPackage: {
        const std::string bytes = SetupWithPackage(DamagedPackage());
        setup = Download("PivrelSetup.damaged", &bytes);
        break;
    }
    case BrokenCase::UnwritableFolder:
        if (::getuid() == 0) {
            SetDataHome("/sys/"); // not even root makes folders there
        } else {
            fs::create_directories(InstallFolder());
            fs::permissions(InstallFolder(), fs::perms::owner_read | fs::perms::owner_exec);
        }
        break;
    case BrokenCase::FullDisk:
        break;
    case BrokenCase::NoRoomForTheUninstaller: {
        const std::string bytes = SetupWithPackage(SmallClientPackage({{"Pivrel.png", "icon"}}));
        setup = Download("PivrelSetup.small", &bytes);
        break;
    }
    }
    // Far too small for the client, even stripped (near 1 MB); or room for a small client,
    // not for the uninstaller (the installer without its package, over 2 MB).
    std::optional<SmallFileSystem> small;
    if (GetParam().broken == BrokenCase::FullDisk)
        small.emplace(InstallFolder(), "256k");
    else if (GetParam().broken == BrokenCase::NoRoomForTheUninstaller)
        small.emplace(InstallFolder(), "512k");
    if (small && !small->Mounted())
        GTEST_SKIP() << "cannot mount a small file system here (needs root in the test's mount namespace)";
    // A user's file there stays.
    if (small)
        std::ofstream(InstallFolder() + "notes.txt") << "mine";
    const std::optional<std::vector<std::string>> before = Names(InstallFolder());

    const Run run = InstallByClick(setup);
    EXPECT_FALSE(run.Ended);
    const std::string line = GetParam().line + (GetParam().namesFolder ? InstallFolder() : std::string()) +
                             (GetParam().sevenZipExitCode ? " (7-Zip exit code 2)" : "");
    EXPECT_NE(run.Errors.find(line), std::string::npos) << run.Errors;
    EXPECT_EQ(Names(InstallFolder()), before) << "the folder keeps files of the failed install";
    if (small) {
        EXPECT_EQ(ReadFile(InstallFolder() + "notes.txt"), "mine");
    }
    EXPECT_FALSE(fs::exists(DesktopShortcut()));
    EXPECT_FALSE(fs::exists(MenuShortcut()));
    EXPECT_FALSE(EntryValue(kUninstallKey, "UninstallString"));
    EXPECT_EQ(ProcessOf(InstallFolder() + "Pivrel"), 0);
    EXPECT_EQ(SetupTemporaries(TempDir()), std::vector<std::string>{});
    // Reported all the same: the request goes out before the extraction.
    EXPECT_EQ(Paths(Hits()), std::vector<std::string>{"/stat/install/"});
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, BrokenInstall,
    testing::Values(BrokenCase{"WrongPassword", BrokenCase::WrongPassword, "Wrong package password", false, true},
                    BrokenCase{"DamagedPackage", BrokenCase::DamagedPackage, "The package is damaged", false, true},
                    BrokenCase{"UnwritableFolder", BrokenCase::UnwritableFolder, "", true, false},
                    BrokenCase{"FullDisk", BrokenCase::FullDisk, "Not enough space in ", true, false},
                    BrokenCase{"NoRoomForTheUninstaller", BrokenCase::NoRoomForTheUninstaller, "Not enough space in ",
                               true, false}),
    [](const testing::TestParamInfo<BrokenCase> &param) { return std::string(param.param.name); });

TEST_F(SetupRoad, AFolderWithBlanksQuotesDollarsAndPercentsWorksAndItsShortcutLaunches)
{
    REQUIRE_OWN_PID_NAMESPACE();
    SetDataHome(Root() / "my $HOME \"q\" it's `x` 100%f\\/");
    const Run run = InstallByClick(Download("PivrelSetup"));
    ASSERT_TRUE(run.Ended) << run.Errors;
    const std::string client = InstallFolder() + "Pivrel";
    const pid_t started = [&] { return AwaitProcess(client, true, 20s) ? ProcessOf(client) : 0; }();
    ASSERT_NE(started, 0);
    ::kill(started, SIGKILL);
    ASSERT_TRUE(AwaitProcess(client, false, 10s));

    // The menu's shortcut, through GLib's launcher, starts exactly this client.
    Capture({"gio", "launch", MenuShortcut()});
    EXPECT_TRUE(AwaitProcess(client, true, 20s));
}

TEST_F(SetupRoad, AnExistingShortcutIsLeftAsItWas)
{
    REQUIRE_OWN_PID_NAMESPACE();
    std::ofstream(DesktopShortcut()) << "[Desktop Entry]\nName=Mine\n";
    ASSERT_TRUE(InstallByClick(Download("PivrelSetup")).Ended);
    EXPECT_EQ(ReadFile(DesktopShortcut()), "[Desktop Entry]\nName=Mine\n");
    EXPECT_NE(ReadFile(MenuShortcut()).find("Exec=" + InstallFolder() + "Pivrel"), std::string::npos);
}

TEST_F(SetupRoad, LinksInTheFolderAreReplacedAndWhatTheyPointToIsNeverWritten)
{
    REQUIRE_OWN_PID_NAMESPACE();
    const std::string folder = InstallFolder();
    const std::string outside = Root() / "outside";
    fs::create_directories(outside + "/folder");
    std::ofstream(outside + "/file") << "theirs";
    fs::create_directories(folder);
    fs::create_directory_symlink(outside + "/folder", folder + "wizard");
    fs::create_symlink(outside + "/file", folder + "piv-rel");
    const std::string bytes = SetupWithPackage(SmallClientPackage({{"wizard/brand.cfg", "{}"}, {"piv-rel", "server"}}));

    const Run run = InstallByClick(Download("PivrelSetup", &bytes));
    ASSERT_TRUE(run.Ended) << run.Errors;
    EXPECT_EQ(run.ExitCode, 0u);
    EXPECT_TRUE(fs::is_empty(outside + "/folder"));
    EXPECT_EQ(ReadFile(outside + "/file"), "theirs");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder + "wizard")));
    EXPECT_EQ(ReadFile(folder + "wizard/brand.cfg"), "{}");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder + "piv-rel")));
    EXPECT_EQ(ReadFile(folder + "piv-rel"), "server");
    // Nothing of the extraction's own folder stays.
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

TEST_F(SetupRoad, AnUpdateThatDoesNotFitSaysSoAndChangesNothing)
{
    REQUIRE_OWN_PID_NAMESPACE();
    const std::string folder = InstallFolder();
    // Room for the installer's uninstaller and a small client, not for the real one.
    const SmallFileSystem disk(folder, std::to_string(fs::file_size(PIVREL_SETUP) + (1u << 20)));
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a file system needs root: " << std::strerror(errno);
    const std::string small = SetupWithPackage(SmallClientPackage());
    const Run install = InstallByClick(Download("PivrelSetup.abc", &small));
    ASSERT_TRUE(install.Ended) << install.Errors;
    const std::string uninstaller = ReadFile(folder + "Uninstall");
    ASSERT_FALSE(uninstaller.empty());
    // The disk then fills up to 64 KiB.
    struct statvfs info {};
    ASSERT_EQ(::statvfs(folder.c_str(), &info), 0);
    const off_t ballast = static_cast<off_t>(info.f_bavail * info.f_frsize) - (64 << 10);
    const int fd = ::open((folder + "ballast").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::posix_fallocate(fd, 0, ballast), 0);
    ::close(fd);

    const Run update = InstallByClick(Download("PivrelSetup.new"), "Update Pivrel");
    EXPECT_FALSE(update.Ended);
    EXPECT_NE(update.Errors.find("Not enough space in " + folder), std::string::npos) << update.Errors;
    EXPECT_TRUE(ReadFile(folder + "Uninstall") == uninstaller) << "the uninstaller is gone or changed";
    EXPECT_EQ(::access((folder + "Uninstall").c_str(), X_OK), 0);
    EXPECT_TRUE(fs::is_regular_file(folder + "Pivrel"));
    EXPECT_TRUE(fs::exists(DesktopShortcut()));
    EXPECT_TRUE(fs::exists(MenuShortcut()));
    EXPECT_EQ(EntryValue(kUninstallKey, "UninstallString"), folder + "Uninstall");
    EXPECT_EQ(Paths(Hits()), std::vector<std::string>{"/stat/install/"});
    EXPECT_EQ(SetupTemporaries(TempDir()), std::vector<std::string>{});
}

struct UnreadableCase {
    const char *name;
    enum { WrongPassword, CutShort, DamagedData } broken;
    const char *line; // what the job says, with 7-Zip's exit code on stderr
};
void PrintTo(const UnreadableCase &c, std::ostream *out) { *out << c.name; }

class UnreadableUpdate : public SetupRoad, public testing::WithParamInterface<UnreadableCase> {};

// The package is read, and unpacked, before the old uninstaller runs: one that cannot be read
// or unpacked (its data broken behind headers that list fine) is named in the same words as a
// failed extraction, and the installation stays as it was.
TEST_P(UnreadableUpdate, SaysWhyAndChangesNothing)
{
    REQUIRE_OWN_PID_NAMESPACE();
    const std::string folder = InstallFolder();
    const std::string small = SetupWithPackage(SmallClientPackage());
    const Run install = InstallByClick(Download("PivrelSetup", &small));
    ASSERT_TRUE(install.Ended) << install.Errors;
    const std::string uninstaller = ReadFile(folder + "Uninstall");
    ASSERT_FALSE(uninstaller.empty());
    const std::string package = GetParam().broken == UnreadableCase::WrongPassword
                                    ? PackageWithPassword("not the password")
                                : GetParam().broken == UnreadableCase::CutShort ? DamagedPackage().substr(0, 4096)
                                                                                : DamagedPackage();
    const std::string bytes = SetupWithPackage(package);

    const Run update = InstallByClick(Download("PivrelSetup.new", &bytes), "Update Pivrel");
    EXPECT_FALSE(update.Ended);
    EXPECT_NE(update.Errors.find(std::string(GetParam().line) + " (7-Zip exit code 2)"), std::string::npos)
        << update.Errors;
    EXPECT_TRUE(ReadFile(folder + "Uninstall") == uninstaller) << "the uninstaller is gone or changed";
    EXPECT_EQ(ReadFile(folder + "Pivrel"), ReadFile("/bin/true"));
    EXPECT_TRUE(fs::exists(DesktopShortcut()));
    EXPECT_TRUE(fs::exists(MenuShortcut()));
    EXPECT_EQ(EntryValue(kUninstallKey, "UninstallString"), folder + "Uninstall");
    EXPECT_EQ(Paths(Hits()), std::vector<std::string>{"/stat/install/"});
    EXPECT_EQ(SetupTemporaries(TempDir()), std::vector<std::string>{});
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"Pivrel", "Uninstall"}));
}

INSTANTIATE_TEST_SUITE_P(
    Packages, UnreadableUpdate,
    testing::Values(UnreadableCase{"WrongPassword", UnreadableCase::WrongPassword, "Wrong package password"},
                    UnreadableCase{"CutShort", UnreadableCase::CutShort, "The package is damaged"},
                    UnreadableCase{"DamagedData", UnreadableCase::DamagedData, "The package is damaged"}),
    [](const testing::TestParamInfo<UnreadableCase> &param) { return std::string(param.param.name); });

// Once the old uninstaller runs, the card's close button no longer ends the installer: the
// update goes on to a whole new installation.
TEST_F(SetupRoad, TheCardDoesNotCloseWhileTheUpdateReplacesTheOldInstallation)
{
    REQUIRE_OWN_PID_NAMESPACE();
    const std::string folder = InstallFolder();
    const std::string small = SetupWithPackage(SmallClientPackage());
    ASSERT_TRUE(InstallByClick(Download("PivrelSetup", &small)).Ended);
    // The old uninstaller's request is held for seconds: the close button is clicked meanwhile.
    HoldStatistics();
    const Run update = InstallByClick(Download("PivrelSetup.new"), "Update Pivrel", [&] { return Hits().size() >= 2; });
    ASSERT_TRUE(update.Ended) << update.Errors;
    EXPECT_EQ(update.ExitCode, 0u);
    EXPECT_EQ(Paths(Hits()), (std::vector<std::string>{"/stat/install/", "/stat/uninstall/", "/stat/updateinstall/"}));
    EXPECT_EQ(::access((folder + "Uninstall").c_str(), X_OK), 0);
    EXPECT_TRUE(fs::is_regular_file(folder + "Pivrel.png"));
    EXPECT_NE(ReadFile(folder + "Pivrel"), ReadFile("/bin/true"));
    EXPECT_TRUE(fs::exists(DesktopShortcut()));
    EXPECT_TRUE(fs::exists(MenuShortcut()));
    EXPECT_EQ(EntryValue(kUninstallKey, "UninstallString"), folder + "Uninstall");
    EXPECT_TRUE(AwaitProcess(folder + "Pivrel", true, 20s));
}

TEST_F(SetupRoad, AStatisticsServiceThatNeverAnswersHoldsNoRoleForLong)
{
    REQUIRE_OWN_PID_NAMESPACE();
    HoldStatistics();
    const Run install = InstallByClick(Download("PivrelSetup"));
    ASSERT_TRUE(install.Ended) << install.Errors;
    EXPECT_EQ(install.ExitCode, 0u);
    ASSERT_TRUE(AwaitProcess(InstallFolder() + "Pivrel", true, 20s));
    const Run uninstall = RunToEnd(InstallFolder() + "Uninstall");
    ASSERT_TRUE(uninstall.Ended);
    EXPECT_EQ(uninstall.ExitCode, 0u) << uninstall.Errors;

    // Each request was given up after a few seconds, far below the client's one-minute limit.
    ASSERT_TRUE(AwaitCondition(
        [&] {
            const std::vector<StatHit> hits = Hits();
            return std::all_of(hits.begin(), hits.end(), [](const StatHit &hit) { return hit.HeldFor.has_value(); });
        },
        30s));
    const std::vector<StatHit> hits = Hits();
    ASSERT_EQ(Paths(hits), (std::vector<std::string>{"/stat/install/", "/stat/uninstall/"}));
    for (const StatHit &hit : hits)
        EXPECT_LT(*hit.HeldFor, 30s) << hit.Path;
}

// The installer's window in its install look, as it first shows over a large window that
// was open before (as the client's is when it offers an update); both end with the test.
class InstallWindow : public SetupRoad {
protected:
    void SetUp() override
    {
        other_ = SpawnProcess({{"xlogo", "-geometry", "1280x400+0+0"}});
        ASSERT_TRUE(AwaitCondition(
            [] {
                return !Capture({"xdotool", "search", "--onlyvisible", "--classname", "xlogo"}).empty();
            },
            90s));
        installer_ = SpawnProcess({{Download("PivrelSetup")}});
        window_ = AwaitWindow(installer_, "Install Pivrel");
    }
    void TearDown() override
    {
        installer_.Terminate();
        other_.Terminate();
    }

    static void PointerTo(int x, int y)
    {
        Capture({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
    }

    ProcessHandle other_;
    ProcessHandle installer_;
    std::string window_;
};

TEST_F(InstallWindow, IsCentredOnTheScreenAndWithoutACompositorShapedToTheCard)
{
    ASSERT_FALSE(window_.empty());
    // 640 x 360 in the middle of the 1280 x 800 screen, not in the free area the window manager would choose.
    EXPECT_EQ(GeometryOf(window_), (WindowGeometry{320, 220, 640, 360}));
    // No compositing manager runs here: the window is the card alone, and grows with it.
    EXPECT_EQ(ShapeOf(window_), (WindowGeometry{16, 16, 609, 273}));
    PointerTo(320 + 16 + 40 + 10, 220 + 16 + 224 + 9);
    Capture({"xdotool", "click", "1"});
    EXPECT_TRUE(AwaitCondition(
        [&] {
            return ShapeOf(window_) == WindowGeometry{16, 16, 609, 329};
        },
        30s))
        << "shape " << ShapeOf(window_).Height;
}

struct DragButton {
    const char *name;
    int number; // as xdotool names it
};
void PrintTo(const DragButton &b, std::ostream *out) { *out << b.name; }

class CardDrag : public InstallWindow, public testing::WithParamInterface<DragButton> {};

// With any button the card drags the window, and the drag ends when that button is released.
TEST_P(CardDrag, TheWindowFollowsThePointerOnlyWhileTheButtonIsHeld)
{
    ASSERT_FALSE(window_.empty());
    const WindowGeometry start = GeometryOf(window_);
    // A free part of the card, below "Advanced Settings".
    const int x = start.X + 30, y = start.Y + 268;
    const std::string button = std::to_string(GetParam().number);
    PointerTo(x, y);
    Capture({"xdotool", "mousedown", button});
    // The window manager or the card takes over the pointer once the press has reached it:
    // the pointer moves on in small steps until the window moves with it.
    int step = 0;
    EXPECT_TRUE(AwaitCondition(
        [&] {
            ++step;
            PointerTo(x + step, y + step);
            return GeometryOf(window_) != start;
        },
        30s));
    Capture({"xdotool", "mouseup", button});
    // Where the drag left it, once the last motion has been taken: the same place twice in a row.
    WindowGeometry released = GeometryOf(window_);
    AwaitCondition(
        [&] {
            const WindowGeometry now = GeometryOf(window_);
            const bool settled = now == released;
            released = now;
            return settled;
        },
        10s);
    EXPECT_FALSE(AwaitCondition(
        [&] {
            PointerTo(x + 200, y + 150);
            PointerTo(x + 199, y + 149);
            return GeometryOf(window_) != released;
        },
        3s))
        << "the window still follows the pointer, now at " << GeometryOf(window_).X << "," << GeometryOf(window_).Y;
}

INSTANTIATE_TEST_SUITE_P(Buttons, CardDrag,
                         testing::Values(DragButton{"Left", 1}, DragButton{"Middle", 2}, DragButton{"Right", 3}),
                         [](const testing::TestParamInfo<DragButton> &param) { return std::string(param.param.name); });

} // namespace
} // namespace pivrel::test
