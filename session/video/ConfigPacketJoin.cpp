/*
 * Joins configuration packets onto the data packet that follows them. AppendToPending copies a
 * packet's bytes onto the end of pending, allocating pending on the first one. PushJoinedPacket
 * decides whether a packet is gathered, passed straight on or sent together with what was
 * gathered.
 */
#include "ConfigPacketJoin.h"

#include "session/video/VideoStreamFormat.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

namespace pivrel {

namespace {
bool AppendToPending(const AVPacket &packet, AVPacket &pending, bool &hasPending)
{
    if (!hasPending) {
        if (av_new_packet(&pending, packet.size) != 0)
            return false;
        hasPending = true;
        std::memcpy(pending.data, packet.data, static_cast<std::size_t>(packet.size));
        return true;
    }
    const int oldSize = pending.size;
    if (static_cast<long long>(oldSize) + packet.size > kMaxPacketLength)
        return false;
    if (av_grow_packet(&pending, packet.size) != 0)
        return false;
    std::memcpy(pending.data + oldSize, packet.data, static_cast<std::size_t>(packet.size));
    return true;
}
} // namespace

bool PushJoinedPacket(AVPacket &packet, AVPacket &pending, bool &hasPending,
                      const std::function<bool(AVPacket &)> &parse)
{
    const bool isConfig = packet.pts == AV_NOPTS_VALUE;
    if (isConfig || hasPending) {
        if (!AppendToPending(packet, pending, hasPending))
            return false;
    }
    if (isConfig)
        return true;
    if (!hasPending)
        return parse(packet);
    // Configuration packets of 30 and 8 bytes, then a 5000-byte frame, reach parse as one
    // 5038-byte packet with the frame's time stamps.
    pending.pts = packet.pts;
    pending.dts = packet.dts;
    pending.flags = packet.flags;
    const bool ok = parse(pending);
    // Pending is emptied even when parse fails, so the next configuration packet starts a fresh
    // one.
    hasPending = false;
    av_packet_unref(&pending);
    return ok;
}

} // namespace pivrel
