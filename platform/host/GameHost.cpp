#include "platform/host/GameHost.h"

#include <algorithm>

#include "app/GameApplication.h"
#include "app/Globals.h"
#include "engine/Trace.h"
#include "scenes/level/LevelScreens.h"

namespace {

void writeGlobals(engine::JsonWriter& json) {
    json.key("MUSIC").value(MUSIC);
    json.key("HINTS").value(HINTS);
}

}  // namespace

GameHost::GameHost() : app_(std::make_unique<GameApplication>()) {}

GameHost::~GameHost() = default;

bool GameHost::bringUp(engine::Backend& backend, const Setup& setup, std::string& error) {
    return prepare(backend, setup, error) && launch(error);
}

bool GameHost::prepare(engine::Backend& backend, const Setup& setup, std::string& error) {
    engine::Application& app = *app_;
    director_ = std::make_unique<engine::Director>(backend);
    // The application's callbacks and everything the launch builds belong to this game.
    const engine::Director::Use use(*director_);
    director_->setTrace(&trace_);
    director_->setPictureShape(setup.shape);
    director_->assets().setRoot(setup.assetRoot);
    director_->store().load(setup.storePath);
    if (!setup.tracePath.empty()) {
        if (!trace_.open(setup.tracePath)) {
            failure_ = Failure::Trace;
            error = "can't write trace " + setup.tracePath + ": " + trace_.failure();
            return false;
        }
    }
    trace_.setGlobalsWriter(writeGlobals);

    app.initSurfaceAttributes(*director_);
    if (setup.openSurface && !setup.openSurface(director_->nextSurfaceAttributes(), error)) {
        failure_ = Failure::Surface;
        return false;
    }
    level_ = setup.level;
    return true;
}

bool GameHost::launch(std::string& error) {
    const engine::Director::Use use(*director_);
    if (!app_->launchFinished(*director_)) {
        failure_ = Failure::Launch;
        error = "the game did not launch";
        return false;
    }
    launched_ = true;
    if (level_ > 0) director_->replaceScene(createLevelScene(level_));
    return true;
}

bool GameHost::apply(const engine::InputEvent& e) {
    using T = engine::InputEvent::Type;
    if (watch_.input) watch_.input(e);
    const engine::Director::Use use(*director_);
    switch (e.type) {
    case T::Quit: return false;
    case T::Resize: director_->setFrameSize({e.x, e.y}); break;
    case T::Background:
        app_->enteredBackground(*director_);
        clockStarted_ = false;  // the time away is not played on return
        break;
    case T::Foreground: app_->enteringForeground(*director_); break;
    default: director_->queueInput(e); break;
    }
    return true;
}

void GameHost::frame(engine::Micros dt, bool draw) {
    if (watch_.frame) watch_.frame(dt);
    if (draw) director_->frame(dt);
    else director_->step(dt);
}

int GameHost::advanceTo(engine::Micros now) {
    // In the background the game stands still, and the time away is not played on return.
    if (!director_->isAnimating()) {
        clockStarted_ = false;
        return 0;
    }
    // The first call, and the first after the background, draws at once; later calls
    // step the time that has passed.
    if (!clockStarted_) {
        clockStarted_ = true;
        lastNow_ = now;
        owed_ = 0;
        frame(engine::kFrameStep60Hz);
        return 1;
    }
    owed_ += std::max<engine::Micros>(0, now - lastNow_);
    lastNow_ = now;
    // Only the last step is drawn: the ones before it would never be seen.
    const int steps = static_cast<int>(std::min<engine::Micros>(owed_ / engine::kFrameStep60Hz, kMaxCatchUpSteps));
    for (int i = 0; i < steps; ++i) {
        frame(engine::kFrameStep60Hz, i == steps - 1);
        owed_ -= engine::kFrameStep60Hz;
    }
    // What is still owed after the cap is dropped: a stall is not replayed at speed.
    if (owed_ >= engine::kFrameStep60Hz) owed_ = 0;
    return steps;
}

engine::Micros GameHost::untilNextStep(engine::Micros now) const {
    if (!clockStarted_ || !director_->isAnimating()) return 0;
    return std::max<engine::Micros>(0, engine::kFrameStep60Hz - owed_ - std::max<engine::Micros>(0, now - lastNow_));
}
