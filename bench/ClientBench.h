#pragma once

#include "bench/BenchWindows.h"
#include "bench/HashFile.h"
#include "bench/Stats.h"
#include "session/RemoteScreen.h"
#include "session/ui/RemoteCanvasWidget.h"
#include "session/ui/RemotePanelWidget.h"

#include <QObject>
#include <QWidget>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace pivrel::bench {

// Notes the end of every paint of the image control and which stream frame the bitmap then holds.
class PaintObserver : public QObject {
public:
    PaintObserver(const HashFile &reference, RemoteCanvasWidget &canvas);

    struct PaintRecord {
        int frame = -1;       // -1: the bitmap matches no frame of the stream
        bool picture = false; // the bitmap shows something: not black, nor the 1 by 1 of a new session
        bool scaled = false;  // the paint drew the bitmap scaled, not 1:1
        Clock::time_point at;
    };
    const std::vector<PaintRecord> &Paints() const { return paints_; }
    // A paint has shown a frame of the stream: the window's layout has settled.
    bool ShownAFrame() const { return shownAFrame_; }
    void Clear() { paints_.clear(); }
    // CPU time spent identifying frames, to be taken off the client's figure.
    double OwnCpuMs() const { return ownCpuMs_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const HashFile &reference_;
    RemoteCanvasWidget &canvas_;
    std::unordered_map<std::uint64_t, int> frameOfHash_;
    std::vector<PaintRecord> paints_; // user-interface thread
    bool shownAFrame_ = false;        // user-interface thread
    double ownCpuMs_ = 0;
};

// The client's session object wired to offscreen widgets laid out as in the
// given window, with a private program folder holding the given "adb" script
// and a stand-in server archive.
class ClientSession {
public:
    ClientSession(const std::string &adbScript, const BenchWindow &window);
    ~ClientSession();
    bool Ready() const { return !folder_.empty(); }
    // With a trailing "/".
    const std::string &Folder() const { return folder_; }

    TRemote &Remote() { return remote_; }
    RemoteCanvasWidget &Canvas() { return *panel_->Canvas(); }

private:
    std::string folder_;
    QWidget form_;
    RemotePanelWidget *panel_;
    TRemote remote_;
};

} // namespace pivrel::bench
