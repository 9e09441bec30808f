#include "tools/simphone/ServerLink.h"

#include "tools/simphone/ForwardStandIn.h"
#include "tools/simphone/SocketIo.h"

namespace pivrel::simphone {

UniqueFd TcpServerLink::connect() { return connectTcp(host_, port_); }

bool TcpServerLink::listen()
{
    listener_ = listenTcp(host_, port_);
    return listener_.valid();
}

UniqueFd TcpServerLink::accept(std::chrono::milliseconds timeout)
{
    if (!listener_.valid())
        return {};
    return acceptWithin(listener_.get(), timeout);
}

bool StandInForwardLink::listen()
{
    listener_ = listenAbstract(forwardStandInSocket(port_));
    return listener_.valid();
}

UniqueFd StandInForwardLink::accept(std::chrono::milliseconds timeout)
{
    if (!listener_.valid())
        return {};
    return acceptWithin(listener_.get(), timeout);
}

} // namespace pivrel::simphone
