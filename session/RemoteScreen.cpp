/*
 * Builds a TRemote and runs the parts of its life cycle that several threads touch: starting and
 * stopping a session, taking the current connections under ConnectionLock, ending the server
 * launch process, and the connect and disconnect notifications run on the user-interface thread.
 * Open hands a SessionContext to the session task on the pool. Stop and the destructor undo it by
 * clearing FRunning and closing what the tasks block on, then waiting. Video reports back through
 * the callbacks given here, which share FRunning and the frame size fields with the session.
 */
#include "RemoteScreen.h"

#include "platform/net/TcpConnection.h"
#include "platform/net/TcpListener.h"
#include "platform/process/ChildProcess.h"
#include "platform/ui/UiThread.h"
#include "session/ui/QtClipboard.h"

namespace pivrel {

namespace {
// One worker for each of the session's five long-running tasks.
constexpr unsigned kSessionWorkers = 5;
} // namespace

TRemote::TRemote()
    : ThreadPool(std::make_unique<TaskPool>(kSessionWorkers)), SocketServer(std::make_unique<TcpListener>()),
      ClipboardService(CreatePlatformClipboardService()),
      Video(FRunning, VideoPipelineHost{
                          .Accepting = [this] { return UIAvaliable(); },
                          .ConversionFailed =
                              [this] {
                                  // A failed conversion ends the session: with FRunning false
                                  // every session loop stops, and ending the server process also
                                  // lets its wait task return.
                                  FRunning.store(false);
                                  TerminateServerProcess();
                              },
                          .FrameSizeChanged =
                              [this](int width, int height) {
                                  // Both sizes are stored before OnScreenChanged runs, so a
                                  // listener reads the new pair.
                                  FDeviceWidth.store(width);
                                  FDeviceHeight.store(height);
                                  if (OnScreenChanged)
                                      OnScreenChanged();
                              },
                          .PostToUi = [this](std::function<void()> body) { PostPaint(std::move(body)); },
                      }),
      AliveToken(std::make_shared<TRemote *>(this))
{
    queue.init();
}

TRemote::~TRemote()
{
    Stop();
    // Waits for the last session task to return before the members it uses go.
    ThreadPool.reset();
}

std::string TRemote::Serial()
{
    MonitorGuard guard(SerialObj);
    return FSerial;
}

void TRemote::SetSerial(const std::string &value)
{
    MonitorGuard guard(SerialObj);
    FSerial = value;
}

bool TRemote::UIAvaliable() const { return FConnected.load() && !FPauseRender.load(); }

bool TRemote::Open(const std::string &Device, bool KeepTurnOff, std::int32_t Quality, bool IsWiFi)
{
    if (!FForm || !FRemoteCanvas || !FRemotePanel || !FFootPanel || !FArmPanel || !FHorizonAction || !FVerticalAction)
        return false;
    if (FAlreadyOpen.load())
        return true;
    // The sequence wraps to 0 before it reaches INT32_MAX; for example, after 5 the next session
    // gets 6. NotifyConnected compares it with FSessionSeq to recognise a notification left over
    // from an earlier session.
    std::int32_t seq = FSessionSeq.load() + 1;
    if (seq == INT32_MAX)
        seq = 0;
    FSessionSeq.store(seq);
    FAlreadyOpen.store(true);
    // InitSession sets FRunning and resets the shared state before the task starts, so the task
    // never sees the previous session's values.
    InitSession();
    SetSerial(Device);
    FWiFiDevice.store(IsWiFi);
    auto context = std::make_shared<SessionContext>();
    context->KeepTurnOff = KeepTurnOff;
    context->Quality = Quality;
    context->Seq = seq;
    DecodeTh = ThreadPool->Run([this, context] { SessionTask(context); });
    return true;
}

void TRemote::Stop()
{
    FRunning.store(false);
    CloseSockets();
    // Closing the sockets wakes blocked reads, WakeRenderer wakes the render loop, and the pulse
    // wakes a task waiting on MsgObj; each one then rereads FRunning.
    Video.WakeRenderer();
    MsgObj.Enter();
    MsgObj.Pulse();
    MsgObj.Leave();
    // The session task's teardown waits for the session's other tasks, so this wait covers the
    // whole session.
    if (DecodeTh)
        DecodeTh->Wait();
}

std::shared_ptr<TcpConnection> TRemote::CurrentVideoSocket()
{
    std::lock_guard lock(ConnectionLock);
    return VideoSocket;
}

std::shared_ptr<TcpConnection> TRemote::CurrentControlSocket()
{
    std::lock_guard lock(ConnectionLock);
    return ControlSocket;
}

void TRemote::TerminateServerProcess()
{
    std::shared_ptr<ProcessHandle> process;
    {
        std::lock_guard lock(ConnectionLock);
        process = ServerProcess;
    }
    // A pid of 0 means no launch is running or its wait task has already seen it end; the handle
    // is copied under the lock but terminated outside it.
    if (StartServerPid.load() != 0 && process)
        process->Terminate();
}

void TRemote::CloseSockets()
{
    TerminateServerProcess();
    std::shared_ptr<TcpConnection> video;
    std::shared_ptr<TcpConnection> control;
    {
        std::lock_guard lock(ConnectionLock);
        video.swap(VideoSocket);
        control.swap(ControlSocket);
    }
    // Closing wakes every read blocked on them; tasks still holding a
    // reference free the object when they let go.
    if (video)
        video->Close();
    if (control)
        control->Close();
}

void TRemote::NotifyConnected(const std::shared_ptr<SessionContext> &context)
{
    if (OnConnected)
        OnConnected(context->DeviceName, context->IP);
    // Only the current, running session resizes the canvas; a notification queued by a session
    // that has since ended or been replaced fires OnConnected alone.
    if (FRunning.load() && context->Seq == FSessionSeq.load()) {
        FRemoteCanvas->SetBitmapSize(FDeviceWidth.load(), FDeviceHeight.load());
        if (OnScreenChanged)
            OnScreenChanged();
    }
}

void TRemote::NotifyDisconnected(TDisconnectType err)
{
    FRemoteCanvas->ClearBitmap();
    if (OnDisconnected)
        OnDisconnected(err);
}

} // namespace pivrel
