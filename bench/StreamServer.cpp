/*
 * Stands in for the phone's server so the client can be measured against a recorded stream. The
 * constructor frames every packet ahead of time with a 12-byte header and builds the device
 * information. Connect opens the video connection and then the control one, Start runs SendLoop
 * and ReceiveLoop on two threads, and Stop closes both connections and joins the threads. Send
 * times are kept per frame, touch arrivals are kept under a lock, and both threads add their CPU
 * time to one atomic total.
 */
#include "bench/StreamServer.h"

#include "platform/net/BigEndian.h"

#include <cstring>

namespace pivrel::bench {
namespace {

// All ones in the header's timestamp field marks a configuration packet.
constexpr std::uint64_t kConfigPts = ~std::uint64_t{0};
constexpr std::size_t kTouchMessageSize = 28;
constexpr std::uint8_t kTouchMessageType = 2;

// compare_exchange_weak reloads seen when it fails, so the loop retries until the sum lands and
// neither thread's time is lost.
void AddCpu(std::atomic<double> &total, double ms)
{
    double seen = total.load();
    while (!total.compare_exchange_weak(seen, seen + ms)) {
    }
}

} // namespace

StreamServer::StreamServer(const H264Stream &stream, int width, int height)
{
    for (const StreamPacket &packet : stream.packets) {
        std::vector<std::uint8_t> bytes(12 + packet.payload.size());
        // Frame packets carry their frame index times 16667, which is 50001 for frame 3.
        const std::uint64_t pts = packet.config ? kConfigPts : static_cast<std::uint64_t>(packet.frame) * 16667;
        PutU64(bytes.data(), pts);
        PutU32(bytes.data() + 8, static_cast<std::uint32_t>(packet.payload.size()));
        std::memcpy(bytes.data() + 12, packet.payload.data(), packet.payload.size());
        wire_.push_back(std::move(bytes));
        frameOf_.push_back(packet.frame);
    }
    // 68 bytes: the name, zero-padded, within the first 64, then the width at 64 and the height at
    // 66 as 16-bit values.
    deviceInfo_.assign(68, 0);
    const char name[] = "Pivrel Bench Phone";
    std::memcpy(deviceInfo_.data(), name, sizeof name - 1);
    PutU16(deviceInfo_.data() + 64, static_cast<std::uint16_t>(width));
    PutU16(deviceInfo_.data() + 66, static_cast<std::uint16_t>(height));
    sentAt_.resize(static_cast<std::size_t>(stream.frames));
}

StreamServer::~StreamServer() { Stop(); }

bool StreamServer::Connect(std::uint16_t port, Clock::duration patience)
{
    const auto deadline = Clock::now() + patience;
    // Both connections share one deadline, and each attempt is retried every 2 ms until something
    // listens.
    auto connectOne = [&]() -> std::shared_ptr<TcpConnection> {
        while (Clock::now() < deadline) {
            auto connection = TcpConnection::Create();
            if (connection && connection->Connect(port))
                return connection;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return nullptr;
    };
    video_ = connectOne();
    if (video_)
        control_ = connectOne();
    return video_ && control_;
}

void StreamServer::Start(int fps)
{
    sender_ = std::thread([this, fps] { SendLoop(fps); });
    receiver_ = std::thread([this] { ReceiveLoop(); });
}

void StreamServer::SendLoop(int fps)
{
    const double cpuStart = ThreadCpuMs();
    if (video_->WriteAll(deviceInfo_)) {
        const auto start = Clock::now();
        // fps 0 gives a zero period and no sleeping. Example: at 60 fps the period is 16,666,666
        // ns and frame 3 waits until about 50 ms after start. Configuration packets never wait.
        const auto period = std::chrono::nanoseconds(fps > 0 ? 1'000'000'000 / fps : 0);
        for (std::size_t i = 0; i < wire_.size(); ++i) {
            const int frame = frameOf_[i];
            if (frame >= 0 && fps > 0)
                std::this_thread::sleep_until(start + period * frame);
            // The frame's time is taken just before its last byte goes out: the client
            // may be woken by that byte and run before this thread does again.
            const std::span<const std::uint8_t> bytes = wire_[i];
            // Sends all but the last byte first; a failed write ends the loop.
            if (!video_->WriteAll(bytes.first(bytes.size() - 1)))
                break;
            if (frame >= 0)
                sentAt_[static_cast<std::size_t>(frame)] = Clock::now();
            if (!video_->WriteAll(bytes.last(1)))
                break;
        }
    }
    // Set after a failed write as well, not only after the last packet.
    finished_.store(true);
    AddCpu(cpuMs_, ThreadCpuMs() - cpuStart);
}

void StreamServer::ReceiveLoop()
{
    const double cpuStart = ThreadCpuMs();
    std::vector<std::uint8_t> held;
    std::uint8_t buffer[4096];
    for (;;) {
        const std::ptrdiff_t n = control_->ReadSome(buffer);
        if (n <= 0)
            break;
        const auto now = Clock::now();
        held.insert(held.end(), buffer, buffer + n);
        // The bench sends touch messages only; anything else ends the count.
        std::size_t used = 0;
        // Only whole 28-byte touch messages are counted; a partial one stays in held until the
        // next read completes it.
        while (held.size() - used >= kTouchMessageSize && held[used] == kTouchMessageType) {
            std::lock_guard lock(touchLock_);
            touches_.push_back(now);
            used += kTouchMessageSize;
        }
        held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(used));
    }
    AddCpu(cpuMs_, ThreadCpuMs() - cpuStart);
}

void StreamServer::Stop()
{
    // The connections are closed before the joins because each loop leaves only when a write
    // fails, the packets run out or a read returns nothing.
    if (video_)
        video_->Close();
    if (control_)
        control_->Close();
    if (sender_.joinable())
        sender_.join();
    if (receiver_.joinable())
        receiver_.join();
}

std::vector<Clock::time_point> StreamServer::TouchArrivals()
{
    std::lock_guard lock(touchLock_);
    // Returns a copy taken under the lock, since the receiver may still be appending.
    return touches_;
}

} // namespace pivrel::bench
