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

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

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

    // A second run there finds no installation any more and changes nothing.
    WriteUninstaller(folder + "Uninstall");
    const Run again = RunToEnd(folder + "Uninstall");
    ASSERT_TRUE(again.Ended);
    EXPECT_EQ(again.ExitCode, 1u);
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

    const Run run = RunToEnd(other + "Uninstall");
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_NE(run.Errors.find("nothing was removed"), std::string::npos) << run.Errors;
    for (const char *name : {"adb", "wizard/brand.cfg", "Uninstall"})
        EXPECT_TRUE(fs::exists(other + name)) << name;
    EXPECT_EQ(EntryValue(kUninstallKey, "UninstallString"), InstallFolder() + "Uninstall");
    EXPECT_TRUE(Hits().empty());
}

struct BrokenCase {
    const char *name;
    enum { WrongPassword, DamagedPackage, UnwritableFolder } broken;
    const char *line; // what the job says
};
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
    }

    const Run run = InstallByClick(setup);
    EXPECT_FALSE(run.Ended);
    EXPECT_NE(run.Errors.find(GetParam().line), std::string::npos) << run.Errors;
    EXPECT_FALSE(fs::exists(InstallFolder() + "Uninstall"));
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
    testing::Values(BrokenCase{"WrongPassword", BrokenCase::WrongPassword, "could not be extracted"},
                    BrokenCase{"DamagedPackage", BrokenCase::DamagedPackage, "could not be extracted"},
                    BrokenCase{"UnwritableFolder", BrokenCase::UnwritableFolder, "Pivrel/"}),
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

// A file system of a given size at a folder, in the test's own mount namespace; gone with the object.
class ScopedTmpfs {
public:
    ScopedTmpfs(const std::string &folder, std::uintmax_t bytes) : folder_(folder)
    {
        fs::create_directories(folder);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~ScopedTmpfs()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    ScopedTmpfs(const ScopedTmpfs &) = delete;
    ScopedTmpfs &operator=(const ScopedTmpfs &) = delete;
    bool Mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

TEST_F(SetupRoad, AnUpdateThatDoesNotFitSaysSoAndChangesNothing)
{
    REQUIRE_OWN_PID_NAMESPACE();
    const std::string folder = InstallFolder();
    // Room for the installer's uninstaller and a small client, not for the real one.
    const ScopedTmpfs disk(folder, fs::file_size(PIVREL_SETUP) + (1u << 20));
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

} // namespace
} // namespace pivrel::test
