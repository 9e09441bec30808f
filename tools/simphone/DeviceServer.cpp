/*
 * Plays the device-side server of a mirrored phone. It sets up the video and control connections
 * through a ServerLink and sends the device information. The Run thread then encodes the simulated
 * screen into video packets, while a reader thread applies control messages to the same screen.
 * Command applies test commands to that state too. stateMutex_ guards the screen, clipboard,
 * pause, stop request and exit code, fdMutex_ guards the two descriptors, and the send mutexes
 * keep each connection's writes whole.
 */
#include "tools/simphone/DeviceServer.h"

#include "tools/simphone/H264Encoder.h"
#include "tools/simphone/SocketIo.h"
#include "tools/simphone/VideoWire.h"

#include <sys/socket.h>

namespace pivrel::simphone {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr uint32_t kKeyPower = 26;
constexpr uint32_t kKeyBack = 4;

bool operator!=(FrameSize a, FrameSize b) { return a.width != b.width || a.height != b.height; }

} // namespace

DeviceServer::DeviceServer(ServerConfig config, ServerLink &link, EventLog &log)
    : config_(std::move(config)), link_(link), log_(log), screen_(config_.StreamFrameSize())
{
}

DeviceServer::~DeviceServer()
{
    Stop();
    CloseConnections();
}

void DeviceServer::Stop(int exitCode)
{
    {
        std::lock_guard lock(stateMutex_);
        // Only the first stop sets the exit code; a later Stop, such as the destructor's, keeps
        // it.
        if (!stopRequested_)
            exitCode_ = exitCode;
        stopRequested_ = true;
    }
    // Waking the waiters and shutting both sockets lets the frame loop and a blocked control read
    // return.
    stateChanged_.notify_all();
    ShutdownConnection(Which::Video);
    ShutdownConnection(Which::Control);
}

bool DeviceServer::StopRequested()
{
    std::lock_guard lock(stateMutex_);
    return stopRequested_;
}

bool DeviceServer::WaitForStop(Clock::time_point until)
{
    std::unique_lock lock(stateMutex_);
    return stateChanged_.wait_until(lock, until, [this] { return stopRequested_; });
}

int DeviceServer::Run()
{
    const FrameSize size = screen_.Size();
    log_.Event("start", {{"tunnel", config_.UseForward() ? "forward" : "reverse"},
                         {"port", config_.port},
                         {"launch", config_.launchWords},
                         {"width", size.width},
                         {"height", size.height}});
    if (config_.fault == ServerFault::NoConnect) {
        // NoConnect never touches the link and only waits for a stop.
        WaitForStop(Clock::time_point::max());
    } else if (Connect()) {
        StreamPicture();
    }
    CloseConnections();
    std::lock_guard lock(stateMutex_);
    log_.Event("end", {{"exit_code", exitCode_}});
    return exitCode_;
}

bool DeviceServer::Connect()
{
    if (!(config_.UseForward() ? ConnectForward() : ConnectReverse()))
        return false;
    // VideoOnly holds the single video connection open and never sends device info.
    if (config_.fault == ServerFault::VideoOnly) {
        WaitForStop(Clock::time_point::max());
        return false;
    }
    const FrameSize size = [this] {
        std::lock_guard lock(stateMutex_);
        return screen_.Size();
    }();
    std::vector<uint8_t> info =
        config_.fault == ServerFault::HugeInfo
            ? EncodeDeviceInfo(config_.name, 65535, 65535)
            : EncodeDeviceInfo(config_.name, static_cast<uint16_t>(size.width), static_cast<uint16_t>(size.height));
    if (config_.fault == ServerFault::ShortInfo) {
        info.resize(30);
        Send(Which::Video, info);
        // Ends both connections but holds them, as a server still running does: the
        // client checks who its peer is after accepting, which a closed socket no longer tells.
        ShutdownConnection(Which::Video);
        ShutdownConnection(Which::Control);
        log_.Event("short-info-sent");
        WaitForStop(Clock::time_point::max());
        return false;
    }
    if (!Send(Which::Video, info))
        return false;
    log_.Event("device-info", {{"name", config_.name}, {"width", size.width}, {"height", size.height}});
    // The control reader starts only after device info has gone out, and CloseConnections joins
    // it.
    controlReader_ = std::thread([this] { ReadControl(); });
    return true;
}

bool DeviceServer::ConnectReverse()
{
    for (Which which : {Which::Video, Which::Control}) {
        // Video is opened first, then control, each as its own stream; any failure ends setup with
        // exit code 1.
        UniqueFd fd = link_.Connect();
        if (!fd.Valid()) {
            log_.Event("connect-failed", {{"connection", which == Which::Video ? "video" : "control"}});
            std::lock_guard lock(stateMutex_);
            exitCode_ = 1;
            return false;
        }
        log_.Event("connected", {{"connection", which == Which::Video ? "video" : "control"}});
        Adopt(which, std::move(fd));
        if (config_.fault == ServerFault::VideoOnly)
            return true;
    }
    // CloseBeforeReady drops both connections right after opening them and then idles until
    // stopped.
    if (config_.fault == ServerFault::CloseBeforeReady) {
        CloseConnections();
        log_.Event("closed-before-ready");
        WaitForStop(Clock::time_point::max());
        return false;
    }
    return true;
}

bool DeviceServer::ConnectForward()
{
    if (!link_.Listen()) {
        log_.Event("listen-failed");
        std::lock_guard lock(stateMutex_);
        exitCode_ = 1;
        return false;
    }
    log_.Event("listening");
    for (Which which : {Which::Video, Which::Control}) {
        UniqueFd fd;
        // Accept waits at most 100 ms, so a stop is noticed between tries. Under CloseBeforeReady
        // every accepted stream is dropped, so this loop runs until a stop.
        while (!fd.Valid()) {
            if (StopRequested())
                return false;
            fd = link_.Accept(100ms);
            if (fd.Valid() && config_.fault == ServerFault::CloseBeforeReady) {
                log_.Event("closed-before-ready");
                fd = UniqueFd();
            }
        }
        log_.Event("connected", {{"connection", which == Which::Video ? "video" : "control"}});
        // Only the video connection gets the single zero byte, and it is written before the
        // connection is adopted.
        if (which == Which::Video) {
            const uint8_t ready = 0;
            if (!WriteAll(fd.Get(), &ready, 1))
                return false;
        }
        Adopt(which, std::move(fd));
        if (config_.fault == ServerFault::VideoOnly) {
            link_.StopListening();
            return true;
        }
    }
    link_.StopListening();
    return true;
}

void DeviceServer::Adopt(Which which, UniqueFd fd)
{
    // fdMutex_ stays held while stopRequested_ is checked. Either Stop's shutdown sees the new
    // descriptor or this check sees the request, so no connection escapes a stop.
    std::lock_guard lock(fdMutex_);
    (which == Which::Video ? video_ : control_) = std::move(fd);
    // A stop that came while connecting must still end the reads on the new connection.
    std::lock_guard state(stateMutex_);
    if (stopRequested_)
        ::shutdown((which == Which::Video ? video_ : control_).Get(), SHUT_RDWR);
}

void DeviceServer::ShutdownConnection(Which which)
{
    std::lock_guard lock(fdMutex_);
    const UniqueFd &fd = which == Which::Video ? video_ : control_;
    if (fd.Valid())
        ::shutdown(fd.Get(), SHUT_RDWR);
}

void DeviceServer::CloseConnections()
{
    ShutdownConnection(Which::Video);
    ShutdownConnection(Which::Control);
    // The reader is joined before any descriptor is released, because it uses the raw control
    // descriptor it copied.
    if (controlReader_.joinable())
        controlReader_.join();
    for (Which which : {Which::Video, Which::Control}) {
        // Taking the send mutex first waits out any write in progress on that connection before
        // its descriptor is closed.
        std::lock_guard sending(which == Which::Video ? videoSend_ : controlSend_);
        std::lock_guard lock(fdMutex_);
        (which == Which::Video ? video_ : control_) = UniqueFd();
    }
}

bool DeviceServer::Send(Which which, const std::vector<uint8_t> &bytes)
{
    // The send mutex is held through the whole write, while fdMutex_ is held only to copy the
    // number, so two writes never interleave on one connection.
    std::lock_guard sending(which == Which::Video ? videoSend_ : controlSend_);
    int fd;
    {
        std::lock_guard lock(fdMutex_);
        fd = (which == Which::Video ? video_ : control_).Get();
    }
    return fd >= 0 && WriteAll(fd, bytes.data(), bytes.size());
}

bool DeviceServer::SendPacket(uint64_t pts, const std::vector<uint8_t> &payload)
{
    // Header and payload go out in one Send, so bytes from a video_hex command cannot land between
    // them.
    std::vector<uint8_t> bytes = EncodePacketHeader(pts, static_cast<uint32_t>(payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return Send(Which::Video, bytes);
}

bool DeviceServer::SendStreamFault()
{
    std::vector<uint8_t> bytes;
    // Each stream fault sends one malformed item in place of the first frame, then idles until
    // stopped.
    switch (config_.fault) {
    case ServerFault::GarbageAfterInfo:
        bytes = EncodePacketHeader(uint64_t{1} << 63, 16);
        bytes.resize(bytes.size() + 16, 0xAB);
        break;
    case ServerFault::ZeroLength:
        bytes = EncodePacketHeader(0, 0);
        break;
    case ServerFault::CutPayload:
        // CutPayload announces 4096 bytes but sends only 2048, then shuts the video connection so
        // the rest never arrives.
        bytes = EncodePacketHeader(0, 4096);
        bytes.resize(bytes.size() + 2048, 0);
        break;
    default:
        return false;
    }
    Send(Which::Video, bytes);
    if (config_.fault == ServerFault::CutPayload)
        ShutdownConnection(Which::Video);
    log_.Event("stream-fault-sent");
    WaitForStop(Clock::time_point::max());
    return true;
}

void DeviceServer::StreamPicture()
{
    if (SendStreamFault())
        return;
    const int fps = config_.FramesPerSecond();
    // For example, 30 fps gives a period of 1000000 / 30 = 33333 microseconds.
    const auto period = std::chrono::microseconds(1000000 / fps);
    const auto start = Clock::now();
    auto next = start;
    std::unique_ptr<H264Encoder> encoder;
    FrameSize encoded{};
    bool firstFrame = true;
    for (int64_t frameIndex = 0;; ++frameIndex) {
        if (WaitForStop(next))
            return;
        // When a frame runs late, the next deadline counts from now, so missed frames are skipped
        // rather than sent in a burst.
        next = std::max(next + period, Clock::now());
        FrameSize size;
        {
            std::lock_guard lock(stateMutex_);
            // A paused loop still ticks at the frame rate and advances frameIndex, but it encodes
            // nothing.
            if (paused_)
                continue;
            size = screen_.Size();
        }
        // A new encoder is built whenever the screen size changes, and its configuration packet
        // goes out before any frame of the new size.
        if (!encoder || size != encoded) {
            encoder = std::make_unique<H264Encoder>();
            std::string error;
            if (!encoder->Open(size, config_.bitRate, fps, error)) {
                log_.Event("encoder-failed", {{"error", error}});
                Stop(1);
                return;
            }
            encoded = size;
            if (!SendPacket(kConfigPts, encoder->Configuration()))
                break;
            log_.Event("config-packet",
                       {{"width", size.width}, {"height", size.height}, {"bytes", encoder->Configuration().size()}});
        }
        YuvPicture *picture = encoder->Picture();
        if (!picture)
            continue;
        {
            std::lock_guard lock(stateMutex_);
            // The size is checked again because a command may have resized the screen since it was
            // read above; such a tick is dropped until the next encoder exists.
            if (screen_.Size() != encoded)
                continue;
            screen_.Draw(picture->planes, picture->strides, frameIndex);
        }
        const auto pts = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        std::vector<EncodedPacket> packets;
        if (!encoder->Encode(pts, packets)) {
            log_.Event("encode-failed");
            Stop(1);
            return;
        }
        for (const EncodedPacket &p : packets) {
            if (!SendPacket(static_cast<uint64_t>(p.pts), p.data)) {
                log_.Event("video-closed");
                return;
            }
        }
        if (firstFrame && !packets.empty()) {
            firstFrame = false;
            log_.Event("first-frame");
        }
    }
    // Reached only when the configuration packet could not be sent.
    log_.Event("video-closed");
}

void DeviceServer::ReadControl()
{
    int fd;
    {
        std::lock_guard lock(fdMutex_);
        fd = control_.Get();
    }
    std::vector<uint8_t> buffer;
    uint8_t chunk[4096];
    for (;;) {
        // Any non-positive read result ends the reader, which is how shutting down the control
        // connection stops this thread.
        const long n = ReadSome(fd, chunk, sizeof chunk);
        if (n <= 0) {
            log_.Event("control-closed");
            return;
        }
        buffer.insert(buffer.end(), chunk, chunk + n);
        size_t used = 0;
        for (;;) {
            ControlMessage msg;
            // One chunk may hold several messages, and the last may be partial. With a 14-byte
            // keycode message plus 3 bytes of the next, used becomes 14 and those 3 bytes wait for
            // the next read.
            const ParseResult r = ParseControlMessage(buffer.data() + used, buffer.size() - used, msg);
            if (r.status == ParseStatus::Incomplete)
                break;
            if (r.status == ParseStatus::Invalid) {
                const size_t shown = std::min<size_t>(buffer.size() - used, 64);
                log_.Event("invalid-control", {{"hex", ToHex(buffer.data() + used, shown)}});
                // An invalid message ends control reading for good, with at most its first 64
                // bytes in the log.
                return;
            }
            nlohmann::ordered_json line = DescribeControlMessage(msg);
            // Apply adds its own fields to the line before it is written, so each message is
            // logged once together with its effect.
            Apply(msg, line);
            log_.Write(line);
            used += r.size;
        }
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(used));
    }
}

void DeviceServer::Apply(const ControlMessage &msg, nlohmann::ordered_json &line)
{
    bool answerClipboard = false;
    {
        std::lock_guard lock(stateMutex_);
        switch (msg.type) {
        case ControlType::InjectKeycode:
            // Only key-down actions count, and each power key-down toggles the screen power.
            if (msg.action == 0) {
                screen_.KeyDown(msg.keycode);
                if (msg.keycode == kKeyPower)
                    screen_.SetPower(!screen_.PowerOn());
            }
            break;
        case ControlType::InjectTouch:
            // Touch actions 0 and 2 are considered, and only touches that MapPoint accepts are
            // passed on, with the mapped point logged.
            if (msg.action == 0 || msg.action == 2) {
                int x = msg.x, y = msg.y;
                if (screen_.MapPoint(x, y, msg.screenWidth, msg.screenHeight)) {
                    screen_.Touch(msg.x, msg.y, msg.screenWidth, msg.screenHeight);
                    line["mapped"] = {x, y};
                }
            }
            break;
        case ControlType::BackOrScreenOn:
            // With the screen on this acts as back; with it off it only turns the screen on.
            if (screen_.PowerOn())
                screen_.KeyDown(kKeyBack);
            else
                screen_.SetPower(true);
            break;
        case ControlType::GetClipboard:
            answerClipboard = true;
            break;
        case ControlType::SetClipboard:
            clipboard_ = msg.text;
            break;
        case ControlType::SetScreenPowerMode:
            screen_.SetPower(msg.powerMode != 0);
            break;
        case ControlType::RotateDevice:
            screen_.SetRotation(screen_.Rotation() + 1);
            line["rotation"] = screen_.Rotation();
            break;
        default:
            break;
        }
        const FrameSize size = screen_.Size();
        line["screen"] = {size.width, size.height};
    }
    // The clipboard is answered after the lock is released, because SendClipboard takes
    // stateMutex_ itself and that mutex is not recursive.
    if (answerClipboard)
        SendClipboard();
}

void DeviceServer::SendClipboard()
{
    std::string text;
    {
        std::lock_guard lock(stateMutex_);
        // The text is copied so that the write, which may block, happens without holding
        // stateMutex_.
        text = clipboard_;
    }
    const bool sent = Send(Which::Control, EncodeClipboardMessage(text));
    log_.Event("clipboard-sent", {{"text", text}, {"ok", sent}});
}

void DeviceServer::Command(const nlohmann::json &cmd)
{
    log_.Event("command", {{"command", cmd}});
    std::vector<uint8_t> bytes;
    // Recognised keys are acted on in this fixed order, and one command may carry several of them;
    // any other key is only logged.
    if (auto it = cmd.find("clipboard"); it != cmd.end() && it->is_string()) {
        {
            std::lock_guard lock(stateMutex_);
            clipboard_ = it->get<std::string>();
        }
        SendClipboard();
    }
    // Hex that fails to decode is ignored without a log line. FromHex clears bytes first, so the
    // video_hex check starts from empty.
    if (auto it = cmd.find("device_hex"); it != cmd.end() && it->is_string() && FromHex(*it, bytes))
        log_.Event("device-bytes-sent", {{"ok", Send(Which::Control, bytes)}});
    if (auto it = cmd.find("video_hex"); it != cmd.end() && it->is_string() && FromHex(*it, bytes))
        log_.Event("video-bytes-sent", {{"ok", Send(Which::Video, bytes)}});
    if (auto it = cmd.find("rotate"); it != cmd.end() && it->is_number_integer()) {
        std::lock_guard lock(stateMutex_);
        // rotate sets an absolute rotation, unlike the control message, which steps it.
        screen_.SetRotation(it->get<int>());
    }
    if (auto it = cmd.find("size"); it != cmd.end() && it->is_string()) {
        if (auto size = ParseFrameSize(*it)) {
            std::lock_guard lock(stateMutex_);
            screen_.Resize(*size);
        }
    }
    if (auto it = cmd.find("pause"); it != cmd.end() && it->is_boolean()) {
        std::lock_guard lock(stateMutex_);
        paused_ = it->get<bool>();
    }
    if (auto it = cmd.find("power"); it != cmd.end() && it->is_boolean()) {
        std::lock_guard lock(stateMutex_);
        screen_.SetPower(it->get<bool>());
    }
    if (auto it = cmd.find("close"); it != cmd.end()) {
        // close accepts "video", "control" or true; any other value does nothing.
        if (*it == "video")
            ShutdownConnection(Which::Video);
        else if (*it == "control")
            ShutdownConnection(Which::Control);
        else if (*it == true)
            Stop(0);
    }
    // close is handled first, so {"close": true, "exit": 5} ends with code 0, because the first
    // Stop keeps its code.
    if (auto it = cmd.find("exit"); it != cmd.end() && it->is_number_integer())
        Stop(it->get<int>());
}

} // namespace pivrel::simphone
