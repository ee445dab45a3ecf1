#include "engine/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/Easing.h"
#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {

namespace {

// An action over a fixed duration. apply(t) sets the target for progress t; the last
// step applies exactly 1, so every finite action ends on its target values. An easing
// may hand apply() values outside [0, 1] (back-in-out pulls back and overshoots), and
// the action follows them past its end points.
class IntervalAction : public Action {
public:
    explicit IntervalAction(Micros duration) : duration_(std::max<Micros>(0, duration)) {}
    Micros duration() const { return duration_; }

    void start(Node* target) override {
        target_ = target;
        elapsed_ = 0;
        done_ = false;
        begin();
    }

    Micros step(Micros dt) override {
        if (done_) return dt;
        elapsed_ += dt;
        if (elapsed_ >= duration_) {
            const Micros leftover = elapsed_ - duration_;
            elapsed_ = duration_;
            done_ = true;
            apply(1.0);
            return leftover;
        }
        apply(static_cast<double>(elapsed_) / static_cast<double>(duration_));
        return 0;
    }

    bool done() const override { return done_; }

    // Records start values from the target.
    virtual void begin() = 0;
    virtual void apply(double t) = 0;

protected:
    Node* target_ = nullptr;

private:
    Micros duration_;
    Micros elapsed_ = 0;
    bool done_ = false;
};

// Exact at t = 1 (no rounding off the target); extrapolates beyond 0 and 1.
float lerp(float from, float to, double t) {
    if (t == 1.0) return to;
    return static_cast<float>(from + (static_cast<double>(to) - from) * t);
}

class MoveTo final : public IntervalAction {
public:
    MoveTo(double seconds, Vec2 to) : IntervalAction(toMicros(seconds)), to_(to) {}
    void begin() override { from_ = target_->position(); }
    void apply(double t) override { target_->setPosition(lerp(from_.x, to_.x, t), lerp(from_.y, to_.y, t)); }

private:
    Vec2 from_{}, to_;
};

class ScaleTo final : public IntervalAction {
public:
    ScaleTo(double seconds, float sx, float sy) : IntervalAction(toMicros(seconds)), toX_(sx), toY_(sy) {}
    void begin() override {
        fromX_ = target_->scaleX();
        fromY_ = target_->scaleY();
    }
    void apply(double t) override { target_->setScale(lerp(fromX_, toX_, t), lerp(fromY_, toY_, t)); }

private:
    float fromX_ = 1, fromY_ = 1, toX_, toY_;
};

class RotateTo final : public IntervalAction {
public:
    RotateTo(double seconds, float degrees) : IntervalAction(toMicros(seconds)), to_(degrees) {}
    void begin() override { from_ = target_->rotation(); }
    void apply(double t) override { target_->setRotation(lerp(from_, to_, t)); }

private:
    float from_ = 0, to_;
};

class FadeOut final : public IntervalAction {
public:
    explicit FadeOut(double seconds) : IntervalAction(toMicros(seconds)) {}
    void begin() override { from_ = target_->opacity(); }
    void apply(double t) override {
        // An overshooting curve would go below 0 or above the start; Node clamps to 0..255.
        target_->setOpacity(t == 1.0 ? 0 : static_cast<int>(std::lround(from_ * (1.0 - t))));
    }

private:
    int from_ = 255;
};

// Runs an interval action along an easing curve of its progress.
class Eased final : public IntervalAction {
public:
    Eased(std::unique_ptr<IntervalAction> inner, float (*curve)(float))
        : IntervalAction(inner->duration()), inner_(std::move(inner)), curve_(curve) {}
    void begin() override { inner_->start(target_); }
    void apply(double t) override { inner_->apply(t >= 1.0 ? 1.0 : curve_(static_cast<float>(t))); }

private:
    std::unique_ptr<IntervalAction> inner_;
    float (*curve_)(float);
};

class Sequence final : public Action {
public:
    explicit Sequence(std::vector<std::unique_ptr<Action>> steps) : steps_(std::move(steps)) {
        std::erase(steps_, nullptr);
    }

    void start(Node* target) override {
        target_ = target;
        index_ = 0;
        if (!steps_.empty()) steps_[0]->start(target);
    }

    // Time left when a step ends goes into the next one, and zero-length steps end in
    // the same call, so a sequence takes exactly the sum of its steps.
    Micros step(Micros dt) override {
        while (index_ < steps_.size()) {
            dt = steps_[index_]->step(dt);
            if (!steps_[index_]->done()) return 0;
            if (++index_ < steps_.size()) steps_[index_]->start(target_);
        }
        return dt;
    }

    bool done() const override { return index_ >= steps_.size(); }

private:
    std::vector<std::unique_ptr<Action>> steps_;
    std::size_t index_ = 0;
    Node* target_ = nullptr;
};

class RepeatForever final : public Action {
public:
    explicit RepeatForever(std::unique_ptr<Action> inner) : inner_(std::move(inner)) {}

    void start(Node* target) override {
        target_ = target;
        if (inner_) inner_->start(target);
    }

    // Restarts the inner action with the time its last cycle left over, so the period
    // holds over any number of cycles. A cycle that takes no time ends the step, so a
    // zero-length inner action cannot spin.
    Micros step(Micros dt) override {
        if (!inner_) return 0;
        while (true) {
            const Micros left = inner_->step(dt);
            if (!inner_->done()) return 0;
            inner_->start(target_);
            if (left <= 0 || left == dt) return 0;
            dt = left;
        }
    }

    bool done() const override { return false; }

private:
    std::unique_ptr<Action> inner_;
    Node* target_ = nullptr;
};

std::unique_ptr<Action> ease(std::unique_ptr<Action> action, float (*curve)(float), const char* name) {
    auto* interval = dynamic_cast<IntervalAction*>(action.get());
    if (interval == nullptr) {
        logDebug("action", "%s easing needs a single timed action; running it uneased", name);
        return action;
    }
    // The same object, now owned as the timed action it is.
    std::unique_ptr<IntervalAction> inner(static_cast<IntervalAction*>(action.release()));
    return std::make_unique<Eased>(std::move(inner), curve);
}

}  // namespace

std::unique_ptr<Action> moveTo(double seconds, Vec2 target) { return std::make_unique<MoveTo>(seconds, target); }
std::unique_ptr<Action> scaleTo(double seconds, float scaleX, float scaleY) {
    return std::make_unique<ScaleTo>(seconds, scaleX, scaleY);
}
std::unique_ptr<Action> rotateTo(double seconds, float degrees) { return std::make_unique<RotateTo>(seconds, degrees); }
std::unique_ptr<Action> fadeOut(double seconds) { return std::make_unique<FadeOut>(seconds); }
std::unique_ptr<Action> sequence(std::vector<std::unique_ptr<Action>> steps) {
    return std::make_unique<Sequence>(std::move(steps));
}
std::unique_ptr<Action> repeatForever(std::unique_ptr<Action> action) {
    return std::make_unique<RepeatForever>(std::move(action));
}
std::unique_ptr<Action> bounceOut(std::unique_ptr<Action> action) {
    return ease(std::move(action), easeBounceOut, "bounce-out");
}
std::unique_ptr<Action> backInOut(std::unique_ptr<Action> action) {
    return ease(std::move(action), easeBackInOut, "back-in-out");
}

// --- ActionRunner ------------------------------------------------------------------

void ActionRunner::add(Node* target, std::unique_ptr<Action> action) {
    if (target == nullptr || action == nullptr) return;
    action->start(target);
    (updating_ ? added_ : entries_).push_back({target, std::move(action), frame_});
}

void ActionRunner::countFromNextFrame(const Node* root) {
    for (std::vector<Entry>* list : {&entries_, &added_})
        for (Entry& e : *list)
            for (const Node* n = e.target; n; n = n->parent())
                if (n == root) {
                    e.frame = frame_;
                    break;
                }
}

void ActionRunner::removeAll(Node* target) {
    auto drop = [&](std::vector<Entry>& list) {
        for (Entry& e : list)
            if (e.target == target) e.target = nullptr;  // erased once no update is walking the list
    };
    drop(entries_);
    drop(added_);
    if (!updating_) std::erase_if(entries_, [](const Entry& e) { return e.target == nullptr; });
}

std::size_t ActionRunner::countFor(const Node* target) const {
    auto count = [&](const std::vector<Entry>& list) {
        return std::count_if(list.begin(), list.end(), [&](const Entry& e) {
            return e.target == target && target != nullptr && !e.action->done();
        });
    };
    return static_cast<std::size_t>(count(entries_) + count(added_));
}

std::size_t ActionRunner::total() const {
    auto count = [](const std::vector<Entry>& list) {
        return std::count_if(list.begin(), list.end(),
                             [](const Entry& e) { return e.target != nullptr && !e.action->done(); });
    };
    return static_cast<std::size_t>(count(entries_) + count(added_));
}

void ActionRunner::update(Micros dt) {
    updating_ = true;
    for (Entry& e : entries_) {
        if (e.target == nullptr || !e.target->isRunning() || e.action->done()) continue;
        if (frame_ != 0 && e.frame == frame_) continue;  // shows its start in the frame that started it
        e.action->step(dt);
    }
    updating_ = false;
    std::erase_if(entries_, [](const Entry& e) { return e.target == nullptr || e.action->done(); });
    for (Entry& e : added_)
        if (e.target != nullptr) entries_.push_back(std::move(e));
    added_.clear();
}

}  // namespace engine
