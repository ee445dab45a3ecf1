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
// always running (engine-wide timers). Timers added by a callback start counting at
// the next update.
class Scheduler {
public:
    using Callback = std::function<void(float dt)>;
    void schedule(Node* target, const std::string& key, Micros interval, Callback fn);
    void scheduleOnce(Node* target, const std::string& key, Micros delay, Callback fn);
    void unschedule(Node* target, const std::string& key);
    void unscheduleAll(Node* target);
    bool isScheduled(const Node* target, const std::string& key) const;
    std::size_t count() const;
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
    };
    std::vector<Timer> timers_;
    std::uint64_t nextId_ = 1;
};

}  // namespace engine
