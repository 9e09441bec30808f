#include "session/protocol/ControlMsgQueue.h"

#include <utility>

namespace pivrel {

void Tcontrol_msg_queue::init()
{
    for (Tcontrol_msg &slot : data)
        slot = Tcontrol_msg();
    head = 0;
    tail = 0;
}

bool Tcontrol_msg_queue::push(Tcontrol_msg item)
{
    if (is_full())
        return false;
    data[head] = std::move(item);
    head = (head + 1) % kSlots;
    return true;
}

bool Tcontrol_msg_queue::take(Tcontrol_msg &item)
{
    if (is_empty())
        return false;
    // Leave an empty slot behind so the text has one owner only.
    item = std::exchange(data[tail], Tcontrol_msg());
    tail = (tail + 1) % kSlots;
    return true;
}

} // namespace pivrel
