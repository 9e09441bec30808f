#pragma once
// The device-side server's tunnel inside the simulated phone: over the reverse tunnel it opens
// the host port that adb registered for "localabstract:pivrel"; over the forward tunnel it
// takes the streams adb opens to that name.

#include "tools/simphone/PhoneDaemon.h"
#include "tools/simphone/ServerLink.h"

#include <memory>

namespace pivrel::simphone {

class AdbConnection;

class AdbServerLink : public ServerLink {
public:
    AdbServerLink(PhoneDaemon &phone, std::shared_ptr<AdbConnection> connection);
    ~AdbServerLink() override;
    UniqueFd Connect() override;
    bool Listen() override;
    UniqueFd Accept(std::chrono::milliseconds timeout) override;
    void StopListening() override;

private:
    PhoneDaemon &phone_;
    std::shared_ptr<AdbConnection> connection_;
    AbstractListener listener_;
    bool listening_ = false; // used by the server's own thread only
};

} // namespace pivrel::simphone
