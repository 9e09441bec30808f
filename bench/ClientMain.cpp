#include "bench/ClientMain.h"

#include "bench/BenchReport.h"
#include "bench/ClientBench.h"
#include "bench/HashFile.h"
#include "bench/ReferenceBench.h"
#include "bench/StreamServer.h"
#include "platform/net/TcpListener.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <set>
#include <thread>

namespace pivrel::bench {
namespace {

constexpr auto kDrainTime = std::chrono::milliseconds(400);
// How often the bench looks whether the stream has been sent: its wakeups of
// the user-interface thread count as the client's CPU, so only a few a second.
constexpr int kWatchTickMs = 50;

// Every command succeeds; the server launch marks that the tunnel stands (other
// programs on this machine may hold the first ports) and stays up until the
// session ends it.
constexpr const char *kStandInAdb = R"(#!/bin/sh
case "$*" in
  *app_process*) : >"$(dirname "$0")/server-started"; exec sleep 3600 ;;
esac
exit 0
)";
constexpr int kControlTickMs = 10;

struct RunState {
    std::atomic<bool> connected{false};
    std::atomic<bool> failed{false};
    Clock::time_point streamingAt;
    double cpuAtStart = 0;
    Clock::time_point finishedAt{};
    QSize canvasArea; // the image control's pixels once the stream has been sent
};

// A loopback pair that carries the same 28 bytes without the client: the floor of the control path.
struct ControlFloor {
    TcpListener listener;
    std::shared_ptr<TcpConnection> writer;
    std::shared_ptr<TcpConnection> reader;
    std::thread readThread;
    std::mutex lock;
    std::vector<Clock::time_point> arrivals; // lock

    bool Open()
    {
        if (!listener.Listen(0))
            return false;
        writer = TcpConnection::Create();
        if (!writer || !writer->Connect(listener.LocalPort()))
            return false;
        reader = listener.Accept(2000);
        if (!reader)
            return false;
        readThread = std::thread([this] {
            std::uint8_t message[28];
            while (reader->ReadExact(message) == ReadStatus::Ok) {
                std::lock_guard hold(lock);
                arrivals.push_back(Clock::now());
            }
        });
        return true;
    }
    ~ControlFloor()
    {
        if (reader)
            reader->Close();
        if (readThread.joinable())
            readThread.join();
    }
};

void SendMouse(RemoteCanvasWidget &canvas, bool press)
{
    const QPointF point = canvas.PictureRect().center();
    QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, point, canvas.mapToGlobal(point),
                      Qt::LeftButton, press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &event);
}

std::vector<double> Latencies(const std::vector<Clock::time_point> &sent, const std::vector<Clock::time_point> &got)
{
    std::vector<double> ms;
    for (std::size_t i = 0; i < sent.size() && i < got.size(); ++i)
        ms.push_back(Ms(got[i] - sent[i]));
    return ms;
}

} // namespace

int RunClientCommand(int argc, char **argv, const H264Stream &stream, const std::string &hashPath,
                     const std::string &mode, const std::string &windowName, int fps)
{
    const BenchWindow *window = FindBenchWindow(windowName);
    if (!window) {
        std::fprintf(stderr, "client: no bench window %s\n", windowName.c_str());
        return 1;
    }
    HashFile reference;
    const std::string windowHashPath = hashPath + "." + window->name;
    if (!ReadHashFile(windowHashPath, reference) || static_cast<int>(reference.hashes.size()) != stream.frames) {
        std::fprintf(stderr, "client: %s does not match the stream\n", windowHashPath.c_str());
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ClientSession session(kStandInAdb, *window);
    if (!session.Ready()) {
        std::fprintf(stderr, "client: no temporary program folder\n");
        return 1;
    }
    PaintObserver observer(reference, session.Canvas());
    StreamServer server(stream, reference.width, reference.height);
    ControlFloor floor;
    if (mode == "control" && !floor.Open()) {
        std::fprintf(stderr, "client: no loopback pair\n");
        return 1;
    }
    const int sendFps = mode == "throughput" ? 0 : fps;
    // The decoder alone right before and after the client's run, so that both
    // sides see the same load on a shared machine.
    double decoderAloneFps = mode == "throughput" ? DecoderAloneFps(stream) : 0;

    RunState state;
    session.Remote().Open("bench-phone", false, 8, false);
    std::thread connector([&] {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        const std::string started = session.Folder() + "server-started";
        while (access(started.c_str(), F_OK) != 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!server.Connect(session.Remote().TunnelPort(), std::chrono::seconds(10))) {
            state.failed.store(true);
            return;
        }
        state.streamingAt = Clock::now();
        state.cpuAtStart = ProcessCpuMs();
        server.Start(sendFps);
        state.connected.store(true);
    });

    std::vector<Clock::time_point> clientSent;
    std::vector<Clock::time_point> floorSent;
    int tick = 0;
    QTimer control;
    QObject::connect(&control, &QTimer::timeout, &app, [&] {
        // Presses start once a frame shows: the navigation bar laid out under a
        // held press would end it with a message of its own.
        if (!state.connected.load() || !session.Remote().UIAvaliable() || !observer.ShownAFrame() || server.Finished())
            return;
        if (tick % 2 == 0) {
            clientSent.push_back(Clock::now());
            SendMouse(session.Canvas(), tick % 4 == 0);
        } else {
            static const std::uint8_t message[28] = {2};
            floorSent.push_back(Clock::now());
            floor.writer->WriteAll(message);
        }
        ++tick;
    });
    if (mode == "control")
        control.start(kControlTickMs);

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (state.failed.load()) {
            app.exit(1);
            return;
        }
        if (!server.Finished())
            return;
        if (state.finishedAt == Clock::time_point{}) {
            state.finishedAt = Clock::now();
            state.canvasArea = session.Canvas().AreaPixels();
        }
        if (Clock::now() - state.finishedAt >= kDrainTime)
            app.exit(0);
    });
    watch.start(kWatchTickMs);
    const int exitCode = app.exec();
    const double cpuMs = ProcessCpuMs() - state.cpuAtStart;
    connector.join();
    session.Remote().Stop();
    server.Stop();
    if (exitCode != 0) {
        std::fprintf(stderr, "client: the session never connected\n");
        return 1;
    }

    if (mode == "throughput")
        decoderAloneFps = (decoderAloneFps + DecoderAloneFps(stream)) / 2;

    // The default window's figures carry the mode alone, the others the window's name too.
    const std::string key = "client." + mode + (window == &kDefaultWindow ? "" : "@" + std::string(window->name));
    const auto &paints = observer.Paints();
    const auto &sentAt = server.SentAt();
    std::set<int> shown;
    std::vector<double> latency;
    std::vector<std::pair<int, double>> latencyOf; // frame, ms
    int unidentified = 0;
    int outOfOrder = 0;
    int drawnScaled = 0;
    int lastFrame = -1;
    const PaintObserver::PaintRecord *first = nullptr;
    const PaintObserver::PaintRecord *last = nullptr;
    for (const auto &paint : paints) {
        if (paint.frame < 0) {
            // Paints before the first frame show the empty picture; later ones must match.
            unidentified += first ? 1 : 0;
            continue;
        }
        if (paint.frame < lastFrame)
            ++outOfOrder;
        drawnScaled += paint.scaled ? 1 : 0;
        lastFrame = std::max(lastFrame, paint.frame);
        if (!first)
            first = &paint;
        last = &paint;
        if (shown.insert(paint.frame).second) {
            latency.push_back(Ms(paint.at - sentAt[static_cast<std::size_t>(paint.frame)]));
            latencyOf.emplace_back(paint.frame, latency.back());
        }
    }
    Report(key + ".frames_painted", static_cast<double>(shown.size()));
    Report(key + ".frames_dropped", stream.frames - static_cast<double>(shown.size()));
    Report(key + ".paints_unidentified", unidentified);
    Report(key + ".paints_out_of_order", outOfOrder);
    // Nothing resizes the window during a run: every paint of a frame is steady state.
    Report(key + ".paints_drawn_scaled", drawnScaled);
    Report(key + ".canvas_width", state.canvasArea.width());
    Report(key + ".canvas_height", state.canvasArea.height());

    if (mode == "throughput" && first && last && last->frame > first->frame) {
        // The decode loop's pace: how far the painted frame index moves per second.
        const double seconds = Ms(last->at - first->at) / 1000.0;
        Report(key + ".decode_fps", (last->frame - first->frame) / seconds);
        Report(key + ".paint_fps", static_cast<double>(shown.size()) / seconds);
        Report(key + ".decoder_alone_fps", decoderAloneFps);
    }
    if (mode == "latency") {
        const double period = 1000.0 / fps;
        int late = 0;
        for (const auto &[frame, ms] : latencyOf) {
            if (ms > period) {
                ++late;
                std::fprintf(stderr, "%s: frame %d painted %.1f ms after its last byte\n", key.c_str(), frame, ms);
            }
        }
        ReportPercentiles(key + ".ms", latency);
        for (const auto &[frame, ms] : latencyOf) {
            if (frame == 0)
                Report(key + ".frame0_ms", ms);
        }
        Report(key + ".max_ms", latency.empty() ? 0 : Percentile(latency, 100));
        Report(key + ".late_frames", late);
        const double clientCpu = cpuMs - server.CpuMs() - observer.OwnCpuMs();
        Report(key + ".cpu_ms_per_frame", shown.empty() ? 0 : clientCpu / static_cast<double>(shown.size()));
        Report(key + ".peak_rss_mb", PeakRssMb());
        // The bench holds the stream twice (as read and as sent); not the client's memory.
        Report(key + ".bench_data_mb", 2.0 * static_cast<double>(stream.bytes) / 1e6);
    }
    if (mode == "control") {
        std::vector<Clock::time_point> floorGot;
        {
            std::lock_guard hold(floor.lock);
            floorGot = floor.arrivals;
        }
        ReportPercentiles(key + ".ms", Latencies(clientSent, server.TouchArrivals()));
        ReportPercentiles(key + ".floor_ms", Latencies(floorSent, floorGot));
        Report(key + ".events", static_cast<double>(clientSent.size()));
        Report(key + ".messages", static_cast<double>(server.TouchArrivals().size()));
    }
    return 0;
}

} // namespace pivrel::bench
