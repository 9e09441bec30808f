/*
 * Adapts an AdbConnection and the phone's abstract sockets to ServerLink. Connect goes through the
 * reverse tunnel, while Listen, Accept and StopListening use an abstract listener registered with
 * the phone.
 */
#include "tools/simphone/AdbServerLink.h"

#include "tools/simphone/AdbConnection.h"

namespace pivrel::simphone {

namespace {
const char kSocketName[] = "pivrel";
}

AdbServerLink::AdbServerLink(PhoneDaemon &phone, std::shared_ptr<AdbConnection> connection)
    : phone_(phone), connection_(std::move(connection))
{
}

AdbServerLink::~AdbServerLink() { StopListening(); }

UniqueFd AdbServerLink::Connect()
{
    return connection_->OpenReverse(std::string("localabstract:") + kSocketName, std::chrono::seconds(5));
}

bool AdbServerLink::Listen()
{
    listening_ = phone_.ListenAbstract(kSocketName, &listener_);
    return listening_;
}

UniqueFd AdbServerLink::Accept(std::chrono::milliseconds timeout) { return listener_.Take(timeout); }

void AdbServerLink::StopListening()
{
    // Unregisters only after a successful Listen, so repeated calls, including the destructor's,
    // do nothing.
    if (listening_)
        phone_.UnlistenAbstract(kSocketName, &listener_);
    listening_ = false;
}

} // namespace pivrel::simphone
