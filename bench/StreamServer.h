#pragma once

#include "bench/H264Stream.h"
#include "bench/Stats.h"
#include "platform/net/TcpConnection.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pivrel::bench {

// Plays the phone's server towards the client over the reverse tunnel: connects
// the video and the control connection, sends the device information and the
// stream's packets, and notes when each frame's last byte left and when each
// touch message arrived.
class StreamServer {
public:
    explicit StreamServer(const H264Stream &stream, int width, int height);
    ~StreamServer();

    // Connects video, then control, to 127.0.0.1:port, retrying while nothing listens yet.
    bool Connect(std::uint16_t port, Clock::duration patience);
    // Sends the device information and then every packet, paced at fps (0: as fast as
    // the client reads), on a thread of its own; reads control messages on another.
    void Start(int fps);
    // True once every packet has been sent.
    bool Finished() const { return finished_.load(); }
    // Closes both connections and ends both threads.
    void Stop();

    // By frame index: when its packet's last byte was handed to the socket (after Stop).
    const std::vector<Clock::time_point> &SentAt() const { return sentAt_; }
    // Arrival of each touch message, in order.
    std::vector<Clock::time_point> TouchArrivals();
    // CPU time the two threads used, in ms (after Stop).
    double CpuMs() const { return cpuMs_.load(); }

private:
    void SendLoop(int fps);
    void ReceiveLoop();

    std::vector<std::vector<std::uint8_t>> wire_; // each packet with its 12-byte header
    std::vector<int> frameOf_;                    // frame index per packet, -1 for configuration
    std::vector<std::uint8_t> deviceInfo_;
    std::shared_ptr<TcpConnection> video_;
    std::shared_ptr<TcpConnection> control_;
    std::thread sender_;
    std::thread receiver_;
    std::vector<Clock::time_point> sentAt_; // sender thread until joined
    std::mutex touchLock_;
    std::vector<Clock::time_point> touches_; // touchLock_
    std::atomic<bool> finished_{false};
    std::atomic<double> cpuMs_{0};
};

} // namespace pivrel::bench
