#include "bench/ClientBench.h"

#include "bench/FrameHash.h"
#include "bridge/ProcessRoutines.h"

#include <QEvent>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace pivrel::bench {

namespace {

// A new session's bitmap is cleared to black; a sparse look tells it from a picture.
bool LooksBlack(const QImage &bitmap)
{
    for (int y = 0; y < bitmap.height(); y += 16) {
        const auto *row = reinterpret_cast<const QRgb *>(bitmap.constScanLine(y));
        for (int x = 0; x < bitmap.width(); x += 16) {
            if ((row[x] & 0x00FFFFFF) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

PaintObserver::PaintObserver(const HashFile &reference, RemoteCanvasWidget &canvas)
    : reference_(reference), canvas_(canvas)
{
    for (std::size_t i = 0; i < reference.hashes.size(); ++i)
        frameOfHash_.emplace(reference.hashes[i], static_cast<int>(i));
    canvas.installEventFilter(this);
}

bool PaintObserver::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &canvas_ || event->type() != QEvent::Paint)
        return false;
    // The paint runs here, so that its end is noted: the picture is on screen then.
    static_cast<QObject &>(canvas_).event(event);
    const auto at = Clock::now();
    const double cpuStart = ThreadCpuMs();
    const QImage &bitmap = canvas_.Bitmap();
    PaintRecord paint;
    paint.at = at;
    paint.picture = (bitmap.width() > 1 || bitmap.height() > 1) && !LooksBlack(bitmap);
    paint.scaled = canvas_.DrawnScaled();
    if (bitmap.width() == reference_.width && bitmap.height() == reference_.height) {
        const auto found = frameOfHash_.find(
            HashBgraRows(bitmap.constBits(), static_cast<int>(bitmap.bytesPerLine()), bitmap.width(), bitmap.height()));
        if (found != frameOfHash_.end())
            paint.frame = found->second;
    }
    shownAFrame_ = shownAFrame_ || paint.frame >= 0;
    paints_.push_back(paint);
    ownCpuMs_ += ThreadCpuMs() - cpuStart;
    return true;
}

namespace {

// The files of the program folder that the bench writes.
const char *const kFolderFiles[] = {"adb", "piv-rel", "adb-times", "server-started"};

std::string MakeProgramFolder(const std::string &adbScript)
{
    char pattern[] = "/tmp/pivrel-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return {};
    const std::string folder = std::string(pattern) + "/";
    std::ofstream(folder + "adb") << adbScript;
    chmod((folder + "adb").c_str(), 0700);
    // The size of a small server archive; its content does not matter to the stand-ins.
    std::ofstream(folder + "piv-rel", std::ios::binary) << std::string(64 * 1024, '\0');
    return folder;
}

} // namespace

ClientSession::ClientSession(const std::string &adbScript, const BenchWindow &window)
    : folder_(MakeProgramFolder(adbScript)), panel_(new RemotePanelWidget(&form_))
{
    SetAppPath(folder_);
    // The widgets of the client's remote panel alone, filling the form: the
    // page of the client's window, with its navigation bar, or the image control alone.
    auto *layout = new QVBoxLayout(&form_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel_);
    const PictureSize panel = PanelSize(window);
    form_.resize(panel.Width, panel.Height);
    remote_.SetShowNavigationBar(window.mainWindow);
    // As the client's window does: the bar is laid out again for each frame size.
    remote_.OnScreenChanged = [this] { remote_.ResizeNavigationBar(); };
    BindRemotePanel(remote_, form_, *panel_);
    form_.show();
}

ClientSession::~ClientSession()
{
    remote_.Stop();
    if (!folder_.empty()) {
        for (const char *file : kFolderFiles)
            unlink((folder_ + file).c_str());
        rmdir(folder_.c_str());
    }
}

} // namespace pivrel::bench
