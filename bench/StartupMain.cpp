/*
 * Measures the time from Open to the first painted frame of a session and splits it into phases. A
 * shell wrapper around the real adb logs the wall-clock start and end of adb calls to a file in
 * the session's folder. Each run truncates that file, opens the session, runs the Qt event loop
 * until a picture is painted after the connection, then stops the session. Each phase is the
 * difference between successive logged or observed points, and the median of each phase over the
 * runs that showed a frame is reported.
 */
#include "bench/StartupMain.h"

#include "bench/BenchReport.h"
#include "bench/ClientBench.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace pivrel::bench {
namespace {

using WallClock = std::chrono::system_clock;

// How long one run may wait for its first frame before it counts as failed.
constexpr auto kSessionPatience = std::chrono::seconds(20);

// Notes the start and end of every adb call (wall clock, as `date` gives it), then runs the real adb.
std::string TimingAdb(const std::string &realAdb)
{
    // Calls containing app_process are exec'd, so the shell is replaced and no end line is written
    // for them. Every other call is logged at start and end, and its exit code is passed on.
    return "#!/bin/sh\n"
           "times=\"$(dirname \"$0\")/adb-times\"\n"
           "echo \"start $(date +%s.%N) $*\" >>\"$times\"\n"
           "case \"$*\" in\n"
           "  *app_process*) exec '" +
           realAdb +
           "' \"$@\" ;;\n"
           "esac\n"
           "'" +
           realAdb +
           "' \"$@\"\n"
           "code=$?\n"
           "echo \"end $(date +%s.%N) $*\" >>\"$times\"\n"
           "exit $code\n";
}

// The wall-clock time of the first "start" or "end" line whose call contains `call`.
std::optional<double> CallTime(const std::string &timesPath, const std::string &edge, const std::string &call)
{
    // Only the first matching line counts; the log is truncated before each run, so that line
    // belongs to the current run.
    std::ifstream in(timesPath);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        double seconds = 0;
        words >> kind >> seconds;
        if (kind == edge && line.find(call) != std::string::npos)
            return seconds;
    }
    return std::nullopt;
}

// Runs the event loop until done() or the time limit; false on the limit.
bool RunUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    // A nested event loop keeps the session's signals and paints handled while waiting; done() is
    // polled every millisecond.
    QEventLoop loop;
    QTimer poll;
    const auto deadline = Clock::now() + limit;
    bool met = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        met = done();
        if (met || Clock::now() >= deadline)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return met;
}

} // namespace

int RunStartupCommand(int argc, char **argv, const std::string &serial, const std::string &realAdb, int runs)
{
    // Defaults to offscreen so the bench needs no display; a value that is already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ClientSession session(TimingAdb(realAdb), kDefaultWindow);
    if (!session.Ready()) {
        std::fprintf(stderr, "startup: no temporary program folder\n");
        return 1;
    }
    // The hash file is empty because the observer is used here only for the times of paints.
    const HashFile noFrames;
    PaintObserver observer(noFrames, session.Canvas());
    TRemote &remote = session.Remote();
    std::optional<Clock::time_point> connectedAt;
    bool disconnected = false;
    TDisconnectType reason = TDisconnectType::E_None;
    remote.OnConnected = [&](const std::string &, const std::string &) { connectedAt = Clock::now(); };
    remote.OnDisconnected = [&](TDisconnectType error) {
        disconnected = true;
        reason = error;
    };
    const std::string timesPath = session.Folder() + "adb-times";

    std::map<std::string, std::vector<double>> phases;
    for (int run = 0; run < runs; ++run) {
        // Each run starts from an empty call log.
        std::ofstream(timesPath, std::ios::trunc);
        observer.Clear();
        connectedAt.reset();
        disconnected = false;
        const double openedWall = std::chrono::duration<double>(WallClock::now().time_since_epoch()).count();
        const Clock::time_point opened = Clock::now();
        remote.Open(serial, false, 8, true);
        const PaintObserver::PaintRecord *firstFrame = nullptr;
        const bool shown = RunUntil(
            [&] {
                for (const auto &paint : observer.Paints()) {
                    // Paints from before the connection are skipped, so a picture left over from
                    // an earlier run cannot count.
                    if (connectedAt && paint.picture && paint.at >= *connectedAt) {
                        firstFrame = &paint;
                        return true;
                    }
                }
                return disconnected;
            },
            std::chrono::duration_cast<std::chrono::milliseconds>(kSessionPatience));
        // The time is copied out before Stop and the event loop that follows, which may record
        // more paints.
        const Clock::time_point firstFrameAt = firstFrame ? firstFrame->at : Clock::time_point{};
        remote.Stop();
        // Waits up to 5 s for the session to end so the next run starts fresh; the result of the
        // wait is not checked.
        RunUntil([&] { return disconnected; }, std::chrono::seconds(5));
        if (!shown || !firstFrame) {
            std::fprintf(stderr, "startup: run %d showed no frame (session ended with reason %d)\n", run + 1,
                         static_cast<int>(reason));
            continue;
        }
        // Converts wall-clock seconds into ms after Open, or 0 when no matching call was logged.
        // Example: Open at 100.000 s and push ending at 100.250 s give 250.
        const auto sinceOpen = [&](std::optional<double> wall) { return wall ? (*wall - openedWall) * 1000.0 : 0.0; };
        const double pushed = sinceOpen(CallTime(timesPath, "end", " push "));
        const double tunnel = sinceOpen(CallTime(timesPath, "end", "reverse localabstract:pivrel"));
        const double launched = sinceOpen(CallTime(timesPath, "start", "app_process"));
        // The routes command runs beside the server's start; the reverse tunnel's
        // removal starts once the device information has arrived.
        const double deviceInfo = sinceOpen(CallTime(timesPath, "start", "reverse --remove"));
        const double connected = Ms(*connectedAt - opened);
        const double first = Ms(firstFrameAt - opened);
        phases["push"].push_back(pushed);
        // Each phase runs from the previous point to the next one. With push ending at 250, the
        // tunnel ending at 310 and the launch starting at 330, tunnel is 60 ms and launch is 20
        // ms.
        phases["tunnel"].push_back(tunnel - pushed);
        phases["launch"].push_back(launched - tunnel);
        phases["device_info"].push_back(deviceInfo - launched);
        phases["routes"].push_back(connected - deviceInfo);
        phases["first_frame"].push_back(first - connected);
        phases["total"].push_back(first);
    }
    // No run showed a frame.
    if (phases["total"].empty())
        return 1;
    Report("startup.runs", static_cast<double>(phases["total"].size()));
    // The map gives the phases in alphabetical order, each reported as its median.
    for (const auto &[name, samples] : phases)
        Report("startup." + name + "_ms", Percentile(samples, 50));
    return 0;
}

} // namespace pivrel::bench
