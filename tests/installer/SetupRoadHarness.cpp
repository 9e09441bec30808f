/*
 * Runs the built installer end to end for the tests in a private home, on its own X server, while
 * recording its statistics requests. The constructor makes a folder tree, points the XDG,
 * temporary-folder and service variables at it, and starts a local HTTP server whose handler
 * appends each request to hits_ under mutex_. It then starts Xvfb and openbox, trying up to three
 * times. Tests start programs through InstallByClick, RunToEnd or RunAnswering, which read their
 * stderr through a pipe and drive their windows with xdotool through Capture. Package helpers
 * rebuild the installer's resource trailer with another "pak" resource.
 */
#include "SetupRoadHarness.h"

#include "installer/ResourceTrailer.h"
#include "installer/SetupSettings.h"
#include "platform/files/FileIo.h"
#include "platform/files/UniqueFd.h"
#include "platform/process/OutputPipe.h"
#include "platform/registry/RegistryKey.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

namespace pivrel::test {

namespace {

using namespace std::chrono_literals;

// An install unpacks the whole client; an update first waits for the old uninstaller.
// On a busy machine (load 45 on 8 cores) an update took over 50 s.
constexpr auto kJobBound = 120s;
// Bounds the wait for openbox to be ready, for an installer window to show, and the whole of a
// RunAnswering run.
constexpr auto kWindowBound = 90s;

// Reads the whole built installer; a file that cannot be opened gives an empty string.
std::string BuiltSetup()
{
    std::ifstream in(PIVREL_SETUP, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts the program with its standard error into the pipe, of which this process keeps the read end only.
ProcessHandle SpawnWithErrorsInto(const std::string &program, OutputPipe &errors)
{
    // After the write end is closed here, only the child holds it, so the pipe carries the child's
    // stderr alone.
    ProcessHandle child = SpawnProcess({{program}, {}, errors.WriteFd()});
    errors.CloseWriteEnd();
    return child;
}

} // namespace

SetupRoad::SetupRoad()
    : server_([this](const TestRequest &request) -> TestResponse {
          // With exceptions off, an empty or malformed body parses to a discarded value, which is
          // not an object, so the hit keeps its path only.
          const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
          // The client the installer starts sends requests of its own.
          if (request.target == "/stat/start/" || request.target == "/stat/active/")
              return {200, "{}", {{"Content-Type", "application/json"}}};
          StatHit hit{request.target};
          if (body.is_object()) {
              hit.Fl = body.value("fl", "");
              hit.Uuid = body.value("uuid", "");
              hit.Version = body.value("version", "");
          }
          // The index is taken under the lock so the held response's callback can later fill in
          // this very hit; hits_ is only appended to, so the index stays valid.
          std::size_t index = 0;
          {
              const std::lock_guard<std::mutex> lock(mutex_);
              index = hits_.size();
              hits_.push_back(hit);
          }
          // Requests that come before HoldStatistics get an immediate empty JSON answer.
          if (!holding_)
              return {200, "{}", {{"Content-Type", "application/json"}}};
          TestResponse held;
          held.silent = true;
          // The start time is taken when the request arrives, so HeldFor is the time from arrival
          // until the response's end callback runs.
          held.ended = [this, index, start = std::chrono::steady_clock::now()] {
              const std::lock_guard<std::mutex> lock(mutex_);
              hits_[index].HeldFor = std::chrono::steady_clock::now() - start;
          };
          return held;
      })
{
    // Each folder is created under the test's temporary root, so nothing the installer writes
    // reaches the real home.
    for (const char *folder : {"home/Desktop", "config", "data", "runtime", "tmp", "downloads"})
        std::filesystem::create_directories(root_ / folder);
    ::chmod((root_ / "runtime").c_str(), 0700);
    // The trailing slash lets InstallFolder and MenuShortcut append their names directly.
    dataHome_ = root_ / "data/";
    env_.Set("HOME", root_ / "home");
    env_.Set("XDG_CONFIG_HOME", root_ / "config");
    env_.Set("XDG_DATA_HOME", dataHome_);
    env_.Set("XDG_RUNTIME_DIR", root_ / "runtime");
    env_.Set("TMPDIR", TempDir());
    env_.Set("PIVREL_SERVICE_URL", server_.Url(""));
    // Makes Qt programs use the X server named by DISPLAY.
    env_.Set("QT_QPA_PLATFORM", "xcb");

    // On a busy machine an openbox has been seen to end at once, its X server
    // just started: a new pair then starts, a few times at most.
    std::string failure;
    // A failed attempt ends both processes before the next one, so each attempt starts from a
    // fresh pair.
    for (int attempt = 0; attempt < 3; ++attempt) {
        failure = StartDesktop();
        if (failure.empty())
            return;
        openbox_.Terminate();
        xvfb_.Terminate();
    }
    // A non-fatal failure: the test body still runs, without a desktop.
    ADD_FAILURE() << failure;
}

std::string SetupRoad::StartDesktop()
{
    // Xvfb writes the display number it took as a line of digits; its warnings share the pipe.
    OutputPipe display;
    // With -displayfd 1, Xvfb writes the display it took to its stdout, here the pipe.
    xvfb_ = SpawnProcess(
        {{"Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, {}, display.WriteFd()});
    display.CloseWriteEnd();
    std::string output, number;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The whole output so far is scanned again on each pass until a number shows, Xvfb ends, or 20
    // s pass.
    while (xvfb_.Valid() && number.empty() && std::chrono::steady_clock::now() < deadline) {
        display.ReadAvailable(output, 4096);
        std::istringstream lines(output);
        // The eof check drops a last piece without its newline, so a number still being written is
        // not taken: "1" of "12" waits, "12\n" gives "12".
        for (std::string line; std::getline(lines, line) && !lines.eof();)
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                number = line;
        std::this_thread::sleep_for(20ms);
    }
    if (number.empty())
        return "Xvfb did not start: " + output;
    // Every process spawned from here on, xdotool included, talks to this display.
    env_.Set("DISPLAY", ":" + number);

    // Ready once it has set up its desktop: it announces itself earlier, when a window
    // mapped may still go unmanaged.
    // Its words go to a file: a pipe nobody reads any more would end it at its next warning.
    const std::string log = root_ / "openbox.log";
    {
        // The log is truncated on each attempt; the parent's descriptor closes at the end of the
        // block, leaving openbox with its own.
        const UniqueFd said(::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        openbox_ = SpawnProcess({{"openbox", "--sm-disable"}, {}, said.Get()});
    }
    // Ready once xprop prints a value for the root window's work area, which has " = " in it.
    const auto ready = [] { return Capture({"xprop", "-root", "_NET_WORKAREA"}).find(" = ") != std::string::npos; };
    // An ended openbox stops the wait early, and ready() is asked once more so that an ended
    // openbox never counts as started.
    if (AwaitCondition([&] { return ready() || !openbox_.Valid() || openbox_.WaitFor(0); }, kWindowBound) && ready())
        return {};
    std::string words;
    // The read's result is not checked: the message carries whatever up to 4096 bytes could be
    // read.
    static_cast<void>(ReadWholeFile(log, words, 4096));
    return "openbox did not start on :" + number + ": " + words;
}

SetupRoad::~SetupRoad()
{
    // The client the installer started, and anything else of the test, ends with it.
    for (const char *name : {"Pivrel"})
        if (const pid_t pid = ProcessOf(InstallFolder() + name))
            ::kill(pid, SIGKILL);
    openbox_.Terminate();
    xvfb_.Terminate();
}

bool SetupRoad::InOwnPidNamespace() { return ::getpid() == 1; }

bool SetupRoad::RunByContinuousIntegration()
{
    const char *ci = std::getenv("CI");
    // Only the exact value "true" counts; an unset variable gives false.
    return ci && std::string_view(ci) == "true";
}

void SetupRoad::SetDataHome(const std::string &folder)
{
    // Only programs started afterwards see the new value; folder should end in "/", as
    // InstallFolder appends "Pivrel/" directly.
    dataHome_ = folder;
    env_.Set("XDG_DATA_HOME", folder);
}

std::string SetupRoad::Download(const std::string &name, const std::string *bytes)
{
    const std::string path = root_ / ("downloads/" + name);
    // copy_file with its default options throws when the target already exists, so a name is
    // downloaded once per test.
    if (bytes)
        std::ofstream(path, std::ios::binary) << *bytes;
    else
        std::filesystem::copy_file(PIVREL_SETUP, path);
    // Setting owner_all replaces the permissions with read, write and execute for the owner, so
    // the download can be run.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

std::string SetupRoad::Capture(std::vector<std::string> argv)
{
    // The joined command line serves only the timeout message.
    std::string command;
    for (const std::string &word : argv)
        command += command.empty() ? word : " " + word;
    OutputPipe pipe;
    ProcessHandle child = SpawnProcess({std::move(argv), {}, pipe.WriteFd()});
    pipe.CloseWriteEnd();
    std::string text;
    if (!child.Valid())
        return text;
    // xdotool talks to the X server only; should either stop answering, the test says so.
    // Under a sanitizer on a busy machine a call can take seconds.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The pipe is drained while the child runs, so a child writing more than the pipe holds does
    // not block on a full pipe.
    while (!child.WaitFor(20)) {
        pipe.ReadAvailable(text, 1 << 16);
        if (std::chrono::steady_clock::now() >= deadline) {
            child.Terminate();
            ADD_FAILURE() << command << " did not end within 60 s";
            return text;
        }
    }
    // Picks up whatever the child wrote just before it ended.
    pipe.ReadAvailable(text, 1 << 16);
    return text;
}

std::string SetupRoad::AwaitWindow(ProcessHandle &installer, const std::string &title)
{
    // On a busy machine the installer took over 30 s to show its window.
    std::string window;
    const auto deadline = std::chrono::steady_clock::now() + kWindowBound;
    // Stops once a window is found, the bound passes, or the installer ends first.
    while (window.empty() && std::chrono::steady_clock::now() < deadline && !installer.WaitFor(50)) {
        // The title is a regular expression for xdotool, anchored so only an exact name matches.
        window = Capture({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
        window = window.substr(0, window.find('\n'));
    }
    if (window.empty())
        ADD_FAILURE() << "no window \"" << title << "\"";
    return window;
}

WindowGeometry SetupRoad::GeometryOf(const std::string &window)
{
    WindowGeometry geometry;
    // Reads the shell-style lines such as "X=320"; keys not listed are skipped, missing ones stay
    // 0, and atoi gives 0 for a value that is not a number.
    std::istringstream shell(Capture({"xdotool", "getwindowgeometry", "--shell", window}));
    for (std::string line; std::getline(shell, line);) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        if (key == "X")
            geometry.X = value;
        else if (key == "Y")
            geometry.Y = value;
        else if (key == "WIDTH")
            geometry.Width = value;
        else if (key == "HEIGHT")
            geometry.Height = value;
    }
    return geometry;
}

WindowGeometry SetupRoad::ShapeOf(const std::string &window)
{
    // "Window shape extents:  609x273+16+16", as xwininfo writes it; nothing for an unshaped window.
    WindowGeometry extents;
    const std::string info = Capture({"xwininfo", "-shape", "-id", window});
    const std::string label = "Window shape extents:";
    if (const std::size_t at = info.find(label); at != std::string::npos)
        std::sscanf(info.c_str() + at + label.size(), " %dx%d+%d+%d", &extents.Width, &extents.Height, &extents.X,
                    &extents.Y);
    return extents;
}

SetupRoad::Run SetupRoad::InstallByClick(const std::string &setup, const char *buttonTitle,
                                         const std::function<bool()> &closeWhen)
{
    Run run;
    OutputPipe errors;
    ProcessHandle installer = SpawnWithErrorsInto(setup, errors);
    if (!installer.Valid()) {
        ADD_FAILURE() << "cannot start " << setup;
        return run;
    }
    const std::string window = AwaitWindow(installer, buttonTitle);
    if (window.empty()) {
        installer.Terminate();
        return run;
    }
    const WindowGeometry geometry = GeometryOf(window);
    const int x = geometry.X, y = geometry.Y;
    // The install button's middle: card at 16,16, button at 336,176, 160 x 50.
    const int buttonX = x + 16 + 336 + 80, buttonY = y + 16 + 176 + 25;
    const auto click = [&] {
        Capture({"xdotool", "mousemove", "--sync", std::to_string(buttonX), std::to_string(buttonY), "click", "1"});
    };
    // The close button's middle: at 568,1 on the card, 40 x 40.
    const int closeX = x + 16 + 568 + 20, closeY = y + 16 + 1 + 20;
    auto nextClose = std::chrono::steady_clock::now();
    // On a busy machine a click soon after the window shows may be lost. Until the job
    // shows it runs (its first request, an end, an error line) the click is repeated:
    // a running job has disabled the button.
    const std::size_t hitsBefore = Hits().size();
    click();
    auto nextClick = std::chrono::steady_clock::now() + 3s;

    const auto jobDeadline = std::chrono::steady_clock::now() + kJobBound;
    while (std::chrono::steady_clock::now() < jobDeadline) {
        if (installer.WaitFor(50)) {
            run.Ended = true;
            run.ExitCode = installer.ExitCode();
            break;
        }
        errors.ReadAvailable(run.Errors, 4096);
        // Any complete line on stderr ends the wait; Ended stays false and the installer is
        // terminated below.
        if (run.Errors.find('\n') != std::string::npos)
            break; // the job failed; its window stays with the close button only
        // Clicked again while it holds: on a busy machine a click may be lost.
        if (closeWhen && std::chrono::steady_clock::now() >= nextClose && closeWhen()) {
            Capture({"xdotool", "mousemove", "--sync", std::to_string(closeX), std::to_string(closeY), "click", "1"});
            nextClose = std::chrono::steady_clock::now() + 1s;
        }
        if (Hits().size() == hitsBefore && std::chrono::steady_clock::now() >= nextClick) {
            click();
            nextClick = std::chrono::steady_clock::now() + 3s;
        }
    }
    // Collects lines written between the last pass and the loop's end.
    errors.ReadAvailable(run.Errors, 4096);
    // An installer still running is terminated, and ExitCode stays 0.
    if (!run.Ended)
        installer.Terminate();
    return run;
}

SetupRoad::Run SetupRoad::RunToEnd(const std::string &program)
{
    Run run;
    OutputPipe errors;
    ProcessHandle child = SpawnWithErrorsInto(program, errors);
    if (!child.Valid())
        return run;
    // WaitFor counts milliseconds here: 60000 is the minute.
    run.Ended = child.WaitFor(60000);
    run.ExitCode = child.ExitCode();
    errors.ReadAvailable(run.Errors, 4096);
    return run;
}

SetupRoad::Run SetupRoad::RunAnswering(const std::string &program)
{
    Run run;
    OutputPipe errors;
    ProcessHandle child = SpawnWithErrorsInto(program, errors);
    if (!child.Valid())
        return run;
    const auto deadline = std::chrono::steady_clock::now() + kWindowBound;
    auto nextAnswer = std::chrono::steady_clock::now();
    // The assignment runs on each pass, so Ended holds the result of the last wait.
    while (!(run.Ended = child.WaitFor(50)) && std::chrono::steady_clock::now() < deadline) {
        errors.ReadAvailable(run.Errors, 4096);
        // Windows are found by the child's pid, whatever their title.
        std::string window = Capture({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(child.Pid())});
        window = window.substr(0, window.find('\n'));
        // The key is pressed at most once every 3 s, so a window still closing is not answered
        // twice at once.
        if (window.empty() || std::chrono::steady_clock::now() < nextAnswer)
            continue;
        // Return takes the window's only button; on a busy machine a key may be lost, so it is pressed again.
        run.MessageShown = true;
        Capture({"xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", "Return"});
        nextAnswer = std::chrono::steady_clock::now() + 3s;
    }
    if (!run.Ended)
        child.Terminate();
    run.ExitCode = child.ExitCode();
    errors.ReadAvailable(run.Errors, 4096);
    return run;
}

std::vector<StatHit> SetupRoad::Hits()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // A copy is returned so callers read it without the lock while the server goes on appending.
    return hits_;
}

pid_t SetupRoad::ProcessOf(const std::string &program)
{
    std::error_code error;
    // Resolving links makes the path comparable with the targets of /proc/<pid>/exe, which are
    // resolved absolute paths.
    const std::string canonical = std::filesystem::weakly_canonical(program, error).string();
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Skips /proc entries that are not process numbers, such as "self".
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code ignored;
        // A process that ended or cannot be read gives an empty path, which does not match; the
        // first match in directory order wins.
        if (std::filesystem::read_symlink(entry.path() / "exe", ignored).string() == canonical)
            return static_cast<pid_t>(std::stoi(name));
    }
    return 0;
}

bool SetupRoad::AwaitProcess(const std::string &program, bool running, std::chrono::seconds bound)
{
    // Holds when the presence of such a process equals running.
    return AwaitCondition([&] { return (ProcessOf(program) != 0) == running; }, bound);
}

bool SetupRoad::AwaitCondition(const std::function<bool()> &condition, std::chrono::seconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Polls every 50 ms; a bound of zero returns false without asking the condition.
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::optional<std::string> SetupRoad::EntryValue(const char *key, const char *name) const
{
    std::string text;
    const std::optional<RegistryKey> opened = RegistryKey::Open(key, false);
    // Values of other kinds count as absent, as does a key that cannot be opened.
    if (!opened || opened->Query(name, &text) != RegistryKey::ValueState::String)
        return std::nullopt;
    return text;
}

void SetupRoad::WriteUninstaller(const std::string &path)
{
    const std::optional<std::string> bytes = WithoutResource(BuiltSetup(), "pak");
    // In a void function the assertion returns on failure, so nothing is written then.
    ASSERT_TRUE(bytes);
    std::ofstream(path, std::ios::binary) << *bytes;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::string SetupRoad::SetupWithPackage(const std::string &package)
{
    const std::string setup = BuiltSetup();
    const std::optional<ResourceTable> table = ParseResourceTrailer(setup);
    EXPECT_TRUE(table);
    if (!table)
        return {};
    std::vector<std::pair<std::string, std::string>> resources;
    // Rebuilds the program part with every resource in table order, replacing only the "pak"
    // bytes; without a "pak" entry the package is not added.
    for (const ResourceEntry &entry : table->Entries)
        resources.emplace_back(entry.Name, entry.Name == "pak" ? package : std::string(ResourceBytes(setup, entry)));
    return *AppendResources(std::string_view(setup).substr(0, table->ProgramSize), resources);
}

std::string SetupRoad::PackageOf(const std::string &folder, const std::string &password) const
{
    const std::string archive = root_ / "package.7z";
    // Removed first so 7za makes a fresh archive instead of adding to an old one.
    std::filesystem::remove(archive);
    const std::string script =
        "printf '%s\\n%s\\n' \"$1\" \"$1\" | /usr/lib/p7zip/7za a -t7z -mhe=on -p -bd \"$2\" \"$3\"/*";
    ProcessHandle child = SpawnProcess({{"sh", "-c", script, "sh", password, archive, folder}});
    EXPECT_TRUE(child.Valid() && child.Wait() == 0);
    std::ifstream in(archive, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string SetupRoad::PackageWithPassword(const std::string &password) const
{
    const std::string folder = root_ / "package";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Pivrel") << "#!/bin/sh\n";
    return PackageOf(folder, password);
}

std::string SetupRoad::SmallClientPackage(const std::vector<std::pair<std::string, std::string>> &files) const
{
    const std::filesystem::path folder = root_ / "small-package";
    // Cleared first so files from an earlier call do not end up in this package.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file("/bin/true", folder / "Pivrel");
    for (const auto &[path, bytes] : files) {
        std::filesystem::create_directories((folder / path).parent_path());
        std::ofstream(folder / path, std::ios::binary) << bytes;
    }
    // Made with the installer's own password, so the installer can open it.
    return PackageOf(folder, CurrentSetupSettings().PackagePassword);
}

std::string DownloadDamageName(const testing::TestParamInfo<DownloadDamage> &info)
{
    return info.param == DownloadDamage::Truncated ? "Truncated" : "TrailerOverwritten";
}

// The index 0 is not used by DownloadDamageName.
void PrintTo(DownloadDamage damage, std::ostream *out) { *out << DownloadDamageName({damage, 0}); }

std::string SetupRoad::DamagedDownload(DownloadDamage damage)
{
    std::string bytes = BuiltSetup();
    if (damage == DownloadDamage::Truncated) {
        const std::optional<ResourceTable> table = ParseResourceTrailer(bytes);
        EXPECT_TRUE(table);
        if (table)
            bytes.resize(table->ProgramSize + (bytes.size() - table->ProgramSize) / 2);
    } else {
        // Zeroes the last 64 bytes, where the resource table lies.
        std::fill(bytes.end() - 64, bytes.end(), '\0');
    }
    return bytes;
}

std::string SetupRoad::DamagedPackage()
{
    const std::string setup = BuiltSetup();
    const std::optional<ResourceTable> table = ParseResourceTrailer(setup);
    std::string package(ResourceBytes(setup, *table->Find("pak")));
    // Inverts up to 4096 bytes from a third of the way in: a 30,000-byte package changes at 10,000
    // to 14,095; the size check clips a shorter one.
    for (std::size_t i = package.size() / 3; i < package.size() / 3 + 4096 && i < package.size(); ++i)
        package[i] = static_cast<char>(~package[i]);
    return package;
}

} // namespace pivrel::test
