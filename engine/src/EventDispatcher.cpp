/*
 * Keeps touch and key listeners with the nodes that own them and delivers input to them. A touch
 * is offered topmost first, by the drawing order of the root's tree; a key goes round in order of
 * adding. A listener whose onBegan returns true claims that touch id, and only a claim brings it
 * the later phases. Removal during a dispatch just marks entries, and the outermost dispatch
 * sweeps them when it ends.
 */
#include "engine/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/Node.h"

namespace engine {

// A null owner or listener is dropped silently. Dispatch dereferences the owner, so removeAll must
// run before the node is destroyed.
void EventDispatcher::addTouchListener(Node* owner, std::unique_ptr<TouchListener> listener) {
    if (owner && listener) touch_.push_back({owner, std::move(listener)});
}

void EventDispatcher::addKeyListener(Node* owner, std::unique_ptr<KeyListener> listener) {
    if (owner && listener) keys_.push_back({owner, std::move(listener)});
}

void EventDispatcher::removeAll(Node* owner) {
    // Entries are only marked here: a callback may be running right now, and its
    // listener must live until it returns.
    for (auto& e : touch_)
        if (e.owner == owner) e.removed = true;
    for (auto& e : keys_)
        if (e.owner == owner) e.removed = true;
    // Unlike the listeners, the pause mark goes at once, even in the middle of a dispatch.
    paused_.erase(std::remove(paused_.begin(), paused_.end(), owner), paused_.end());
    if (dispatching_ == 0) sweep();
}

void EventDispatcher::sweep() {
    std::erase_if(touch_, [](const TouchEntry& e) { return e.removed; });
    std::erase_if(keys_, [](const KeyEntry& e) { return e.removed; });
}

void EventDispatcher::pause(Node* owner) {
    if (!isPaused(owner)) paused_.push_back(owner);
}

void EventDispatcher::resume(Node* owner) {
    paused_.erase(std::remove(paused_.begin(), paused_.end(), owner), paused_.end());
}

bool EventDispatcher::isPaused(const Node* owner) const {
    return std::find(paused_.begin(), paused_.end(), owner) != paused_.end();
}

std::size_t EventDispatcher::count() const {
    std::size_t n = 0;
    for (const auto& e : touch_) n += e.removed ? 0 : 1;
    for (const auto& e : keys_) n += e.removed ? 0 : 1;
    return n;
}

namespace {

// Drawing order: children below zero z, the node itself, then the other children.
void collectDrawOrder(const Node* node, std::unordered_map<const Node*, int>& rank) {
    const auto& children = node->childrenInDrawOrder();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->zOrder() < 0; ++i) collectDrawOrder(children[i], rank);
    // The rank is the number of nodes already placed: with children at z -1 and 2, they get 0 and
    // 2 and the node gets 1.
    rank.emplace(node, static_cast<int>(rank.size()));
    for (; i < children.size(); ++i) collectDrawOrder(children[i], rank);
}

}  // namespace

void EventDispatcher::dispatchTouch(Node* root, TouchPhase phase, const Touch& touch) {
    if (!root) return;
    std::unordered_map<const Node*, int> rank;
    collectDrawOrder(root, rank);

    // Offer order: topmost (last drawn) first; a node's listeners in order of adding.
    // Indices stay valid during callbacks: additions append, removals are deferred.
    std::vector<std::size_t> order;
    // An owner outside the root's tree has no rank, so its listeners are not offered the touch.
    for (std::size_t i = 0; i < touch_.size(); ++i)
        if (!touch_[i].removed && rank.count(touch_[i].owner)) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t l, std::size_t r) { return rank[touch_[l].owner] > rank[touch_[r].owner]; });

    ++dispatching_;
    for (std::size_t i : order) {
        TouchEntry& e = touch_[i];
        if (e.removed || !e.owner->isRunning() || e.owner->isLeaving()) continue;
        const bool paused = isPaused(e.owner);
        // Refers to the listener itself, not its entry, so it stays valid for the swallow check if
        // a callback makes the list grow.
        TouchListener& l = *e.listener;
        if (phase == TouchPhase::Began) {
            // No claim is made while paused, so resuming in mid-touch doesn't bring in the rest of
            // it.
            if (paused) continue;
            if (l.onBegan && l.onBegan(touch)) {
                // The callback may have added listeners; take the entry afresh.
                touch_[i].claimed = true;
                touch_[i].touchId = touch.id;
                if (l.swallow) break;
            }
            continue;
        }
        if (!e.claimed || e.touchId != touch.id) continue;
        // Released before the pause check, so a touch that ends during a pause leaves no stale
        // claim.
        if (phase != TouchPhase::Moved) e.claimed = false;
        if (paused) continue;
        if (phase == TouchPhase::Moved && l.onMoved) l.onMoved(touch);
        else if (phase == TouchPhase::Ended && l.onEnded) l.onEnded(touch);
        else if (phase == TouchPhase::Cancelled && l.onCancelled) l.onCancelled(touch);
    }
    if (--dispatching_ == 0) sweep();
}

void EventDispatcher::dispatchKeyReleased(Node* root, int code) {
    (void)root;
    ++dispatching_;
    // The size is read afresh each round, so a listener added by a callback also gets this key.
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        KeyEntry& e = keys_[i];
        if (e.removed || !e.owner->isRunning() || e.owner->isLeaving() || isPaused(e.owner)) continue;
        if (e.listener->onReleased) e.listener->onReleased(code);
    }
    if (--dispatching_ == 0) sweep();
}

}  // namespace engine
