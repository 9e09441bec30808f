#include "bench/ClientBench.h"

#include "bench/FrameHash.h"
#include "bridge/ProcessRoutines.h"

#include <QEvent>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace pivrel::bench {

TPaintObserver::TPaintObserver(const THashFile &reference, TRemoteCanvas &canvas)
    : reference_(reference), canvas_(canvas)
{
    for (std::size_t i = 0; i < reference.hashes.size(); ++i)
        frameOfHash_.emplace(reference.hashes[i], static_cast<int>(i));
    canvas.installEventFilter(this);
}

bool TPaintObserver::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &canvas_ && event->type() == QEvent::Paint) {
        const auto at = Clock::now();
        const double cpuStart = ThreadCpuMs();
        const QImage &bitmap = canvas_.Bitmap();
        TPaint paint;
        paint.at = at;
        if (bitmap.width() == reference_.width && bitmap.height() == reference_.height) {
            const auto found = frameOfHash_.find(HashBgraRows(bitmap.constBits(), static_cast<int>(bitmap.bytesPerLine()),
                                                              bitmap.width(), bitmap.height()));
            if (found != frameOfHash_.end())
                paint.frame = found->second;
        }
        paints_.push_back(paint);
        ownCpuMs_ += ThreadCpuMs() - cpuStart;
    }
    return false;
}

namespace {

// Every command succeeds; the server launch marks that the tunnel stands (other
// programs on this machine may hold the first ports) and stays up until the
// session ends it.
constexpr const char *kFakeAdb = R"(#!/bin/sh
case "$*" in
  *app_process*) : >"$(dirname "$0")/server-started"; exec sleep 3600 ;;
esac
exit 0
)";

std::string MakeProgramFolder()
{
    char pattern[] = "/tmp/pivrel-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return {};
    const std::string folder = std::string(pattern) + "/";
    std::ofstream(folder + "adb") << kFakeAdb;
    chmod((folder + "adb").c_str(), 0700);
    return folder;
}

} // namespace

TClientSession::TClientSession() : folder_(MakeProgramFolder()), canvas_(new TRemoteCanvas(&form_))
{
    SetAppPath(folder_);
    form_.resize(480, 1000);
    canvas_->setGeometry(0, 0, 440, 960);
    auto *panel = new QWidget(&form_);
    remote_.SetForm(&form_);
    remote_.SetRemoteCanvas(canvas_);
    remote_.SetRemotePanel(panel);
    remote_.SetFootPanel(new QWidget(&form_));
    remote_.SetArmPanel(new QWidget(&form_));
    remote_.SetHorizonAction(new TNavigationButtonGroup(Qt::Horizontal, 28, &form_));
    remote_.SetVerticalAction(new TNavigationButtonGroup(Qt::Vertical, 28, &form_));
    form_.show();
}

bool TClientSession::ServerStarted() const
{
    return access((folder_ + "server-started").c_str(), F_OK) == 0;
}

TClientSession::~TClientSession()
{
    remote_.Stop();
    if (!folder_.empty()) {
        unlink((folder_ + "adb").c_str());
        unlink((folder_ + "server-started").c_str());
        rmdir(folder_.c_str());
    }
}

} // namespace pivrel::bench
