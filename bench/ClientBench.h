#pragma once

#include "bench/HashFile.h"
#include "bench/Stats.h"
#include "session/RemoteScreen.h"
#include "session/ui/NavigationButtonGroup.h"
#include "session/ui/RemoteCanvas.h"

#include <QObject>
#include <QWidget>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace pivrel::bench {

// Notes every paint of the image control and which stream frame the bitmap then holds.
class TPaintObserver : public QObject {
public:
    TPaintObserver(const THashFile &reference, TRemoteCanvas &canvas);

    struct TPaint {
        int frame = -1; // -1: the bitmap matches no frame of the stream
        Clock::time_point at;
    };
    const std::vector<TPaint> &Paints() const { return paints_; }
    // CPU time spent identifying frames, to be taken off the client's figure.
    double OwnCpuMs() const { return ownCpuMs_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const THashFile &reference_;
    TRemoteCanvas &canvas_;
    std::unordered_map<std::uint64_t, int> frameOfHash_;
    std::vector<TPaint> paints_;
    double ownCpuMs_ = 0;
};

// The client's session object wired to offscreen widgets, with a stand-in adb in a
// private program folder whose tunnel commands succeed and whose server launch
// stays up until the session ends it.
class TClientSession {
public:
    TClientSession();
    ~TClientSession();
    bool Ready() const { return !folder_.empty(); }
    // The session has set up its tunnel and launched the (stand-in) server.
    bool ServerStarted() const;

    TRemote &Remote() { return remote_; }
    TRemoteCanvas &Canvas() { return *canvas_; }

private:
    std::string folder_;
    QWidget form_;
    TRemoteCanvas *canvas_;
    TRemote remote_;
};

} // namespace pivrel::bench
