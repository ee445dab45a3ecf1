#include "engine/Director.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "Renderer.h"
#include "engine/Backend.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Trace.h"

namespace engine {

namespace {

// The director in effect on this thread (Director::current()).
thread_local Director* t_current = nullptr;

// The directors not yet destroyed, for nodes that outlive theirs. Directors come and go
// rarely (one per game), so a short list under a lock is enough.
std::mutex g_liveLock;
std::vector<const Director*>& liveDirectors() {
    static std::vector<const Director*> live;
    return live;
}

// Scene content fitted into the frame with borders, y flipped (window y goes down).
Affine fitMapping(Size content, Size frame) {
    if (content.width <= 0 || content.height <= 0) content = frame;
    if (content.width <= 0 || content.height <= 0) return {};
    const float k = std::min(frame.width / content.width, frame.height / content.height);
    const float ox = (frame.width - content.width * k) / 2;
    const float oy = (frame.height - content.height * k) / 2;
    return {k, 0, 0, -k, ox, frame.height - oy};
}

// Covers the frame outside the scene's fitted rectangle: nothing drawn beyond the
// scene's edges (a node moved off the screen) shows in the borders.
void drawBorders(Renderer& renderer, const Affine& mapping, Size content, Size frame) {
    const Vec2 a = mapping.apply({0, 0}), b = mapping.apply({content.width, content.height});
    const float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const float top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    const Color black{0, 0, 0};
    if (left > 0) renderer.fillRect({0, 0, left, frame.height}, black, 255);
    if (right < frame.width) renderer.fillRect({right, 0, frame.width - right, frame.height}, black, 255);
    if (top > 0) renderer.fillRect({left, 0, right - left, top}, black, 255);
    if (bottom < frame.height) renderer.fillRect({left, bottom, right - left, frame.height - bottom}, black, 255);
}

// In the kept shape, the bars beside the design show the sides of the scene's
// backdrop (the first picture drawn, when it covers the scene exactly and upright)
// over the black borders, so a wide screen is filled without stretching anything and
// still nothing of the scene shows outside it. Beyond the sides the bars stay black.
// Returns the sides it drew, or null.
std::shared_ptr<const Picture> drawSides(Renderer& renderer, PictureCache& pictures, const Affine& mapping,
                                         Size content, Size frame) {
    const float left = std::min(mapping.apply({0, 0}).x, mapping.apply({content.width, 0}).x);
    if (left <= 0 && left + content.width * std::abs(mapping.a) >= frame.width) return nullptr;  // no side bars
    const Renderer::Backdrop& back = renderer.backdrop();
    if (!back.picture) return nullptr;
    const Size size = back.picture->size;
    const Affine& m = back.world;
    const Vec2 p = m.apply({0, 0}), q = m.apply({size.width, size.height});
    constexpr float kSlack = 0.5f;  // design units
    if (m.b != 0 || m.c != 0 || m.a <= 0 || m.d <= 0 || std::abs(p.x) > kSlack || std::abs(p.y) > kSlack ||
        std::abs(q.x - content.width) > kSlack || std::abs(q.y - content.height) > kSlack)
        return nullptr;
    std::shared_ptr<const Picture> sides = pictures.sides(back.picture->name);
    if (!sides || !sides->texture || sides->size.height != size.height) return nullptr;
    // The file holds the right side (u 0 to 0.5), then the left (0.5 to 1).
    const float w = sides->size.width / 2 * m.a;
    const std::uint8_t a = static_cast<std::uint8_t>(std::clamp(back.opacity, 0, 255));
    Vertex v[8] = {{p.x - w, p.y, 255, 255, 255, a, 0.5f, 1}, {p.x, p.y, 255, 255, 255, a, 1, 1},
                   {p.x, q.y, 255, 255, 255, a, 1, 0},        {p.x - w, q.y, 255, 255, 255, a, 0.5f, 0},
                   {q.x, p.y, 255, 255, 255, a, 0, 1},        {q.x + w, p.y, 255, 255, 255, a, 0.5f, 1},
                   {q.x + w, q.y, 255, 255, 255, a, 0.5f, 0}, {q.x, q.y, 255, 255, 255, a, 0, 0}};
    static constexpr int kIndices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    renderer.drawTriangles(sides->texture.get(), Affine{}, v, 8, kIndices, 12);
    return sides;
}

// Draws the subtree: children below zero z, the node, then the other children.
// Invisible, transparent and zero-scale subtrees cost nothing.
void drawTree(Node* node, Renderer& renderer, const Affine& parentWorld, int parentOpacity) {
    if (!node->visible()) return;
    const int opacity = parentOpacity * node->opacity() / 255;
    if (opacity <= 0) return;
    const Affine world = parentWorld * node->nodeToParent();
    if (world.determinant() == 0.0f) return;
    const auto& children = node->childrenInDrawOrder();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->zOrder() < 0; ++i) drawTree(children[i], renderer, world, opacity);
    node->draw(renderer, world, opacity);
    for (; i < children.size(); ++i) drawTree(children[i], renderer, world, opacity);
}

}  // namespace

Director::Director(Backend& backend)
    : backend_(backend), pictures_(backend, assets_), audio_(backend, assets_, *this), store_(backend.files()) {
    {
        const std::lock_guard<std::mutex> lock(g_liveLock);
        liveDirectors().push_back(this);
    }
    if (t_current == nullptr) t_current = this;
    pictures_.setDevicePixelsPerUnit([this] { return devicePixelsPerUnit(); });
}

Director::~Director() {
    {
        // Scenes go first, so their nodes take their timers, actions and listeners with
        // them; what they log on the way goes to this director's trace.
        const Use use(*this);
        pending_.reset();
        endOutgoing();
        if (running_) running_->setRunningRecursive(false);
        running_.reset();
    }
    if (t_current == this) t_current = nullptr;
    const std::lock_guard<std::mutex> lock(g_liveLock);
    std::erase(liveDirectors(), this);
}

Director* Director::current() { return t_current; }

Director::Use::Use(Director& director) : previous_(t_current) { t_current = &director; }

Director::Use::~Use() { t_current = alive(previous_) ? previous_ : nullptr; }

bool Director::alive(const Director* director) {
    if (director == nullptr) return false;
    const std::lock_guard<std::mutex> lock(g_liveLock);
    const auto& live = liveDirectors();
    return std::find(live.begin(), live.end(), director) != live.end();
}

// --- trace -------------------------------------------------------------------

bool Director::tracing() const { return trace_ != nullptr && trace_->enabled(); }

void Director::traceEvent(const char* event, const std::function<void(JsonWriter&)>& fields) {
    if (tracing()) trace_->event(toSeconds(time_), event, fields);
}

void Director::traceState() {
    if (trace_ != nullptr) trace_->state(*this);
}

// --- view --------------------------------------------------------------------

void Director::setView(const std::string& name) { view_.emplace(name, backend_.frameSize(), pictureShape_); }

void Director::setFrameSize(Size frame) {
    if (view_) view_->setFrameSize(frame);
    else view_.emplace("view", frame, pictureShape_);
}

void Director::setPictureShape(PictureShape shape) {
    pictureShape_ = shape;
    if (view_) view_->setPictureShape(shape);
}

Size Director::frameSize() const { return view_ ? view_->frameSize() : backend_.frameSize(); }

Size Director::visibleSize() const { return view_ ? view_->visibleSize() : backend_.frameSize(); }

Vec2 Director::visibleOrigin() const { return view_ ? view_->visibleOrigin() : Vec2{}; }

Affine Director::worldToWindow() const {
    const Size content = running_ ? running_->contentSize() : visibleSize();
    return fitMapping(content, frameSize());
}

float Director::devicePixelsPerUnit() const { return std::sqrt(std::abs(worldToWindow().determinant())); }

Vec2 Director::windowToWorld(Vec2 window) const { return worldToWindow().inverse().apply(window); }

// --- scenes ------------------------------------------------------------------

void Director::startScene(Scene* scene) {
    scene->setRunningRecursive(true);
    // Timers and actions set up while the scene was built count from the frame after
    // its start.
    scheduler_.countFromNextFrame(scene);
    actions_.countFromNextFrame(scene);
    const std::string name = scene->className();
    traceEvent("scene", [&](JsonWriter& json) { json.key("scene").value(name); });
}

void Director::runWithScene(std::unique_ptr<Scene> scene) {
    if (!scene) return;
    scene->takeDirector(this);
    std::unique_ptr<Scene> old = std::move(running_);
    if (old) old->setRunningRecursive(false);
    endOutgoing();
    transitionLength_ = transitionElapsed_ = 0;
    running_ = std::move(scene);
    startScene(running_.get());
    // The new scene holds its pictures now; what only the old one used goes.
    old.reset();
    pictures_.releaseUnused();
}

void Director::replaceScene(std::unique_ptr<Scene> scene, double fadeSeconds) {
    if (!scene) return;
    scene->takeDirector(this);
    // The last request of a frame wins; an earlier one's scene is released now.
    pending_ = std::move(scene);
    pendingFade_ = fadeSeconds;
    hasPending_ = true;
    // From now on the running scene takes no input and runs no timers; its actions
    // and particles go on while it is drawn.
    if (running_) running_->setLeavingRecursive();
}

void Director::endOutgoing() {
    // Stopped before it goes, so each of its nodes has its onExit.
    if (outgoing_) outgoing_->setRunningRecursive(false);
    outgoing_.reset();
}

Scene* Director::runningScene() const { return running_.get(); }

bool Director::inTransition() const { return transitionLength_ > 0; }

double Director::transitionProgress() const {
    if (!inTransition()) return 0;
    return std::min(1.0, static_cast<double>(transitionElapsed_) / static_cast<double>(transitionLength_));
}

void Director::applyPendingScene() {
    if (!hasPending_) return;
    hasPending_ = false;
    std::unique_ptr<Scene> incoming = std::move(pending_);
    const Micros fade = toMicros(std::max(0.0, pendingFade_));
    if (!running_ || fade <= 0) {
        runWithScene(std::move(incoming));
        return;
    }
    // A fade still under way ends at once: its outgoing scene goes now, and with it
    // the pictures no other scene uses.
    if (outgoing_) {
        endOutgoing();
        pictures_.releaseUnused();
    }
    // The outgoing scene keeps running (actions, particles) under the first half of
    // the fade, where it is drawn; it is already leaving, so no timer or input of its
    // own runs.
    outgoing_ = std::move(running_);
    running_ = std::move(incoming);
    transitionLength_ = fade;
    transitionElapsed_ = 0;
    startScene(running_.get());
}

// --- pause and frame loop ----------------------------------------------------

void Director::pause() { paused_ = true; }
void Director::resume() { paused_ = false; }
void Director::stopAnimation() { animating_ = false; }
void Director::startAnimation() { animating_ = true; }

// --- frames ------------------------------------------------------------------

void Director::queueInput(const InputEvent& e) {
    using T = InputEvent::Type;
    switch (e.type) {
    case T::TouchDown:
    case T::TouchMove:
    case T::TouchUp:
    case T::TouchCancel:
    case T::KeyUp: input_.push_back(e); break;
    case T::Background:
    case T::Foreground:
    case T::Resize:
    case T::Quit: break;
    }
}

namespace {

TouchPhase phaseOf(InputEvent::Type type) {
    using T = InputEvent::Type;
    switch (type) {
    case T::TouchMove: return TouchPhase::Moved;
    case T::TouchUp: return TouchPhase::Ended;
    case T::TouchCancel: return TouchPhase::Cancelled;
    default: return TouchPhase::Began;
    }
}

}  // namespace

void Director::updateNodes(Node* node, Micros dt) {
    if (!node->isRunning()) return;
    node->update(dt);
    for (std::size_t i = 0; i < node->children_.size(); ++i) updateNodes(node->children_[i].get(), dt);
}

void Director::renderGlyphsAhead(const std::string& fontFile, int size, const std::string& glyphs) {
    if (glyphs.empty()) return;
    // The level select asks each time it opens: a request still waiting (its font not
    // in yet) is not queued again.
    for (const GlyphsAhead& queued : glyphsAhead_)
        if (queued.fontFile == fontFile && queued.size == size && queued.glyphs == glyphs) return;
    glyphsAhead_.push_back({fontFile, size, glyphs});
}

void Director::renderSomeGlyphsAhead() {
    const float scale = devicePixelsPerUnit();
    for (int left = kGlyphsAheadPerFrame; left > 0 && !glyphsAhead_.empty();) {
        GlyphsAhead& ahead = glyphsAhead_.front();
        // One code point: its lead byte and the continuation bytes after it.
        std::size_t end = ahead.next + 1;
        while (end < ahead.glyphs.size() && (static_cast<unsigned char>(ahead.glyphs[end]) & 0xC0) == 0x80) ++end;
        if (!backend_.prepareText(assets_.pathOf(ahead.fontFile), ahead.size,
                                  ahead.glyphs.substr(ahead.next, end - ahead.next), scale))
            return;  // the font's file is not in yet
        --left;
        ahead.next = end;
        if (ahead.next >= ahead.glyphs.size()) glyphsAhead_.pop_front();
    }
}

void Director::frame(Micros dt) {
    const bool animating = animating_;
    step(dt);
    if (animating) draw();
}

void Director::step(Micros dt) {
    const Use use(*this);
    time_ += dt;
    ++frames_;
    if (!animating_) return;

    scheduler_.beginFrame();
    actions_.beginFrame();
    applyPendingScene();

    std::deque<InputEvent> input;
    input.swap(input_);
    for (const InputEvent& in : input) {
        // Input is off while a transition runs, and from the moment a handler asks for
        // a new scene: the frame's later touches would reach a scene that is going
        // (and could pause the engine under the new one).
        if (!running_ || inTransition() || hasPending_) continue;
        if (in.type == InputEvent::Type::KeyUp) {
            dispatcher_.dispatchKeyReleased(running_.get(), in.key);
            continue;
        }
        const Vec2 window{in.x, in.y};
        const TouchPhase phase = phaseOf(in.type);
        Touch touch{in.touchId, window, windowToWorld(window)};
        static const char* const phases[] = {"began", "moved", "ended", "cancelled"};
        traceEvent("touch", [&](JsonWriter& json) {
            json.key("phase").value(phases[static_cast<int>(phase)]);
            json.key("x").value(static_cast<double>(window.x));
            json.key("y").value(static_cast<double>(window.y));
        });
        dispatcher_.dispatchTouch(running_.get(), phase, touch);
    }

    // Pictures scenes show later come in a few a frame, under a popup that pauses too.
    pictures_.loadSomeAhead();
    renderSomeGlyphsAhead();

    if (!paused_) {
        scheduler_.update(dt);
        actions_.update(dt);
        if (outgoing_) updateNodes(outgoing_.get(), dt);
        if (running_) updateNodes(running_.get(), dt);
    }

    if (inTransition()) {
        transitionElapsed_ += dt;
        // Past the middle the outgoing scene is no longer drawn, and stops.
        if (outgoing_ && transitionProgress() >= 0.5) outgoing_->setRunningRecursive(false);
        if (transitionElapsed_ >= transitionLength_) {
            endOutgoing();
            pictures_.releaseUnused();
            transitionLength_ = transitionElapsed_ = 0;
        }
    }
}

void Director::draw() {
    const Use use(*this);
    Renderer renderer(backend_);
    backend_.beginFrame();
    Scene* shown = running_.get();
    int overlay = 0;
    if (inTransition()) {
        // First half: the outgoing scene under black growing to opaque; second half:
        // the incoming scene under black fading away.
        const double p = transitionProgress();
        if (p < 0.5 && outgoing_) {
            shown = outgoing_.get();
            overlay = static_cast<int>(std::lround(p * 2 * 255));
        } else {
            overlay = static_cast<int>(std::lround((1 - p) * 2 * 255));
        }
    }
    if (shown) {
        const Affine mapping = fitMapping(shown->contentSize(), frameSize());
        renderer.setWorldToWindow(mapping);
        drawTree(shown, renderer, Affine{}, 255);
        drawBorders(renderer, mapping, shown->contentSize(), frameSize());
        if (view_ && view_->pictureShape() == PictureShape::Keep)
            shownSides_ = drawSides(renderer, pictures_, mapping, shown->contentSize(), frameSize());
    }
    if (overlay > 0) renderer.fillFrame({0, 0, 0}, std::min(overlay, 255));
    backend_.endFrame();
}

}  // namespace engine
