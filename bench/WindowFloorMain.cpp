/*
 * Measures the memory floor of showing pictures in one bench window. It uses an adb that does
 * nothing, sets the canvas to the given frame size, paints a gray picture every 16 ms for 120
 * ticks, and then reports the process's peak resident memory.
 */
#include "bench/WindowFloorMain.h"

#include "bench/BenchReport.h"
#include "bench/ClientBench.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace pivrel::bench {
namespace {

constexpr int kFrameMs = 16;
constexpr int kPaints = 120;

} // namespace

int RunWindowFloorCommand(int argc, char **argv, const std::string &windowName, const std::string &frameSize)
{
    const BenchWindow *window = FindBenchWindow(windowName);
    int width = 0;
    int height = 0;
    // Both an unknown window name and a size that is not two positive numbers, such as 720x1600,
    // fail here.
    if (!window || std::sscanf(frameSize.c_str(), "%dx%d", &width, &height) != 2 || width < 1 || height < 1) {
        std::fprintf(stderr, "floor: no bench window %s or no frame size %s\n", windowName.c_str(), frameSize.c_str());
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The adb script exits at once with success, so no phone is involved.
    ClientSession session("#!/bin/sh\nexit 0\n", *window);
    if (!session.Ready()) {
        std::fprintf(stderr, "floor: no temporary program folder\n");
        return 1;
    }
    RemoteCanvasWidget &canvas = session.Canvas();
    canvas.SetBitmapSize(width, height);
    QImage picture;
    int paints = 0;
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, &app, [&] {
        // Made once the window is laid out, at the size of the picture's place: drawn 1:1.
        if (picture.isNull()) {
            picture = QImage(canvas.PictureDeviceRect().size(), QImage::Format_RGB32);
            picture.fill(Qt::gray);
        }
        canvas.ShowPicture(picture, QSize(width, height));
        // After 120 paints, about 2 s at 16 ms each, the event loop ends.
        if (++paints == kPaints)
            app.exit(0);
    });
    frames.start(kFrameMs);
    app.exec();
    Report("floor.peak_rss_mb", PeakRssMb());
    return 0;
}

} // namespace pivrel::bench
