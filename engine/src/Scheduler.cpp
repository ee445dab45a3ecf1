#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/Node.h"

namespace engine {

namespace {
// A scene that has asked to be replaced runs no more timers: one firing now (a popup
// that pauses the engine) would leave the next scene frozen.
bool advances(const Node* target) { return target == nullptr || (target->isRunning() && !target->isLeaving()); }
}  // namespace

bool Scheduler::waitsThisFrame(const Timer& t) const { return frame_ != 0 && t.frame == frame_; }

void Scheduler::schedule(Node* target, const std::string& key, Micros interval, Callback fn) {
    for (Timer& t : timers_) {
        if (t.cancelled || t.target != target || t.key != key) continue;
        if (t.repeat) {
            // Rescheduling a running repeat only changes its interval; its elapsed time
            // and callback stay, so it is never doubled.
            t.interval = interval;
            return;
        }
        t.cancelled = true;  // a pending one-shot under this key becomes the repeat
        break;
    }
    timers_.push_back({target, key, interval, 0, true, false, std::move(fn), nextId_++, frame_});
}

void Scheduler::scheduleOnce(Node* target, const std::string& key, Micros delay, Callback fn) {
    if (isScheduled(target, key)) return;
    timers_.push_back({target, key, delay, 0, false, false, std::move(fn), nextId_++, frame_});
}

void Scheduler::unschedule(Node* target, const std::string& key) {
    for (Timer& t : timers_)
        if (t.target == target && t.key == key) t.cancelled = true;
}

void Scheduler::unscheduleAll(Node* target) {
    for (Timer& t : timers_)
        if (t.target == target) t.cancelled = true;
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return !t.cancelled && t.target == target && t.key == key; });
}

void Scheduler::countFromNextFrame(const Node* root) {
    for (Timer& t : timers_) {
        if (t.cancelled) continue;  // its target may be gone
        for (const Node* n = t.target; n; n = n->parent()) {
            if (n != root) continue;
            t.frame = frame_;
            t.elapsed = 0;
            break;
        }
    }
}

std::size_t Scheduler::count() const {
    return static_cast<std::size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.cancelled; }));
}

void Scheduler::update(Micros dt) {
    // Timers added by callbacks are appended past `n`; like those scheduled earlier in
    // this frame, they start counting at the next. Nothing is erased until the loop
    // ends, so indices stay valid even when a callback reallocates the vector.
    const std::size_t n = timers_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (timers_[i].cancelled || waitsThisFrame(timers_[i]) || !advances(timers_[i].target)) continue;
        timers_[i].elapsed += dt;
        while (!timers_[i].cancelled && timers_[i].elapsed >= timers_[i].interval) {
            Timer& t = timers_[i];
            const float seconds = static_cast<float>(toSeconds(t.interval));
            // The callback may unschedule or reschedule anything, this timer included;
            // run a copy so the stored one can change underneath it.
            Callback fn = t.fn;
            bool again = false;
            if (t.repeat && t.interval > 0) {
                t.elapsed -= t.interval;
                again = true;
            } else if (t.repeat) {
                t.elapsed = 0;  // a zero interval fires once per update
            } else {
                t.cancelled = true;
            }
            fn(seconds);
            if (!again) break;
        }
    }
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.cancelled; }),
                  timers_.end());
}

}  // namespace engine
