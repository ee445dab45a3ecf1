#include "support/EngineRun.h"

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"

EngineRun::EngineRun(engine::Size frame, const std::string& assetRoot)
    : backend_(std::make_unique<engine::HeadlessBackend>(frame)),
      director_(std::make_unique<engine::Director>(*backend_)) {
    engine::setLogQuiet(true);
    director_->assets().setRoot(assetRoot);
    director_->setView("test");
    director_->view()->setDesignResolution(1024, 768, engine::ResolutionPolicy::FixedHeight);
}

EngineRun::~EngineRun() {
    // The director's scenes go before the backend they draw on.
    director_.reset();
    backend_.reset();
}

void EngineRun::frames(int n) {
    for (int i = 0; i < n; ++i) {
        backend_->advance(engine::kFrameStep60Hz);
        director_->frame(engine::kFrameStep60Hz);
    }
}

// The path a host's resize takes: the backend's frame changes and its Resize event
// gives the director the new size.
void EngineRun::resize(engine::Size frame) {
    backend_->requestFrameSize(frame);
    engine::InputEvent e;
    while (backend_->pollEvent(e))
        if (e.type == engine::InputEvent::Type::Resize) director_->setFrameSize({e.x, e.y});
}

void EngineRun::wait(double seconds) { frames(static_cast<int>(std::lround(seconds * 60))); }

void EngineRun::down(float x, float y) {
    last_ = {x, y};
    input({engine::InputEvent::Type::TouchDown, x, y});
}

void EngineRun::move(float x, float y) {
    last_ = {x, y};
    input({engine::InputEvent::Type::TouchMove, x, y});
}

void EngineRun::up(float x, float y) {
    last_ = {x, y};
    input({engine::InputEvent::Type::TouchUp, x, y});
}

void EngineRun::cancel() { input({engine::InputEvent::Type::TouchCancel, last_.x, last_.y}); }

void EngineRun::key(int code) {
    engine::InputEvent e{engine::InputEvent::Type::KeyUp};
    e.key = code;
    input(e);
}

void EngineRun::input(const engine::InputEvent& e) { director_->queueInput(e); }

void EngineRun::tap(float x, float y) {
    down(x, y);
    frames(1);
    up(x, y);
    frames(1);
}

engine::Vec2 EngineRun::windowOf(engine::Vec2 world) const { return director_->worldToWindow(world); }

void EngineRun::tapWorld(engine::Vec2 world) {
    const engine::Vec2 w = windowOf(world);
    tap(w.x, w.y);
}

engine::Vec2 EngineRun::centre(const engine::Node* node) {
    const engine::Rect b = node->boundingBox();
    return {b.x + b.width / 2, b.y + b.height / 2};
}
