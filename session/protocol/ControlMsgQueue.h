#pragma once

#include "session/protocol/ControlMsg.h"

#include <array>
#include <cstdint>

namespace pivrel {

// Fixed ring of control messages, first in first out. One slot always stays free,
// so at most 64 messages wait. Not locked: the owner guards it (the session's MsgObj).
// A message that leaves the ring (take, or a push refused because it is full) takes
// its text with it; a refused message's text is released when push returns.
class Tcontrol_msg_queue {
public:
    static constexpr std::int32_t kSlots = 65;

    // Empties the ring and releases the texts of messages still waiting.
    void init();
    std::int32_t size() const { return kSlots; }
    bool is_empty() const { return head == tail; }
    bool is_full() const { return (head + 1) % kSlots == tail; }
    // False when full; the ring is then unchanged and the item is dropped.
    bool push(Tcontrol_msg item);
    // False when empty; item is then left untouched.
    bool take(Tcontrol_msg &item);

private:
    std::array<Tcontrol_msg, kSlots> data;
    std::int32_t head = 0; // slot the next push writes
    std::int32_t tail = 0; // slot the next take reads
};

} // namespace pivrel
