/*
 * Exercises the fixed-size control message queue. It reports 65 slots yet is full after 64 pushes,
 * and refuses a push when full without touching what it holds. It keeps first-in-first-out order
 * across the wrap of its storage and moves string payloads out with their message. init empties
 * it.
 */
#include "session/protocol/ControlMsgQueue.h"

#include <gtest/gtest.h>

using namespace pivrel;

namespace {

// The tag rides in the metastate field, so each taken message shows which push it came from.
Tcontrol_msg Key(std::uint32_t tag) { return Tcontrol_msg::InjectKeycode(AKEY_EVENT_ACTION_DOWN, AKEYCODE_A, tag); }

class ControlMsgQueue : public ::testing::Test {
protected:
    void SetUp() override { queue.init(); }

    void Fill(std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            ASSERT_TRUE(queue.push(Key(i)));
    }

    Tcontrol_msg_queue queue;
};

TEST_F(ControlMsgQueue, StartsEmptyWithSixtyFiveSlots)
{
    EXPECT_EQ(queue.size(), 65);
    EXPECT_TRUE(queue.is_empty());
    EXPECT_FALSE(queue.is_full());
    Tcontrol_msg out = Key(99);
    EXPECT_FALSE(queue.take(out));
    EXPECT_EQ(out.metastate, 99u) << "a failed take leaves the item alone";
}

TEST_F(ControlMsgQueue, HoldsSixtyFourAndRefusesTheNextWithoutChange)
{
    Fill(64);
    EXPECT_TRUE(queue.is_full());
    EXPECT_FALSE(queue.push(Key(1000)));

    Tcontrol_msg out;
    ASSERT_TRUE(queue.take(out));
    EXPECT_EQ(out.metastate, 0u);
    EXPECT_FALSE(queue.is_full());
    EXPECT_TRUE(queue.push(Key(64)));
    EXPECT_TRUE(queue.is_full());

    // Order is kept across the wrap, and the refused message never entered.
    for (std::uint32_t expected = 1; expected <= 64; ++expected) {
        // Tags 1 to 63 come from Fill and 64 from the push after the take; tag 1000 must never
        // appear.
        ASSERT_TRUE(queue.take(out));
        EXPECT_EQ(out.metastate, expected);
    }
    EXPECT_TRUE(queue.is_empty());
}

TEST_F(ControlMsgQueue, TextsMoveOutWithTheirMessage)
{
    ASSERT_TRUE(queue.push(Tcontrol_msg::InjectText("hello")));
    ASSERT_TRUE(queue.push(Tcontrol_msg::SetClipboard("world", true)));
    Tcontrol_msg a, b;
    ASSERT_TRUE(queue.take(a));
    ASSERT_TRUE(queue.take(b));
    EXPECT_EQ(a.textit, "hello");
    EXPECT_EQ(b.textsc, "world");
    EXPECT_TRUE(b.paste);
}

TEST_F(ControlMsgQueue, InitEmptiesAWaitingQueue)
{
    Fill(10);
    queue.init();
    EXPECT_TRUE(queue.is_empty());
    Fill(64);
    EXPECT_TRUE(queue.is_full());
}

} // namespace
