#pragma once

#include "bridge/AdbCommand.h"
#include "platform/threading/Monitor.h"
#include "platform/threading/TaskPool.h"
#include "session/Clipboard.h"
#include "session/ShiftState.h"
#include "session/input/FrameMapping.h"
#include "session/input/TouchRecord.h"
#include "session/input/WheelAccumulator.h"
#include "session/protocol/AndroidInput.h"
#include "session/protocol/ControlMsg.h"
#include "session/protocol/ControlMsgQueue.h"
#include "session/protocol/DeviceMsg.h"
#include "session/protocol/DisconnectType.h"
#include "session/ui/RemoteCanvasWidget.h"
#include "session/video/FfmpegHandles.h"
#include "session/video/VideoPipeline.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

class QWidget;

namespace pivrel {

class NavigationButtonGroup;
class ProcessHandle;
class TcpConnection;
class TcpListener;

// First port of the tunnel walk, and the last one tried.
inline constexpr std::uint16_t kFirstTunnelPort = 27183;
inline constexpr std::uint16_t kLastTunnelPort = 27199;

// Values of one accepted Open, shared by the session task, the tasks it starts
// and the notifications it queues; lives until the last of them is done.
struct SessionContext {
    bool KeepTurnOff = false;
    std::int32_t Quality = 0;
    std::int32_t Seq = 0;   // FSessionSeq of this session
    std::string DeviceName; // session task writes it before NotifyConnected is queued
    std::string IP;         // likewise; empty when the phone has no Wi-Fi route
};

// One mirroring session with one phone at a time, reused for every session:
// opens the tunnel and the device-side server through adb, decodes and paints
// the video stream, and carries control messages and clipboard texts both ways.
//
// Threads: the user-interface thread calls every public operation (but
// UIAvaliable, which any thread may call). A private pool of 5 workers runs
// the session's five tasks. Notifications reach the user-interface thread only
// through the queue (QueueToUi), never synchronously, since that thread may be
// waiting in Stop for the session task.
class TRemote {
    friend class RemoteTestAccess; // tests drive the input state and read the queue

public:
    using TConnectedEvent = std::function<void(const std::string &DeviceName, const std::string &IP)>;
    using TDisconnectedEvent = std::function<void(TDisconnectType Error)>;
    using TScreenChangedEvent = std::function<void()>;
    using TTrimScreenEvent = std::function<void(float width)>;
    using CommandFailedEvent = std::function<void(const std::string &What)>;

    TRemote();
    // Stops a running session; a notification of it still queued then does nothing.
    ~TRemote();
    TRemote(const TRemote &) = delete;
    TRemote &operator=(const TRemote &) = delete;

    // Starts a session; returns at once. Ignored while AlreadyOpen. Returns
    // false, changing nothing, when a user-interface reference is missing
    // ("Missing UI Elements").
    bool Open(const std::string &Device, bool KeepTurnOff, std::int32_t Quality, bool IsWiFi);
    // Ends the session and returns once its task has torn it down; its
    // OnDisconnected follows through the queue. Returns at once without a session.
    void Stop();
    // The device information has arrived and the shell has not paused rendering.
    bool UIAvaliable() const;

    // Device commands (nothing while UIAvaliable is false, but Screenshot).
    void SendKeyCode(Tandroid_keycode keycode);
    void RotateScreen();
    void TurnOffScreen();
    void PowerPress();
    void Screenshot();
    void PasteText(const std::string &text);

    // Input entry points of the main window.
    bool SendTouch(std::span<const TouchRecord> records);
    // KeyChar is a whole code point, so characters beyond 16 bits reach the phone intact.
    void KeyAction(bool down, std::uint16_t Key, char32_t KeyChar, ShiftState Shift);
    void ResizeNavigationBar();

    // Properties.
    std::uintptr_t FormHwnd() const { return FHwnd; }
    bool AlreadyOpen() const { return FAlreadyOpen.load(); }
    bool IsWiFiDevice() const { return FWiFiDevice.load(); }
    std::string Serial();
    void SetSerial(const std::string &value);
    std::int32_t SessionSeq() const { return FSessionSeq.load(); }
    void SetPauseRender(bool value) { FPauseRender.store(value); }
    void SetShowNavigationBar(bool value) { FShowNavigationBar = value; }
    void SetForm(QWidget *value);
    void SetRemoteCanvas(RemoteCanvasWidget *value);
    void SetRemotePanel(QWidget *value) { FRemotePanel = value; }
    void SetFootPanel(QWidget *value) { FFootPanel = value; }
    void SetArmPanel(QWidget *value) { FArmPanel = value; }
    void SetHorizonAction(NavigationButtonGroup *value) { FHorizonAction = value; }
    void SetVerticalAction(NavigationButtonGroup *value) { FVerticalAction = value; }
    // Frame size in phone pixels (device information first, then the last painted frame).
    std::int32_t DeviceWidth() const { return FDeviceWidth.load(); }
    std::int32_t DeviceHeight() const { return FDeviceHeight.load(); }
    // Local TCP port of the tunnel; carries over from session to session.
    std::uint16_t TunnelPort() const { return Port.load(); }

    // Events, fired on the user-interface thread, each only when assigned.
    TConnectedEvent OnConnected;
    TDisconnectedEvent OnDisconnected;
    TScreenChangedEvent OnScreenChanged;
    TTrimScreenEvent OnTrimScreen;
    // An adb command of the session was ended at its time limit or output cap;
    // What says which, for the user.
    CommandFailedEvent OnCommandFailed;

private:
    // Life cycle (RemoteSession.cpp; notifications and CloseSockets in RemoteScreen.cpp).
    bool NextPort();
    void CloseSockets();
    void SessionTask(std::shared_ptr<SessionContext> context);
    bool SetUpReverseTunnel(TDisconnectType &err);
    bool SetUpForwardTunnel(TDisconnectType &err);
    void StartServer(const std::shared_ptr<SessionContext> &context);
    bool ConnectForward(TDisconnectType &err);
    bool AcceptReverse(TDisconnectType &err);
    void WaitServerProcess(std::shared_ptr<ProcessHandle> process);
    void TerminateServerProcess();
    void AfterDisconnect(TDisconnectType err);
    void NotifyConnected(const std::shared_ptr<SessionContext> &context);
    // Queues NotifyConnected, then a painting step that waited for it.
    void QueueConnected(const std::shared_ptr<SessionContext> &context);
    // Queues a painting step, or holds it until NotifyConnected is queued.
    void PostPaint(std::function<void()> body);
    void NotifyDisconnected(TDisconnectType err);
    // Runs "adb -s <serial><tail>" in the program folder within the limit. A
    // command run while the session is to continue ends as soon as Stop is
    // called; one ended at its limit is reported through OnCommandFailed.
    CommandResult RunAdb(const std::string &tail, std::chrono::milliseconds limit = kAdbQuickLimit);
    std::shared_ptr<TcpConnection> CurrentVideoSocket();
    std::shared_ptr<TcpConnection> CurrentControlSocket();

    // Video (RemoteVideo.cpp); the decoding and painting are Video's.
    void InitSession();
    bool ReadDeviceInfo(SessionContext &context);
    bool ReceivePacket(AVPacket &Packet);

    // Control (RemoteControl.cpp).
    bool PushControlMsg(Tcontrol_msg msg);
    void ControlSendLoop();
    void DeviceMsgReceiveLoop();
    void ProcessDeviceMsg(Tdevice_msg msg);
    void DrainQueue();

    // Input (RemoteInput.cpp) and navigation bar (RemoteNavigation.cpp).
    bool MapToFrame(float x, float y, PhonePoint &DevicePoint, FrameDimensions &FrameSize);
    bool SendMouseTouch(bool Down, float X, float Y);
    void RemoteCanvasMouseWheel(ShiftState Shift, int WheelDelta, bool &Handled);
    void RemoteCanvasMouseDown(MouseButton Button, ShiftState Shift, float X, float Y);
    void RemoteCanvasMouseUp(MouseButton Button, ShiftState Shift, float X, float Y);
    void RemoteCanvasMouseMove(ShiftState Shift, float X, float Y);
    void RemoteCanvasMouseLeave();
    bool GetTrimWidth(float &Width);

    Tcontrol_msg_queue queue; // MsgObj

    Monitor MsgObj;    // queue
    Monitor SerialObj; // FSerial

    // Task references: written by Open (DecodeTh) and the session task (the
    // rest); read by Stop (DecodeTh) and the session task's teardown.
    TaskRef DecodeTh;
    TaskRef RenderTh;
    TaskRef MessageTh;
    TaskRef ControlTh;
    TaskRef ProcessTh;
    std::unique_ptr<TaskPool> ThreadPool; // exactly 5 workers

    std::atomic<bool> FAlreadyOpen{false};
    std::atomic<bool> FRunning{false}; // every loop of the session ends when it reads false
    std::atomic<bool> FConnected{false};
    std::atomic<std::int32_t> StartServerPid{0};
    std::atomic<std::uint16_t> Port{kFirstTunnelPort};
    std::atomic<bool> TunnelForward{false};

    // Listening socket of the reverse tunnel; session task only.
    std::unique_ptr<TcpListener> SocketServer;
    // Connections and the server launch process. Users take a reference under
    // ConnectionLock; CloseSockets unsets the fields and closes the objects,
    // which ends every blocked read, and the last reference frees each.
    std::mutex ConnectionLock;
    std::shared_ptr<TcpConnection> VideoSocket;   // ConnectionLock
    std::shared_ptr<TcpConnection> ControlSocket; // ConnectionLock
    std::shared_ptr<ProcessHandle> ServerProcess; // ConnectionLock

    std::unique_ptr<Clipboard> ClipboardService; // user-interface thread only
    // The phone's latest clipboard text not yet taken by the user-interface
    // thread; a newer one replaces it, so a flood costs one clipboard update
    // per user-interface turn. ClipboardLock.
    std::mutex ClipboardLock;
    std::optional<std::string> PendingClipboard; // ClipboardLock

    // Decoder, hand-over, conversion and painting of the video stream.
    VideoPipeline Video;
    // A session's painting steps follow its NotifyConnected: the one converted
    // before that is queued is held (at most one waits for painting).
    std::mutex PaintHoldLock;
    bool ConnectedQueued = false;    // PaintHoldLock
    std::function<void()> HeldPaint; // PaintHoldLock

    std::string FSerial;     // SerialObj
    std::string FDeviceName; // SerialObj; written by ReadDeviceInfo
    std::atomic<std::int32_t> FSessionSeq{0};
    std::atomic<bool> FWiFiDevice{false};
    std::atomic<bool> FPauseRender{false};
    std::atomic<std::int32_t> FDeviceWidth{0};
    std::atomic<std::int32_t> FDeviceHeight{0};

    // Input state; user-interface thread only.
    bool CSAState = false;
    bool vfinger_down = false;
    std::map<std::uint64_t, PhonePoint> TouchPoints;
    PhonePoint MousePoint;
    bool HasMousePoint = false;
    WheelAccumulator WheelSteps; // wheel delta not yet sent as scroll steps
    bool FShowNavigationBar = false;

    // User-interface references; not owned; user-interface thread only.
    std::uintptr_t FHwnd = 0;
    QWidget *FForm = nullptr;
    RemoteCanvasWidget *FRemoteCanvas = nullptr;
    QWidget *FRemotePanel = nullptr;
    QWidget *FFootPanel = nullptr;
    QWidget *FArmPanel = nullptr;
    NavigationButtonGroup *FHorizonAction = nullptr;
    NavigationButtonGroup *FVerticalAction = nullptr;

    // Queued notifications hold it weakly and do nothing once the object is gone.
    std::shared_ptr<TRemote *> AliveToken;
};

} // namespace pivrel
