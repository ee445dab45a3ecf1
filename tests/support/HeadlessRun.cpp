/*
 * Brings the game up over a headless backend, then steps both together and passes platform input
 * to the host. Resizes take a detour through the backend, so that its frame and the game's view
 * agree.
 */
#include "support/HeadlessRun.h"

#include <cstdio>
#include <cstdlib>

#include "engine/Log.h"
#include "engine/Time.h"

HeadlessRun::HeadlessRun(engine::Size frame) : HeadlessRun(frame, Setup{}) {}

HeadlessRun::HeadlessRun(engine::Size frame, const Setup& setup)
    : backend_(std::make_unique<engine::HeadlessBackend>(frame)), host_(std::make_unique<GameHost>()) {
    engine::setLogQuiet(true);
    GameHost::Setup s;
    s.assetRoot = setup.assetRoot;
    s.storePath = setup.storePath;
    s.level = setup.level;
    std::string error;
    // A constructor has no result to return, so a failed bring-up prints its reason and ends the
    // whole test process.
    if (!host_->bringUp(*backend_, s, error)) {
        std::fprintf(stderr, "HeadlessRun: the game did not come up: %s\n", error.c_str());
        std::abort();
    }
}

HeadlessRun::~HeadlessRun() {
    // The game goes before the backend it draws on.
    host_.reset();
    backend_.reset();
}

void HeadlessRun::frames(int n) {
    for (int i = 0; i < n; ++i) {
        backend_->advance(engine::kFrameStep60Hz);
        host_->frame(engine::kFrameStep60Hz);
    }
}

// The path a host's resize takes: the backend's frame changes and its Resize event
// reaches the game.
void HeadlessRun::resize(engine::Size frame) {
    backend_->requestFrameSize(frame);
    engine::InputEvent e;
    // Empties the backend's queue; events other than Resize are dropped here.
    while (backend_->pollEvent(e))
        if (e.type == engine::InputEvent::Type::Resize) host_->apply(e);
}

void HeadlessRun::input(const engine::InputEvent& e) {
    // Applied directly, a resize would leave the backend's frame at its old size.
    if (e.type == engine::InputEvent::Type::Resize) resize({e.x, e.y});
    else host_->apply(e);
}
