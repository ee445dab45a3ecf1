#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Time.h"

namespace engine {

class Node;

// An animation that changes a node over engine time. Finite actions end exactly on
// their targets; time left over when one ends inside a frame carries into the next
// action of a sequence.
class Action {
public:
    virtual ~Action() = default;
    // Binds to the target and records start values.
    virtual void start(Node* target) = 0;
    // Advances by dt; returns the time not used (> 0 only when the action ended
    // within this step).
    virtual Micros step(Micros dt) = 0;
    virtual bool done() const = 0;
};

// Factories (durations in seconds of engine time).
std::unique_ptr<Action> moveTo(double seconds, Vec2 target);
std::unique_ptr<Action> scaleTo(double seconds, float scaleX, float scaleY);
std::unique_ptr<Action> rotateTo(double seconds, float degrees);  // absolute, clockwise
std::unique_ptr<Action> fadeOut(double seconds);                  // to opacity 0
std::unique_ptr<Action> sequence(std::vector<std::unique_ptr<Action>> steps);
std::unique_ptr<Action> repeatForever(std::unique_ptr<Action> action);
// Easing wrappers over a finite action.
std::unique_ptr<Action> bounceOut(std::unique_ptr<Action> action);
std::unique_ptr<Action> backInOut(std::unique_ptr<Action> action);

template <class... A>
std::unique_ptr<Action> sequence(std::unique_ptr<Action> first, A&&... rest) {
    std::vector<std::unique_ptr<Action>> steps;
    steps.push_back(std::move(first));
    (steps.push_back(std::forward<A>(rest)), ...);
    return sequence(std::move(steps));
}

// Runs the actions of running nodes; owned by the director.
//
// An action shows its start in the frame that starts it and its time counts from the
// next frame, wherever it was started (set-up, input, a timer callback, a scene's
// start), as for timers: a 1 s move started in frame F rests at its end from frame
// F + 60 at 60 Hz. The director opens each frame with beginFrame() and restarts the
// count of a scene's actions when the scene starts; without frames (a bare runner)
// every update counts. The next step of a sequence starts where the last one ended,
// with its leftover time.
class ActionRunner {
public:
    void add(Node* target, std::unique_ptr<Action> action);
    void removeAll(Node* target);
    std::size_t countFor(const Node* target) const;
    std::size_t total() const;
    // Marks the start of a frame: actions added from now on wait for the next one.
    void beginFrame() { ++frame_; }
    // The actions of `root` and its subtree count from the next frame (a scene starting
    // to run in this frame).
    void countFromNextFrame(const Node* root);
    // Advances every action whose target is running; removes the finished ones.
    void update(Micros dt);

private:
    struct Entry {
        Node* target;
        std::unique_ptr<Action> action;
        std::uint64_t frame;  // the frame it was started in; not advanced in that one
    };
    std::vector<Entry> entries_;
    std::vector<Entry> added_;  // added during update; merged after it
    bool updating_ = false;
    std::uint64_t frame_ = 0;  // 0 before the first frame: nothing waits then
};

}  // namespace engine
