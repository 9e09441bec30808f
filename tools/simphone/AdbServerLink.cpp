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

AdbServerLink::~AdbServerLink() { stopListening(); }

UniqueFd AdbServerLink::connect()
{
    return connection_->openReverse(std::string("localabstract:") + kSocketName, std::chrono::seconds(5));
}

bool AdbServerLink::listen()
{
    listening_ = phone_.listenAbstract(kSocketName, &listener_);
    return listening_;
}

UniqueFd AdbServerLink::accept(std::chrono::milliseconds timeout) { return listener_.take(timeout); }

void AdbServerLink::stopListening()
{
    if (listening_)
        phone_.unlistenAbstract(kSocketName, &listener_);
    listening_ = false;
}

} // namespace pivrel::simphone
