/*
 * Queues a host's input between two frames: push() merges, refuses or appends an event, and take()
 * hands over the batch. The two sets of touch ids outlive take(), so a touch spanning several
 * batches is still judged by how its begin was treated.
 */
#include "InputQueue.h"

bool InputQueue::push(const engine::InputEvent& e) {
    using T = engine::InputEvent::Type;
    const bool ends = e.type == T::TouchUp || e.type == T::TouchCancel;
    const bool touch = ends || e.type == T::TouchDown || e.type == T::TouchMove;
    // The rest of a touch whose begin was turned away goes with it.
    if (touch && e.type != T::TouchDown && refused_.count(e.touchId) != 0) {
        if (ends) refused_.erase(e.touchId);
        ++dropped_;
        return false;
    }
    // Tested before the limit, so a full queue still follows a drag. Comparing only the newest
    // event keeps the order.
    if (e.type == T::TouchMove && !events_.empty()) {
        engine::InputEvent& last = events_.back();
        if (last.type == T::TouchMove && last.touchId == e.touchId) {
            last = e;
            return true;
        }
    }
    const bool keep = ends && open_.count(e.touchId) != 0;
    if (events_.size() >= kMaxEvents && !keep) {
        if (e.type == T::TouchDown) refused_.insert(e.touchId);
        ++dropped_;
        return false;
    }
    if (e.type == T::TouchDown) {
        refused_.erase(e.touchId);
        open_.insert(e.touchId);
    }
    if (ends) open_.erase(e.touchId);
    events_.push_back(e);
    return true;
}

std::vector<engine::InputEvent> InputQueue::take() {
    dropped_ = 0;
    std::vector<engine::InputEvent> out;
    out.swap(events_);
    return out;
}
