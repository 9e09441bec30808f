#pragma once

// The real PivrelSetup driven as a user would: a private home with its XDG
// folders and temporary folder, an X server (Xvfb) with the openbox window
// manager and no compositing manager, whose windows are clicked with xdotool,
// and a local stand-in for the statistics service that records the path and
// values of each installer request.

#include "platform/process/ChildProcess.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/platform/process/TempFolder.h"
#include "tests/shell/net/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pivrel::test {

struct StatHit {
    std::string Path;
    std::string Fl;
    std::string Uuid;
    std::string Version;
    // For a held request: how long the installer kept it open before it gave up.
    std::optional<std::chrono::steady_clock::duration> HeldFor;
};

struct WindowGeometry {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const WindowGeometry &) const = default;
};

// How a download of the installer went bad: cut short among its resources (a
// program cut short does not start at all), or its last bytes, the resource
// table's, overwritten.
enum class DownloadDamage { Truncated, TrailerOverwritten };
// Both, for a table of tests, each case named after its damage.
inline auto EveryDownloadDamage()
{
    return testing::Values(DownloadDamage::Truncated, DownloadDamage::TrailerOverwritten);
}
std::string DownloadDamageName(const testing::TestParamInfo<DownloadDamage> &info);
void PrintTo(DownloadDamage damage, std::ostream *out);

class SetupRoad : public testing::Test {
protected:
    SetupRoad();
    ~SetupRoad() override;

    // Ends by program name must reach the test's own processes only: the
    // test program runs as the first process of a PID namespace of its own.
    static bool InOwnPidNamespace();
    static bool RunByContinuousIntegration();

    std::string DataHome() const { return dataHome_; }
    std::string InstallFolder() const { return dataHome_ + "Pivrel/"; }
    std::string DesktopShortcut() const { return root_ / "home/Desktop/Pivrel.desktop"; }
    std::string MenuShortcut() const { return dataHome_ + "applications/Pivrel.desktop"; }
    std::string TempDir() const { return root_ / "tmp"; }
    const TempFolder &Root() const { return root_; }

    // Points $XDG_DATA_HOME elsewhere (before the installer starts).
    void SetDataHome(const std::string &folder);

    // A copy of the built installer named name (for its channel tag), or of
    // the given bytes, in the downloads folder.
    std::string Download(const std::string &name, const std::string *bytes = nullptr);

    // From now on the stand-in takes the installer's requests and never answers them,
    // as a service that hangs; each hit records how long it was held.
    void HoldStatistics() { holding_ = true; }

    // Starts the installer, clicks its button in the X server and waits for
    // the installer to end (true) or for the job's failure line on stderr. Once
    // closeWhen (when given) holds, the card's close button is clicked as well.
    struct Run {
        bool Ended = false;
        std::uint32_t ExitCode = 0;
        std::string Errors;
        bool MessageShown = false; // RunAnswering: a message window showed and was closed
    };
    Run InstallByClick(const std::string &setup, const char *buttonTitle = "Install Pivrel",
                       const std::function<bool()> &closeWhen = {});
    // Runs a program (the uninstaller) to its end within a minute.
    Run RunToEnd(const std::string &program);
    // The same, closing with its OK button the message window the program shows, if any.
    Run RunAnswering(const std::string &program);

    // The installer's window named title, once it shows; empty when it did not
    // (the test has failed then) or the installer ended first.
    std::string AwaitWindow(ProcessHandle &installer, const std::string &title);
    // Where the window lies on the screen, and its shape's extents within it (all 0: not shaped).
    static WindowGeometry GeometryOf(const std::string &window);
    static WindowGeometry ShapeOf(const std::string &window);

    std::vector<StatHit> Hits();
    // The pid of a running process started from this program file, or 0.
    static pid_t ProcessOf(const std::string &program);
    // Waits until such a process runs (running) or none does; false when the bound passed first.
    static bool AwaitProcess(const std::string &program, bool running, std::chrono::seconds bound);
    // Asks until the condition holds; false when the bound passed first.
    static bool AwaitCondition(const std::function<bool()> &condition, std::chrono::seconds bound);
    static std::string Capture(std::vector<std::string> argv);

    std::optional<std::string> EntryValue(const char *key, const char *name) const;

    // The built installer without its package: the uninstaller, written to path.
    static void WriteUninstaller(const std::string &path);
    // The built installer with another package in place of its own.
    static std::string SetupWithPackage(const std::string &package);
    // A package of a stand-in client made with another password.
    std::string PackageWithPassword(const std::string &password) const;
    // A package whose client is a copy of /bin/true (small, its libraries
    // resolve, it ends at once), with files (relative path, bytes) beside it.
    std::string SmallClientPackage(const std::vector<std::pair<std::string, std::string>> &files = {}) const;
    // The built package with bytes in its middle changed.
    static std::string DamagedPackage();
    // A bad download of the built installer, which cannot read its own resources.
    static std::string DamagedDownload(DownloadDamage damage);

private:
    // Starts the X server and the window manager; what went wrong, or empty.
    std::string StartDesktop();
    // A package of everything at folder's top level, made with password.
    std::string PackageOf(const std::string &folder, const std::string &password) const;

    TempFolder root_;
    ScopedEnv env_;
    std::string dataHome_;
    std::mutex mutex_;
    std::vector<StatHit> hits_; // guarded by mutex_
    std::atomic<bool> holding_{false};
    LocalHttpServer server_;
    ProcessHandle xvfb_;
    ProcessHandle openbox_;
};

} // namespace pivrel::test
