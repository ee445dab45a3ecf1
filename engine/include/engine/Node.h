#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Time.h"

namespace engine {

class Action;
class Director;
class Renderer;
class JsonWriter;
struct TouchListener;
struct KeyListener;

// A node of the scene graph. A parent owns its children (unique_ptr); every other
// reference to a node is a non-owning pointer that lives no longer than the node's
// scene. Destroying a node removes its timers, actions and listeners, so no callback
// ever outlives its target.
//
// A node belongs to one director, the one whose scenes it is built for: the director
// in effect when it is built (Director::current()), or, when none was, the director of
// the tree it is added to. Its timers, actions and listeners live there; without a
// director they are dropped.
class Node {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // --- tree -------------------------------------------------------------
    // Adds a child at z-order `z`; equal z draws in order of addition. Returns the
    // child as a non-owning pointer.
    template <class T>
    T* addChild(std::unique_ptr<T> child, int z = 0) {
        T* raw = child.get();
        adopt(std::unique_ptr<Node>(std::move(child)), z);
        return raw;
    }
    Node* parent() const { return parent_; }
    // The director this node's scene runs under (see above); null for a node built
    // outside any game.
    Director* director() const { return director_; }
    // Children in drawing order (z, then order of addition).
    const std::vector<Node*>& childrenInDrawOrder() const;
    std::size_t childCount() const { return children_.size(); }

    // --- properties -----------------------------------------------------------
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    Vec2 position() const { return position_; }
    void setScale(float s) {
        scaleX_ = s;
        scaleY_ = s;
    }
    void setScale(float sx, float sy) {
        scaleX_ = sx;
        scaleY_ = sy;
    }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    // Degrees, clockwise.
    void setRotation(float degrees) { rotation_ = degrees; }
    float rotation() const { return rotation_; }
    void setVisible(bool v) { visible_ = v; }
    bool visible() const { return visible_; }
    // 0..255; values outside are clamped.
    void setOpacity(int opacity);
    int opacity() const { return opacity_; }
    void setColor(Color c) { color_ = c; }
    Color color() const { return color_; }
    int zOrder() const { return z_; }
    // Anchor in fractions of the content size: (0.5, 0.5) is the centre.
    void setAnchor(Vec2 a) { anchor_ = a; }
    Vec2 anchor() const { return anchor_; }
    void setContentSize(Size s) { contentSize_ = s; }
    Size contentSize() const { return contentSize_; }
    // Name used by traces, e.g. the game's member name "objectSprites[0]".
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& name() const { return name_; }

    // --- geometry -------------------------------------------------------------
    // Transform from this node's space into its parent's space.
    Affine nodeToParent() const;
    // Transform from this node's space into world (design) space.
    Affine nodeToWorld() const;
    Vec2 worldToNode(Vec2 world) const;
    Vec2 nodeToWorldPoint(Vec2 local) const;
    // Axis-aligned box of the content rectangle after this node's own transform,
    // in the parent's space.
    Rect boundingBox() const;

    // --- running state ----------------------------------------------------------
    // True while the node belongs to a scene that the director runs (including the
    // incoming scene of a transition) or still shows (the outgoing scene in the first
    // half of a fade). Timers, actions and particles of a node wait until it is running.
    bool isRunning() const { return running_; }
    // True from the moment the node's scene has asked to be replaced: it takes no more
    // touches or keys and runs no more timers, while its actions and particles go on
    // for as long as the scene is drawn.
    bool isLeaving() const { return leaving_; }

    // --- actions ------------------------------------------------------------------
    void runAction(std::unique_ptr<Action> action);
    void stopAllActions();
    std::size_t runningActionCount() const;

    // --- timers (seconds of engine time) --------------------------------------------
    // Repeats every `interval` seconds until unscheduled; keeps its remainder.
    void schedule(const std::string& key, double interval, std::function<void(float)> fn);
    // Runs once after `delay` seconds. If a run under the same key is already pending
    // on this node, nothing changes (neither postponed nor doubled).
    void scheduleOnce(const std::string& key, double delay, std::function<void(float)> fn);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;

    // --- listeners (scene-graph priority of this node) ---------------------------
    void addTouchListener(std::unique_ptr<TouchListener> listener);
    void addKeyListener(std::unique_ptr<KeyListener> listener);
    // Pauses or resumes this node's own listeners, not its children's.
    void pauseListeners();
    void resumeListeners();
    bool listenersPaused() const;

    // --- drawing and tracing ----------------------------------------------------------
    // Draws this node's own content (not its children) with the given world transform
    // and effective opacity. Default: nothing.
    virtual void draw(Renderer& renderer, const Affine& world, int opacity);
    // Advances per-frame content (particles). Called by the director for running
    // nodes while it is not paused. Default: nothing.
    virtual void update(Micros dt);
    // Writes the node's kind-specific trace fields ("picture", "text", "particles").
    virtual void traceFields(JsonWriter& json) const;

protected:
    // Called when the node starts / stops running (scene enter/exit).
    virtual void onEnter();
    virtual void onExit();

private:
    void adopt(std::unique_ptr<Node> child, int z);
    void setRunningRecursive(bool running);
    void setLeavingRecursive();
    void takeDirector(Director* director);
    friend class Director;
    friend class Scene;
    friend class EventDispatcher;

    Director* director_;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    mutable std::vector<Node*> drawOrder_;  // sorted again whenever a child was added
    std::uint64_t addSeq_ = 0;
    std::uint64_t nextChildSeq_ = 0;
    Vec2 position_{};
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    bool visible_ = true;
    int opacity_ = 255;
    Color color_{};
    int z_ = 0;
    Vec2 anchor_{0.0f, 0.0f};
    Size contentSize_{};
    std::string name_;
    bool running_ = false;
    bool leaving_ = false;
};

}  // namespace engine
