#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/Time.h"

namespace engine {

class Node;

// Timers keyed by (target, key). A repeating timer keeps its remainder
// (elapsed -= interval) so it does not drift; a one-shot request for a key already
// pending on the same target changes nothing. Only targets that are running advance.
// Owned by the director; callbacks get the interval in seconds as dt. A null target is
// always running (engine-wide timers).
//
// A timer counts from the frame after the one in which it was scheduled, wherever it
// was scheduled from (input, a callback, a scene's start): a 1 s timer scheduled in
// frame F fires in frame F + 60 at 60 Hz. The director opens each frame with
// beginFrame() and restarts the count of a scene's timers when the scene starts;
// without frames (a bare scheduler) every update counts.
class Scheduler {
public:
    using Callback = std::function<void(float dt)>;
    void schedule(Node* target, const std::string& key, Micros interval, Callback fn);
    void scheduleOnce(Node* target, const std::string& key, Micros delay, Callback fn);
    void unschedule(Node* target, const std::string& key);
    void unscheduleAll(Node* target);
    bool isScheduled(const Node* target, const std::string& key) const;
    std::size_t count() const;
    // Marks the start of a frame: timers scheduled from now on wait for the next one.
    void beginFrame() { ++frame_; }
    // The timers of `root` and its subtree count from the next frame (a scene starting
    // to run in this frame).
    void countFromNextFrame(const Node* root);
    // Fires due timers in order of scheduling. Safe against scheduling and
    // unscheduling (including the firing timer itself) from inside callbacks.
    void update(Micros dt);

private:
    struct Timer {
        Node* target;
        std::string key;
        Micros interval;
        Micros elapsed;
        bool repeat;
        bool cancelled;
        Callback fn;
        std::uint64_t id;
        std::uint64_t frame;  // the frame it was scheduled in; not advanced in that one
    };
    bool waitsThisFrame(const Timer& t) const;
    std::vector<Timer> timers_;
    std::uint64_t nextId_ = 1;
    std::uint64_t frame_ = 0;  // 0 before the first frame: nothing waits then
};

}  // namespace engine
