/*
 * Keeps the scene tree: a node owns its children, composes its transform with those of its
 * ancestors, and passes the running and leaving states down its subtree. Timers, actions and
 * listeners are held by the director's services, registered under the node's address. The director
 * is the one current at construction, or later the parent's through adopt(); without one, those
 * registrations are dropped.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Listeners.h"
#include "engine/Scheduler.h"
#include "engine/Time.h"

namespace engine {

Affine Affine::inverse() const {
    const float det = determinant();
    // A zero scale on either axis makes the determinant 0; the all-zero result then maps every
    // point to (0, 0) instead of dividing by zero.
    if (det == 0.0f) return {0, 0, 0, 0, 0, 0};
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Node::Node() : director_(Director::current()) {}

Node::~Node() {
    // A node that outlives its director has nothing left to remove itself from.
    if (!Director::alive(director_)) return;
    // The three services know the node by its address, so its entries must go before its memory
    // does.
    director_->scheduler().unscheduleAll(this);
    director_->actions().removeAll(this);
    director_->dispatcher().removeAll(this);
}

void Node::takeDirector(Director* director) {
    // Only a node built outside any game takes one: a node's timers, actions and
    // listeners stay with the director that has them.
    if (director_ != nullptr || director == nullptr) return;
    director_ = director;
    for (const auto& child : children_) child->takeDirector(director);
}

void Node::adopt(std::unique_ptr<Node> child, int z) {
    if (!child) return;
    Node* raw = child.get();
    // Comes before setRunningRecursive() below: onEnter() may schedule or add listeners, and
    // without a director those calls do nothing.
    raw->takeDirector(director_);
    raw->parent_ = this;
    raw->z_ = z;
    raw->addSeq_ = nextChildSeq_++;
    children_.push_back(std::move(child));
    if (running_) raw->setRunningRecursive(true);
    if (leaving_) raw->setLeavingRecursive();
}

const std::vector<Node*>& Node::childrenInDrawOrder() const {
    // Children are only ever added, and their z is fixed then: a new child is the
    // only thing that changes the order.
    if (drawOrder_.size() != children_.size()) {
        drawOrder_.clear();
        for (const auto& c : children_) drawOrder_.push_back(c.get());
        // std::sort is not stable, so addSeq_ settles equal z: children added with z 1, 0, 1 draw
        // as second, first, third.
        std::sort(drawOrder_.begin(), drawOrder_.end(), [](const Node* l, const Node* r) {
            return l->z_ != r->z_ ? l->z_ < r->z_ : l->addSeq_ < r->addSeq_;
        });
    }
    return drawOrder_;
}

void Node::setOpacity(int opacity) { opacity_ = std::clamp(opacity, 0, 255); }

Affine Node::nodeToParent() const {
    // translate(position) * rotate(clockwise, y up) * scale * translate(-anchor * size)
    const float rad = rotation_ * 3.14159265358979f / 180.0f;
    const float cs = std::cos(rad), sn = std::sin(rad);
    const float ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
    Affine m;
    m.a = cs * scaleX_;
    m.b = -sn * scaleX_;
    m.c = sn * scaleY_;
    m.d = cs * scaleY_;
    // Puts the anchor point on position_. Size 100 x 40, anchor (0.5, 0.5), scale 2, no rotation
    // and position (200, 100) give ax = 50, ay = 20, tx = 100 and ty = 60, so local (50, 20) lands
    // on (200, 100).
    m.tx = position_.x - (m.a * ax + m.c * ay);
    m.ty = position_.y - (m.b * ax + m.d * ay);
    return m;
}

Affine Node::nodeToWorld() const {
    Affine m = nodeToParent();
    // Each ancestor multiplies on the left, so the node's own transform applies first.
    for (const Node* p = parent_; p; p = p->parent_) m = p->nodeToParent() * m;
    return m;
}

Vec2 Node::worldToNode(Vec2 world) const { return nodeToWorld().inverse().apply(world); }

Vec2 Node::nodeToWorldPoint(Vec2 local) const { return nodeToWorld().apply(local); }

// Rotation or a negative scale can make any corner the lowest, so all four are compared: 100 x 40
// turned by 90 degrees gives 40 x 100.
Rect Affine::boundsOf(Size size) const {
    const Vec2 corners[4] = {apply({0, 0}), apply({size.width, 0}), apply({size.width, size.height}),
                             apply({0, size.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

Rect Node::boundingBox() const { return nodeToParent().boundsOf(contentSize_); }

void Node::setRunningRecursive(bool running) {
    // A running node's children are all running, so an unchanged node has an
    // unchanged subtree. Children added by onEnter start through adopt().
    if (running_ == running) return;
    running_ = running;
    if (running) onEnter();
    // Indexed, with size() read on each pass, because onEnter() may add children and reallocate
    // the vector. Such a child was already started by adopt(), so its visit here returns at once.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->setRunningRecursive(running);
    if (!running) onExit();
}

void Node::setLeavingRecursive() {
    if (leaving_) return;
    leaving_ = true;
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->setLeavingRecursive();
}

void Node::runAction(std::unique_ptr<Action> action) {
    // Without a director the action is destroyed on return and never runs.
    if (action && director_) director_->actions().add(this, std::move(action));
}

void Node::stopAllActions() {
    if (director_) director_->actions().removeAll(this);
}

std::size_t Node::runningActionCount() const { return director_ ? director_->actions().countFor(this) : 0; }

void Node::schedule(const std::string& key, double interval, std::function<void(float)> fn) {
    if (director_) director_->scheduler().schedule(this, key, toMicros(interval), std::move(fn));
}

void Node::scheduleOnce(const std::string& key, double delay, std::function<void(float)> fn) {
    if (director_) director_->scheduler().scheduleOnce(this, key, toMicros(delay), std::move(fn));
}

void Node::unschedule(const std::string& key) {
    if (director_) director_->scheduler().unschedule(this, key);
}

bool Node::isScheduled(const std::string& key) const {
    return director_ && director_->scheduler().isScheduled(this, key);
}

void Node::addTouchListener(std::unique_ptr<TouchListener> listener) {
    if (director_) director_->dispatcher().addTouchListener(this, std::move(listener));
}

void Node::addKeyListener(std::unique_ptr<KeyListener> listener) {
    if (director_) director_->dispatcher().addKeyListener(this, std::move(listener));
}

void Node::pauseListeners() {
    if (director_) director_->dispatcher().pause(this);
}
void Node::resumeListeners() {
    if (director_) director_->dispatcher().resume(this);
}
bool Node::listenersPaused() const { return director_ && director_->dispatcher().isPaused(this); }

void Node::draw(Renderer&, const Affine&, int) {}
void Node::update(Micros) {}
void Node::traceFields(JsonWriter&) const {}
void Node::onEnter() {}
void Node::onExit() {}

}  // namespace engine
