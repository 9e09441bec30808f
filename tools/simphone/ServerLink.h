#pragma once
// How the device-side server reaches the computer: over the reverse tunnel it opens
// connections, over the forward tunnel it accepts them. A standalone server does this on
// loopback TCP; the simulated phone does it through its adb streams.

#include "platform/files/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace pivrel::simphone {

class ServerLink {
public:
    virtual ~ServerLink() = default;
    // Reverse: one new connection to the computer; invalid on failure.
    virtual UniqueFd Connect() = 0;
    // Forward: starts taking connections; false when that is impossible.
    virtual bool Listen() = 0;
    // Forward: the next connection, or invalid after `timeout`.
    virtual UniqueFd Accept(std::chrono::milliseconds timeout) = 0;
    virtual void StopListening() = 0;
};

// Loopback TCP on one port: what the adb tunnel looks like from the computer's side.
class TcpServerLink : public ServerLink {
public:
    TcpServerLink(std::string host, uint16_t port) : host_(std::move(host)), port_(port) {}
    UniqueFd Connect() override;
    bool Listen() override;
    UniqueFd Accept(std::chrono::milliseconds timeout) override;
    void StopListening() override { listener_ = UniqueFd(); }

private:
    std::string host_;
    uint16_t port_;
    UniqueFd listener_; // used by the server's own thread only
};

// Forward tunnel behind the scripted adb's forward stand-in: the server listens on the abstract
// local socket that the stand-in of its port joins connections to.
class StandInForwardLink : public ServerLink {
public:
    explicit StandInForwardLink(uint16_t port) : port_(port) {}
    UniqueFd Connect() override { return UniqueFd(); }
    bool Listen() override;
    UniqueFd Accept(std::chrono::milliseconds timeout) override;
    void StopListening() override { listener_ = UniqueFd(); }

private:
    uint16_t port_;
    UniqueFd listener_; // used by the server's own thread only
};

} // namespace pivrel::simphone
