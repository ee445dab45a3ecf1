#pragma once
#include <memory>
#include <vector>

#include "engine/Listeners.h"

namespace engine {

class Node;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// Delivers touches and keys to listeners at scene-graph priority: a touch is offered
// to listeners of running nodes in reverse drawing order (topmost first). Owned by
// the director; nodes register through Node::addTouchListener / addKeyListener.
class EventDispatcher {
public:
    void addTouchListener(Node* owner, std::unique_ptr<TouchListener> listener);
    void addKeyListener(Node* owner, std::unique_ptr<KeyListener> listener);
    void removeAll(Node* owner);
    void pause(Node* owner);
    void resume(Node* owner);
    bool isPaused(const Node* owner) const;
    std::size_t count() const;

    // `root` is the running scene; the order of offers follows its drawing order.
    void dispatchTouch(Node* root, TouchPhase phase, const Touch& touch);
    void dispatchKeyReleased(Node* root, int code);

private:
    struct TouchEntry {
        Node* owner;
        std::unique_ptr<TouchListener> listener;
        bool claimed = false;  // holds the current touch
        int touchId = 0;       // id of the claimed touch
        bool removed = false;  // owner gone; erased once no dispatch is running
    };
    struct KeyEntry {
        Node* owner;
        std::unique_ptr<KeyListener> listener;
        bool removed = false;
    };
    void sweep();
    std::vector<TouchEntry> touch_;
    std::vector<KeyEntry> keys_;
    std::vector<const Node*> paused_;
    int dispatching_ = 0;  // nesting depth of dispatch calls
};

}  // namespace engine
