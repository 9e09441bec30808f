#pragma once

#include <functional>

struct AVPacket;

namespace pivrel {

// One step of the decode loop for a packet read from the stream. Configuration
// packets (no time stamp) are gathered in pending and reach parse in front of
// the next data packet, as one packet carrying that packet's time stamp and
// flags. False when pending cannot hold the bytes (also past kMaxPacketLength
// in all, so a stream of configuration packets alone cannot grow it without
// end) or when parse is false. The caller still owns packet's data.
bool PushJoinedPacket(AVPacket &packet, AVPacket &pending, bool &hasPending,
                      const std::function<bool(AVPacket &)> &parse);

} // namespace pivrel
