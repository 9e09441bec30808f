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
    : config_(std::move(config)), link_(link), log_(log), screen_(config_.frameSize())
{
}

DeviceServer::~DeviceServer()
{
    stop();
    closeConnections();
}

void DeviceServer::stop(int exitCode)
{
    {
        std::lock_guard lock(stateMutex_);
        if (!stopRequested_)
            exitCode_ = exitCode;
        stopRequested_ = true;
    }
    stateChanged_.notify_all();
    shutdownConnection(Which::Video);
    shutdownConnection(Which::Control);
}

bool DeviceServer::stopRequested()
{
    std::lock_guard lock(stateMutex_);
    return stopRequested_;
}

bool DeviceServer::waitForStop(Clock::time_point until)
{
    std::unique_lock lock(stateMutex_);
    return stateChanged_.wait_until(lock, until, [this] { return stopRequested_; });
}

int DeviceServer::run()
{
    const FrameSize size = screen_.size();
    log_.event("start", {{"tunnel", config_.useForward() ? "forward" : "reverse"},
                         {"port", config_.port},
                         {"launch", config_.launchWords},
                         {"width", size.width},
                         {"height", size.height}});
    if (config_.fault == ServerFault::NoConnect) {
        waitForStop(Clock::time_point::max());
    } else if (connect()) {
        streamPicture();
    }
    closeConnections();
    std::lock_guard lock(stateMutex_);
    log_.event("end", {{"exit_code", exitCode_}});
    return exitCode_;
}

bool DeviceServer::connect()
{
    if (!(config_.useForward() ? connectForward() : connectReverse()))
        return false;
    if (config_.fault == ServerFault::VideoOnly) {
        waitForStop(Clock::time_point::max());
        return false;
    }
    const FrameSize size = [this] {
        std::lock_guard lock(stateMutex_);
        return screen_.size();
    }();
    std::vector<uint8_t> info =
        config_.fault == ServerFault::HugeInfo
            ? encodeDeviceInfo(config_.name, 65535, 65535)
            : encodeDeviceInfo(config_.name, static_cast<uint16_t>(size.width), static_cast<uint16_t>(size.height));
    if (config_.fault == ServerFault::ShortInfo) {
        info.resize(30);
        send(Which::Video, info);
        closeConnections();
        log_.event("short-info-sent");
        waitForStop(Clock::time_point::max());
        return false;
    }
    if (!send(Which::Video, info))
        return false;
    log_.event("device-info", {{"name", config_.name}, {"width", size.width}, {"height", size.height}});
    controlReader_ = std::thread([this] { readControl(); });
    return true;
}

bool DeviceServer::connectReverse()
{
    for (Which which : {Which::Video, Which::Control}) {
        UniqueFd fd = link_.connect();
        if (!fd.valid()) {
            log_.event("connect-failed", {{"connection", which == Which::Video ? "video" : "control"}});
            std::lock_guard lock(stateMutex_);
            exitCode_ = 1;
            return false;
        }
        log_.event("connected", {{"connection", which == Which::Video ? "video" : "control"}});
        adopt(which, std::move(fd));
        if (config_.fault == ServerFault::VideoOnly)
            return true;
    }
    if (config_.fault == ServerFault::CloseBeforeReady) {
        closeConnections();
        log_.event("closed-before-ready");
        waitForStop(Clock::time_point::max());
        return false;
    }
    return true;
}

bool DeviceServer::connectForward()
{
    if (!link_.listen()) {
        log_.event("listen-failed");
        std::lock_guard lock(stateMutex_);
        exitCode_ = 1;
        return false;
    }
    log_.event("listening");
    for (Which which : {Which::Video, Which::Control}) {
        UniqueFd fd;
        while (!fd.valid()) {
            if (stopRequested())
                return false;
            fd = link_.accept(100ms);
            if (fd.valid() && config_.fault == ServerFault::CloseBeforeReady) {
                log_.event("closed-before-ready");
                fd.reset();
            }
        }
        log_.event("connected", {{"connection", which == Which::Video ? "video" : "control"}});
        if (which == Which::Video) {
            const uint8_t ready = 0;
            if (!writeAll(fd.get(), &ready, 1))
                return false;
        }
        adopt(which, std::move(fd));
        if (config_.fault == ServerFault::VideoOnly) {
            link_.stopListening();
            return true;
        }
    }
    link_.stopListening();
    return true;
}

void DeviceServer::adopt(Which which, UniqueFd fd)
{
    std::lock_guard lock(fdMutex_);
    (which == Which::Video ? video_ : control_) = std::move(fd);
    // A stop that came while connecting must still end the reads on the new connection.
    std::lock_guard state(stateMutex_);
    if (stopRequested_)
        ::shutdown((which == Which::Video ? video_ : control_).get(), SHUT_RDWR);
}

void DeviceServer::shutdownConnection(Which which)
{
    std::lock_guard lock(fdMutex_);
    const UniqueFd &fd = which == Which::Video ? video_ : control_;
    if (fd.valid())
        ::shutdown(fd.get(), SHUT_RDWR);
}

void DeviceServer::closeConnections()
{
    shutdownConnection(Which::Video);
    shutdownConnection(Which::Control);
    if (controlReader_.joinable())
        controlReader_.join();
    for (Which which : {Which::Video, Which::Control}) {
        std::lock_guard sending(which == Which::Video ? videoSend_ : controlSend_);
        std::lock_guard lock(fdMutex_);
        (which == Which::Video ? video_ : control_).reset();
    }
}

bool DeviceServer::send(Which which, const std::vector<uint8_t> &bytes)
{
    std::lock_guard sending(which == Which::Video ? videoSend_ : controlSend_);
    int fd;
    {
        std::lock_guard lock(fdMutex_);
        fd = (which == Which::Video ? video_ : control_).get();
    }
    return fd >= 0 && writeAll(fd, bytes.data(), bytes.size());
}

bool DeviceServer::sendPacket(uint64_t pts, const std::vector<uint8_t> &payload)
{
    std::vector<uint8_t> bytes = encodePacketHeader(pts, static_cast<uint32_t>(payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return send(Which::Video, bytes);
}

bool DeviceServer::sendStreamFault()
{
    std::vector<uint8_t> bytes;
    switch (config_.fault) {
    case ServerFault::GarbageAfterInfo:
        bytes = encodePacketHeader(uint64_t{1} << 63, 16);
        bytes.resize(bytes.size() + 16, 0xAB);
        break;
    case ServerFault::ZeroLength:
        bytes = encodePacketHeader(0, 0);
        break;
    case ServerFault::CutPayload:
        bytes = encodePacketHeader(0, 4096);
        bytes.resize(bytes.size() + 2048, 0);
        break;
    default:
        return false;
    }
    send(Which::Video, bytes);
    if (config_.fault == ServerFault::CutPayload)
        shutdownConnection(Which::Video);
    log_.event("stream-fault-sent");
    waitForStop(Clock::time_point::max());
    return true;
}

void DeviceServer::streamPicture()
{
    if (sendStreamFault())
        return;
    const int fps = config_.framesPerSecond();
    const auto period = std::chrono::microseconds(1000000 / fps);
    const auto start = Clock::now();
    auto next = start;
    std::unique_ptr<H264Encoder> encoder;
    FrameSize encoded{};
    bool firstFrame = true;
    for (int64_t frameIndex = 0;; ++frameIndex) {
        if (waitForStop(next))
            return;
        next = std::max(next + period, Clock::now());
        FrameSize size;
        {
            std::lock_guard lock(stateMutex_);
            if (paused_)
                continue;
            size = screen_.size();
        }
        if (!encoder || size != encoded) {
            encoder = std::make_unique<H264Encoder>();
            std::string error;
            if (!encoder->open(size, config_.bitRate, fps, error)) {
                log_.event("encoder-failed", {{"error", error}});
                stop(1);
                return;
            }
            encoded = size;
            if (!sendPacket(kConfigPts, encoder->configuration()))
                break;
            log_.event("config-packet",
                       {{"width", size.width}, {"height", size.height}, {"bytes", encoder->configuration().size()}});
        }
        YuvPicture *picture = encoder->picture();
        if (!picture)
            continue;
        {
            std::lock_guard lock(stateMutex_);
            if (screen_.size() != encoded)
                continue;
            screen_.draw(picture->planes, picture->strides, frameIndex);
        }
        const auto pts = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        std::vector<EncodedPacket> packets;
        if (!encoder->encode(pts, packets)) {
            log_.event("encode-failed");
            stop(1);
            return;
        }
        for (const EncodedPacket &p : packets) {
            if (!sendPacket(static_cast<uint64_t>(p.pts), p.data)) {
                log_.event("video-closed");
                return;
            }
        }
        if (firstFrame && !packets.empty()) {
            firstFrame = false;
            log_.event("first-frame");
        }
    }
    log_.event("video-closed");
}

void DeviceServer::readControl()
{
    int fd;
    {
        std::lock_guard lock(fdMutex_);
        fd = control_.get();
    }
    std::vector<uint8_t> buffer;
    uint8_t chunk[4096];
    for (;;) {
        const long n = readSome(fd, chunk, sizeof chunk);
        if (n <= 0) {
            log_.event("control-closed");
            return;
        }
        buffer.insert(buffer.end(), chunk, chunk + n);
        size_t used = 0;
        for (;;) {
            ControlMessage msg;
            const ParseResult r = parseControlMessage(buffer.data() + used, buffer.size() - used, msg);
            if (r.status == ParseStatus::Incomplete)
                break;
            if (r.status == ParseStatus::Invalid) {
                const size_t shown = std::min<size_t>(buffer.size() - used, 64);
                log_.event("invalid-control", {{"hex", toHex(buffer.data() + used, shown)}});
                return;
            }
            nlohmann::ordered_json line = describeControlMessage(msg);
            apply(msg, line);
            log_.write(line);
            used += r.size;
        }
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(used));
    }
}

void DeviceServer::apply(const ControlMessage &msg, nlohmann::ordered_json &line)
{
    bool answerClipboard = false;
    {
        std::lock_guard lock(stateMutex_);
        switch (msg.type) {
        case ControlType::InjectKeycode:
            if (msg.action == 0) {
                screen_.keyDown(msg.keycode);
                if (msg.keycode == kKeyPower)
                    screen_.setPower(!screen_.powerOn());
            }
            break;
        case ControlType::InjectTouch:
            if (msg.action == 0 || msg.action == 2) {
                int x = msg.x, y = msg.y;
                if (screen_.mapPoint(x, y, msg.screenWidth, msg.screenHeight)) {
                    screen_.touch(msg.x, msg.y, msg.screenWidth, msg.screenHeight);
                    line["mapped"] = {x, y};
                }
            }
            break;
        case ControlType::BackOrScreenOn:
            if (screen_.powerOn())
                screen_.keyDown(kKeyBack);
            else
                screen_.setPower(true);
            break;
        case ControlType::GetClipboard:
            answerClipboard = true;
            break;
        case ControlType::SetClipboard:
            clipboard_ = msg.text;
            break;
        case ControlType::SetScreenPowerMode:
            screen_.setPower(msg.powerMode != 0);
            break;
        case ControlType::RotateDevice:
            screen_.setRotation(screen_.rotation() + 1);
            line["rotation"] = screen_.rotation();
            break;
        default:
            break;
        }
        const FrameSize size = screen_.size();
        line["screen"] = {size.width, size.height};
    }
    if (answerClipboard)
        sendClipboard();
}

void DeviceServer::sendClipboard()
{
    std::string text;
    {
        std::lock_guard lock(stateMutex_);
        text = clipboard_;
    }
    const bool sent = send(Which::Control, encodeClipboardMessage(text));
    log_.event("clipboard-sent", {{"text", text}, {"ok", sent}});
}

void DeviceServer::command(const nlohmann::json &cmd)
{
    log_.event("command", {{"command", cmd}});
    std::vector<uint8_t> bytes;
    if (auto it = cmd.find("clipboard"); it != cmd.end() && it->is_string()) {
        {
            std::lock_guard lock(stateMutex_);
            clipboard_ = it->get<std::string>();
        }
        sendClipboard();
    }
    if (auto it = cmd.find("device_hex"); it != cmd.end() && it->is_string() && fromHex(*it, bytes))
        log_.event("device-bytes-sent", {{"ok", send(Which::Control, bytes)}});
    if (auto it = cmd.find("video_hex"); it != cmd.end() && it->is_string() && fromHex(*it, bytes))
        log_.event("video-bytes-sent", {{"ok", send(Which::Video, bytes)}});
    if (auto it = cmd.find("rotate"); it != cmd.end() && it->is_number_integer()) {
        std::lock_guard lock(stateMutex_);
        screen_.setRotation(it->get<int>());
    }
    if (auto it = cmd.find("size"); it != cmd.end() && it->is_string()) {
        if (auto size = parseFrameSize(*it)) {
            std::lock_guard lock(stateMutex_);
            screen_.resize(*size);
        }
    }
    if (auto it = cmd.find("pause"); it != cmd.end() && it->is_boolean()) {
        std::lock_guard lock(stateMutex_);
        paused_ = it->get<bool>();
    }
    if (auto it = cmd.find("power"); it != cmd.end() && it->is_boolean()) {
        std::lock_guard lock(stateMutex_);
        screen_.setPower(it->get<bool>());
    }
    if (auto it = cmd.find("close"); it != cmd.end()) {
        if (*it == "video")
            shutdownConnection(Which::Video);
        else if (*it == "control")
            shutdownConnection(Which::Control);
        else if (*it == true)
            stop(0);
    }
    if (auto it = cmd.find("exit"); it != cmd.end() && it->is_number_integer())
        stop(it->get<int>());
}

} // namespace pivrel::simphone
