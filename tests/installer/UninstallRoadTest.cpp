// The real uninstaller, and a damaged installer that takes its role, beside
// what is not theirs: another installation's entry and shortcuts, the user's
// own shortcuts and files, a client started from another folder.
#include "SetupRoadHarness.h"

#include "installer/SetupTexts.h"
#include "installer/Shortcuts.h"
#include "platform/files/FileIo.h"
#include "platform/instance/InstanceGuard.h"
#include "platform/registry/RegistryKey.h"

#include <filesystem>
#include <fstream>

namespace pivrel::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string ReadText(const std::string &path)
{
    std::string text;
    static_cast<void>(ReadWholeFile(path, text, 1 << 20));
    return text;
}

class UninstallRoad : public SetupRoad {
protected:
    // An installation as the installer leaves it, without running it: a client
    // that ends at once, the uninstaller, the entry naming it and both shortcuts.
    void Install()
    {
        const std::string folder = InstallFolder();
        fs::create_directories(folder);
        fs::copy_file("/bin/true", folder + "Pivrel");
        WriteUninstaller(folder + "Uninstall");
        ASSERT_TRUE(RegistryKey::Open(kUninstallKey, true)->WriteString("UninstallString", folder + "Uninstall"));
        ASSERT_TRUE(WriteShortcuts(folder));
    }

    void ExpectInstallationKept()
    {
        EXPECT_EQ(EntryValue(kUninstallKey, "UninstallString"), InstallFolder() + "Uninstall");
        for (const std::string &shortcut : {DesktopShortcut(), MenuShortcut()})
            EXPECT_NE(ReadText(shortcut).find("Exec=" + InstallFolder() + "Pivrel"), std::string::npos) << shortcut;
        EXPECT_TRUE(fs::exists(InstallFolder() + "Pivrel"));
    }
};

// A bad download lies beside the user's own file named Pivrel and a wizard folder.
class DamagedSetupBesideAClient : public UninstallRoad, public testing::WithParamInterface<DownloadDamage> {};

TEST_P(DamagedSetupBesideAClient, RemovesNothingAnywhere)
{
    Install();
    const std::string bytes = DamagedDownload(GetParam());
    const std::string setup = Download("PivrelSetup", &bytes);
    const std::string downloads = fs::path(setup).parent_path().string() + "/";
    std::ofstream(downloads + "Pivrel") << "the user's";
    fs::create_directories(downloads + "wizard");
    std::ofstream(downloads + "wizard/notes.txt") << "the user's";

    const Run run = RunAnswering(setup);
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_TRUE(run.MessageShown);
    EXPECT_NE(run.Errors.find(setup + " is damaged; nothing was installed or removed"), std::string::npos)
        << run.Errors;
    for (const std::string &file : {setup, downloads + "Pivrel", downloads + "wizard/notes.txt"})
        EXPECT_TRUE(fs::exists(file)) << file;
    ExpectInstallationKept();
    EXPECT_TRUE(Hits().empty());
}

INSTANTIATE_TEST_SUITE_P(Downloads, DamagedSetupBesideAClient, EveryDownloadDamage(), DownloadDamageName);

TEST_F(UninstallRoad, OneInAnotherClientsFolderLeavesTheRecordedInstallationsEntryAndShortcuts)
{
    Install();
    const std::string other = Root() / "other/";
    fs::create_directories(other);
    fs::copy_file("/bin/true", other + "Pivrel");
    WriteUninstaller(other + "Uninstall");

    const Run run = RunToEnd(other + "Uninstall");
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.ExitCode, 0u) << run.Errors;
    // Its own folder's files go, as the folder holds a client.
    EXPECT_FALSE(fs::exists(other + "Pivrel"));
    ExpectInstallationKept();
}

// Shortcuts of that name the user made before installing, which the install left alone.
struct UsersShortcut {
    const char *name;
    bool onDesktop; // else in the applications menu
};
void PrintTo(const UsersShortcut &c, std::ostream *out) { *out << c.name; }

class UninstallBesideUsersShortcut : public UninstallRoad, public testing::WithParamInterface<UsersShortcut> {};

TEST_P(UninstallBesideUsersShortcut, RemovesOnlyTheShortcutItWrote)
{
    const std::string mine = "[Desktop Entry]\nName=Mine\nExec=" + InstallFolder() + "Pivrel\n";
    const std::string users = GetParam().onDesktop ? DesktopShortcut() : MenuShortcut();
    const std::string written = GetParam().onDesktop ? MenuShortcut() : DesktopShortcut();
    fs::create_directories(fs::path(users).parent_path());
    std::ofstream(users) << mine;
    Install();

    const Run run = RunToEnd(InstallFolder() + "Uninstall");
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.ExitCode, 0u) << run.Errors;
    EXPECT_EQ(ReadText(users), mine);
    EXPECT_FALSE(fs::exists(written));
    EXPECT_FALSE(EntryValue(kUninstallKey, "UninstallString"));
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, UninstallBesideUsersShortcut,
                         testing::Values(UsersShortcut{"OnTheDesktop", true}, UsersShortcut{"InTheMenu", false}),
                         [](const testing::TestParamInfo<UsersShortcut> &param) {
                             return std::string(param.param.name);
                         });

TEST_F(UninstallRoad, AClientStartedFromAnotherFolderKeepsRunning)
{
    // A development build runs, with an adb of its own beside it; this installation's client does not.
    const std::string dev = Root() / "dev/";
    fs::create_directories(dev);
    fs::copy_file(PIVREL_CLIENT, dev + "Pivrel");
    fs::copy_file("/bin/true", dev + "adb");
    ProcessHandle client = SpawnProcess({{dev + "Pivrel"}});
    const std::string socket = RuntimeFolder("Pivrel") + "Pivrel.instance";
    ASSERT_TRUE(AwaitCondition([&] { return fs::exists(socket) || client.WaitFor(0); }, 90s));
    ASSERT_TRUE(fs::exists(socket)) << "the client did not start";
    Install();

    const Run run = RunToEnd(InstallFolder() + "Uninstall");
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.ExitCode, 0u) << run.Errors;
    EXPECT_FALSE(fs::exists(InstallFolder() + "Pivrel"));
    // Message 0 asks nothing of the client; an answer says it still runs.
    EXPECT_TRUE(NotifyRunningInstance("Pivrel", 0, 30s)) << "the other folder's client was ended";
    EXPECT_NE(ProcessOf(dev + "Pivrel"), 0);
    client.Terminate();
}

} // namespace
} // namespace pivrel::test
