#pragma once
// Input waiting for the next frame, for a host whose input arrives faster than it
// steps (a Java host's UI thread may call touchMoved millions of times between two
// step() calls). It holds at most kMaxEvents events, so a flood costs bounded memory
// and the next frame bounded work:
//  - a move right after a move of the same touch replaces it (only the latest
//    position of a drag matters to the game);
//  - once full, a new touch's begin is turned away together with its moves and its
//    end or cancel, and so are keys and app switches; the end or cancel of a touch
//    already queued is always taken, so no touch the game saw begin is left open
//    (the queue then holds at most kMaxEvents plus one per open touch).
// Not thread-safe: the host holds its own lock around it.
#include <cstddef>
#include <set>
#include <vector>

#include "engine/Backend.h"

class InputQueue {
public:
    static constexpr std::size_t kMaxEvents = 1024;

    // False when the event was turned away (the queue is full).
    bool push(const engine::InputEvent& event);
    // Everything queued, oldest first; the queue is then empty.
    std::vector<engine::InputEvent> take();
    std::size_t size() const { return events_.size(); }
    // Events turned away since the last take().
    std::size_t dropped() const { return dropped_; }

private:
    std::vector<engine::InputEvent> events_;
    std::set<int> open_;     // touches begun in the queue or before it, not yet ended
    std::set<int> refused_;  // touches whose begin was turned away, not yet ended
    std::size_t dropped_ = 0;
};
