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
class ActionRunner {
public:
    void add(Node* target, std::unique_ptr<Action> action);
    void removeAll(Node* target);
    std::size_t countFor(const Node* target) const;
    std::size_t total() const;
    // Advances every action whose target is running; removes the finished ones.
    void update(Micros dt);

private:
    struct Entry {
        Node* target;
        std::unique_ptr<Action> action;
    };
    std::vector<Entry> entries_;
    std::vector<Entry> added_;  // added during update; merged after it
    bool updating_ = false;
};

}  // namespace engine
