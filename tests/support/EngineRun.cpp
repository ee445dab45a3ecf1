#include "support/EngineRun.h"

#include "engine/Log.h"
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

void EngineRun::input(const engine::InputEvent& e) { director_->queueInput(e); }
