#include "tools/simphone/ServerLink.h"

#include "tools/simphone/ForwardStandIn.h"
#include "tools/simphone/SocketIo.h"

namespace pivrel::simphone {

UniqueFd TcpServerLink::Connect() { return ConnectTcp(host_, port_); }

bool TcpServerLink::Listen()
{
    listener_ = ListenTcp(host_, port_);
    return listener_.Valid();
}

UniqueFd TcpServerLink::Accept(std::chrono::milliseconds timeout)
{
    if (!listener_.Valid())
        return UniqueFd();
    return AcceptWithin(listener_.Get(), timeout);
}

bool StandInForwardLink::Listen()
{
    listener_ = ListenAbstract(ForwardStandInSocket(port_));
    return listener_.Valid();
}

UniqueFd StandInForwardLink::Accept(std::chrono::milliseconds timeout)
{
    if (!listener_.Valid())
        return UniqueFd();
    return AcceptWithin(listener_.Get(), timeout);
}

} // namespace pivrel::simphone
