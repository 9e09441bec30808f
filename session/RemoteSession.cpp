// Set-up and teardown of one session: tunnel, server launch, connections.
#include "RemoteScreen.h"

#include "bridge/AdbCommand.h"
#include "platform/net/TcpConnection.h"
#include "platform/net/TcpListener.h"
#include "platform/process/ChildProcess.h"
#include "platform/ui/UiThread.h"
#include "session/SessionCommands.h"

#include <chrono>
#include <thread>
#include <utility>

namespace pivrel {

namespace {
constexpr int kAcceptWaitMs = 100;
// Each accept waits kAcceptWaitMs, so the video connection has about 51 × 100 ms = 5.1 s to arrive
// and the control connection about 1.1 s after it.
constexpr int kVideoAccepts = 51;
constexpr int kControlAccepts = 11;
constexpr int kForwardAttempts = 11;
constexpr auto kForwardPause = std::chrono::milliseconds(500);
} // namespace

CommandResult TRemote::RunAdb(const std::string &tail, std::chrono::milliseconds limit)
{
    // The words are built from the serial read under SerialObj at each call.
    const std::vector<std::string> words = AdbSerialWords(Serial(), tail);
    CommandLimits limits;
    limits.timeLimit = limit;
    // Set-up commands give way to Stop; the teardown's own commands run to their limit.
    if (FRunning.load())
        limits.stopWhen = [this] { return !FRunning.load(); };
    CommandResult result = pivrel::RunAdb(words, limits);
    std::string failure = AdbFailureText(words, result, limits);
    // A non-empty failure text reaches OnCommandFailed through the queue; the weak token makes it
    // do nothing if the object is gone first.
    if (!failure.empty()) {
        QueueToUi([this, alive = std::weak_ptr(AliveToken), failure = std::move(failure)] {
            if (alive.lock() && OnCommandFailed)
                OnCommandFailed(failure);
        });
    }
    return result;
}

bool TRemote::NextPort()
{
    // Moves the port one step. From 27198 it moves to 27199 and returns true; from 27199 it resets
    // to kFirstTunnelPort and returns false, so the next walk starts over.
    const std::uint16_t next = static_cast<std::uint16_t>(Port.load() + 1);
    if (next <= kLastTunnelPort) {
        Port.store(next);
        return true;
    }
    Port.store(kFirstTunnelPort);
    return false;
}

bool TRemote::SetUpReverseTunnel(TDisconnectType &err)
{
    while (FRunning.load()) {
        const CommandResult reverse = RunAdb(ReverseTunnelTail(Port.load()));
        if (reverse.end == CommandEnd::Stopped)
            return true; // stopped: the caller ends the session
        // A nonzero exit of the reverse command switches the session to a forward tunnel on the
        // same port; setUp then runs SetUpForwardTunnel.
        if (reverse.exitCode != 0) {
            TunnelForward.store(true);
            return true;
        }
        if (SocketServer->Listen(Port.load()))
            return true;
        // When the local port cannot be listened on, the device's reverse entry is removed before
        // the next port is tried, so only one entry stands.
        RunAdb(RemoveReverseTunnelTail());
        if (!NextPort()) {
            err = TDisconnectType::E_Port;
            return false;
        }
    }
    // Reached only once FRunning is false; setUp then reports E_Terminate.
    return true;
}

bool TRemote::SetUpForwardTunnel(TDisconnectType &err)
{
    while (FRunning.load()) {
        const CommandResult forward = RunAdb(ForwardTunnelTail(Port.load()));
        // A Stopped command also returns true, leaving setUp's FRunning check to end the session.
        if (forward.exitCode == 0 || forward.end == CommandEnd::Stopped)
            return true;
        if (!NextPort()) {
            err = TDisconnectType::E_Port;
            return false;
        }
    }
    return true;
}

void TRemote::StartServer(const std::shared_ptr<SessionContext> &context)
{
    // The handle is published under ConnectionLock before the pid, since TerminateServerProcess
    // acts only when both are set; the wait task keeps its own reference.
    auto process = std::make_shared<ProcessHandle>();
    const std::uint32_t pid =
        StartAdb(AdbSerialWords(Serial(), StartServerTail(context->Quality, TunnelForward.load())), *process);
    {
        std::lock_guard lock(ConnectionLock);
        ServerProcess = process;
    }
    StartServerPid.store(static_cast<std::int32_t>(pid));
    ProcessTh = ThreadPool->Run([this, process] { WaitServerProcess(process); });
}

void TRemote::WaitServerProcess(std::shared_ptr<ProcessHandle> process)
{
    if (process->Valid())
        process->Wait();
    // The server's exit ends the session. The field is cleared only while it still holds this
    // handle, so a later launch's handle is never dropped.
    FRunning.store(false);
    StartServerPid.store(0);
    std::lock_guard lock(ConnectionLock);
    if (ServerProcess == process)
        ServerProcess.reset();
}

bool TRemote::ConnectForward(TDisconnectType &err)
{
    bool ready = false;
    // Each attempt stores a fresh connection in VideoSocket so that CloseSockets can close it. A
    // read that reaches end of stream closes the connection and pauses kForwardPause before the
    // next try; other failed reads retry at once.
    for (int attempt = 0; attempt < kForwardAttempts && !ready && FRunning.load(); ++attempt) {
        std::shared_ptr<TcpConnection> video = TcpConnection::Create();
        if (!video)
            continue;
        {
            std::lock_guard lock(ConnectionLock);
            VideoSocket = video;
        }
        // A Stop between the check above and the store would miss this connection.
        if (!FRunning.load())
            break;
        if (!video->Connect(Port.load()))
            continue;
        std::uint8_t readyByte = 0;
        // One byte must arrive before the connection counts as ready.
        const ReadStatus status = video->ReadExact({&readyByte, 1});
        if (status == ReadStatus::Ok) {
            ready = true;
        } else if (status == ReadStatus::EndOfStream) {
            video->Close();
            std::this_thread::sleep_for(kForwardPause);
        }
    }
    if (!ready) {
        err = TDisconnectType::E_Accept;
        return false;
    }
    if (!FRunning.load()) {
        err = TDisconnectType::E_Terminate;
        return false;
    }
    // The control connection is stored before it connects, so a Stop can close it while it is
    // connecting.
    std::shared_ptr<TcpConnection> control = TcpConnection::Create();
    if (control) {
        std::lock_guard lock(ConnectionLock);
        ControlSocket = control;
    }
    if (!control || !control->Connect(Port.load())) {
        err = TDisconnectType::E_Accept;
        return false;
    }
    if (!FRunning.load()) {
        err = TDisconnectType::E_Terminate;
        return false;
    }
    // The forward entry is removed once both connections are open.
    RunAdb(RemoveForwardTunnelTail(Port.load()));
    return true;
}

bool TRemote::AcceptReverse(TDisconnectType &err)
{
    // Each accepted connection is stored under ConnectionLock before FRunning is reread, so a Stop
    // racing the accept either closes it or shows up here as E_Terminate. The first connection
    // accepted is taken as video and the second as control.
    const auto acceptInto = [this, &err](std::shared_ptr<TcpConnection> &field, int accepts) {
        for (int i = 0; i < accepts; ++i) {
            std::shared_ptr<TcpConnection> connection = SocketServer->Accept(kAcceptWaitMs);
            if (connection) {
                std::lock_guard lock(ConnectionLock);
                field = connection;
            }
            if (!FRunning.load()) {
                err = TDisconnectType::E_Terminate;
                return false;
            }
            if (connection)
                return true;
        }
        err = TDisconnectType::E_Accept;
        return false;
    };
    if (!acceptInto(VideoSocket, kVideoAccepts) || !acceptInto(ControlSocket, kControlAccepts))
        return false;
    // With both connections accepted, the listener is no longer needed.
    SocketServer->Close();
    return true;
}

void TRemote::SessionTask(std::shared_ptr<SessionContext> context)
{
    TDisconnectType err = TDisconnectType::E_None;
    TaskRef routesTh;
    // The steps run in order: push, tunnel (reverse, falling back to forward), server launch,
    // connections, device information. Each failure sets err and returns false.
    const auto setUp = [&]() -> bool {
        RunAdb(PushServerTail(), kAdbSlowLimit);
        if (!SetUpReverseTunnel(err))
            return false;
        if (TunnelForward.load() && !SetUpForwardTunnel(err))
            return false;
        if (!FRunning.load()) {
            err = TDisconnectType::E_Terminate;
            return false;
        }
        StartServer(context);
        // The routes command runs while the server starts, off the first frame's path.
        routesTh = ThreadPool->Run([this, context] { context->IP = WlanAddressOf(RunAdb(RoutesTail()).text); });
        if (!(TunnelForward.load() ? ConnectForward(err) : AcceptReverse(err)))
            return false;
        if (!ReadDeviceInfo(*context)) {
            err = TDisconnectType::E_DeviceInfo;
            return false;
        }
        return true;
    };
    const bool ready = setUp();
    // The routes task uses this object and the context, and AfterDisconnect does not wait for it,
    // so it is waited for here.
    if (!ready) {
        if (routesTh)
            routesTh->Wait();
        AfterDisconnect(err);
        return;
    }

    // FConnected is set only now, so UIAvaliable stays false until the device information has been
    // read.
    FConnected.store(true);
    ControlTh = ThreadPool->Run([this] { ControlSendLoop(); });
    if (context->KeepTurnOff)
        PushControlMsg(Tcontrol_msg::SetScreenPowerMode(SCREEN_POWER_MODE_OFF));
    // The first frames are decoded and converted while the routes command may
    // still run: their painting waits for NotifyConnected, which waits for it.
    // The render task goes first, so that it has a worker while the routes
    // command holds one.
    RenderTh = ThreadPool->Run([this] { Video.RenderLoop(); });
    // Waiting for the routes task first means context->IP is filled before NotifyConnected reads
    // it.
    MessageTh = ThreadPool->Run([this, routesTh, context] {
        if (routesTh)
            routesTh->Wait();
        QueueConnected(context);
        // The reverse tunnel's entry goes once both connections stand; off the first frame's path.
        if (!TunnelForward.load())
            RunAdb(RemoveReverseTunnelTail());
        DeviceMsgReceiveLoop();
    });

    // Each packet is unreferenced after PushPacket, so the one AVPacket is reused. The loop ends
    // on a failed read, a refused push or FRunning false.
    PacketPtr packet(av_packet_alloc());
    while (packet && FRunning.load()) {
        if (!ReceivePacket(*packet))
            break;
        const bool pushed = Video.PushPacket(*packet);
        av_packet_unref(packet.get());
        if (!pushed)
            break;
    }
    AfterDisconnect(TDisconnectType::E_None);
}

void TRemote::QueueConnected(const std::shared_ptr<SessionContext> &context)
{
    // Holding PaintHoldLock across both queue calls keeps PostPaint from queueing a painting step
    // ahead of the held one.
    std::lock_guard lock(PaintHoldLock);
    QueueToUi([this, alive = std::weak_ptr(AliveToken), context] {
        if (alive.lock())
            NotifyConnected(context);
    });
    ConnectedQueued = true;
    if (HeldPaint)
        QueueToUi(std::exchange(HeldPaint, {}));
}

void TRemote::PostPaint(std::function<void()> body)
{
    std::lock_guard lock(PaintHoldLock);
    // Until the connect notification is queued, a newer painting step replaces the held one, so at
    // most one waits.
    if (ConnectedQueued)
        QueueToUi(std::move(body));
    else
        HeldPaint = std::move(body);
}

void TRemote::AfterDisconnect(TDisconnectType err)
{
    // Closing the sockets and the listener wakes every task blocked on them, so the waits below
    // can finish.
    FRunning.store(false);
    FConnected.store(false);
    CloseSockets();
    SocketServer->Close();
    // The user-interface thread may be waiting in Stop: a wedged adb holds it only briefly.
    if (TunnelForward.load())
        RunAdb(RemoveForwardTunnelTail(Port.load()), kAdbTeardownLimit);
    else
        RunAdb(RemoveReverseTunnelTail(), kAdbTeardownLimit);
    // The decoder is released only after the render task returns, and FAlreadyOpen clears only
    // after every task is done, so a new Open cannot overlap this session's teardown.
    for (const TaskRef &task : {RenderTh, MessageTh, ControlTh, ProcessTh}) {
        if (task)
            task->Wait();
    }
    Video.ReleaseDecoder();
    DrainQueue();
    FAlreadyOpen.store(false);
    QueueToUi([this, alive = std::weak_ptr(AliveToken), err] {
        if (alive.lock())
            NotifyDisconnected(err);
    });
}

} // namespace pivrel
