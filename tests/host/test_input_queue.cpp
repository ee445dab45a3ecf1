// The input queue of a host whose input comes faster than its frames (the Java
// host): bounded however many calls come between two steps, a drag folded into its
// latest position, and no touch the game saw begin left without its end.
#include <gtest/gtest.h>

#include "platform/host/InputQueue.h"

namespace {

using T = engine::InputEvent::Type;

engine::InputEvent touch(T type, float x, int id = 0) {
    engine::InputEvent e{type};
    e.x = x;
    e.y = 100;
    e.touchId = id;
    return e;
}

std::string kinds(const std::vector<engine::InputEvent>& events) {
    static const char* names[] = {"down", "move", "up", "cancel", "key", "bg", "fg", "resize", "quit"};
    std::string s;
    for (const auto& e : events) s += std::string(s.empty() ? "" : " ") + names[static_cast<int>(e.type)];
    return s;
}

// Two million moves of one touch between two steps: one event, the last position.
TEST(InputQueue, AFloodOfMovesIsFoldedIntoTheLatest) {
    InputQueue queue;
    queue.push(touch(T::TouchDown, 1));
    for (int i = 0; i < 2'000'000; ++i) queue.push(touch(T::TouchMove, static_cast<float>(i)));
    queue.push(touch(T::TouchUp, 5));
    const auto events = queue.take();
    EXPECT_EQ(kinds(events), "down move up");
    EXPECT_EQ(events[1].x, 1'999'999.0f);
    EXPECT_EQ(queue.size(), 0u);
}

// Moves of different touches, or with something between them, are each kept.
TEST(InputQueue, OnlyConsecutiveMovesOfOneTouchFold) {
    InputQueue queue;
    for (const auto& e :
         {touch(T::TouchDown, 1, 1), touch(T::TouchDown, 1, 2), touch(T::TouchMove, 2, 1), touch(T::TouchMove, 3, 2),
          touch(T::TouchMove, 4, 2), touch(T::TouchUp, 4, 2), touch(T::TouchMove, 5, 1)})
        queue.push(e);
    const auto events = queue.take();
    EXPECT_EQ(kinds(events), "down down move move up move");
    EXPECT_EQ(events[3].x, 4);
}

// Full: a new touch, a key, an app switch are turned away, a touch's moves and end
// with its begin; the end or cancel of a touch already begun always gets in.
TEST(InputQueue, FullItTurnsAwayWholeTouchesAndKeepsTheEndsOfBegunOnes) {
    InputQueue queue;
    queue.push(touch(T::TouchDown, 1, 1));
    for (std::size_t i = 1; i < InputQueue::kMaxEvents; ++i) queue.push({T::KeyUp});
    EXPECT_EQ(queue.size(), InputQueue::kMaxEvents);
    EXPECT_FALSE(queue.push(touch(T::TouchDown, 1, 2)));
    EXPECT_FALSE(queue.push(touch(T::TouchMove, 2, 2)));
    EXPECT_FALSE(queue.push(touch(T::TouchUp, 2, 2)));
    EXPECT_FALSE(queue.push({T::KeyUp}));
    EXPECT_FALSE(queue.push({T::Background}));
    EXPECT_TRUE(queue.push(touch(T::TouchCancel, 3, 1)));
    EXPECT_EQ(queue.size(), InputQueue::kMaxEvents + 1);
    EXPECT_EQ(queue.dropped(), 5u);
    auto events = queue.take();
    EXPECT_EQ(events.back().type, T::TouchCancel);
    // After the step, the touch that was turned away is over; a new one is taken.
    EXPECT_TRUE(queue.push(touch(T::TouchDown, 7, 2)));
    EXPECT_TRUE(queue.push(touch(T::TouchUp, 7, 2)));
    EXPECT_EQ(kinds(queue.take()), "down up");
}

}  // namespace
