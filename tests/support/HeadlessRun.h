#pragma once
#include <memory>
#include <string>

#include "engine/Director.h"
#include "engine/HeadlessBackend.h"
#include "platform/host/GameHost.h"
#include "support/FingerInput.h"

// The game as a host runs it, for the game's tests: a GameHost brought up over the
// headless backend at a frame size (the real assets, the title scene launched), driven
// by 60 Hz frames and platform input through GameHost::apply, as a host gives them:
// touches at window pixels (y down), keys, background and foreground, resizes. Log
// output to standard error is kept quiet. A test that wants another scene runs it
// with director().runWithScene. The engine's own tests use EngineRun.h.
class HeadlessRun : public FingerInput {
public:
    struct Setup {
        std::string assetRoot = HIDDEN_TEN_ASSET_DIR;
        std::string storePath;  // empty: none (the hints start at 0)
        int level = 0;          // 1..10: opened at launch, in the first frame
    };
    explicit HeadlessRun(engine::Size frame = {1024, 768});
    HeadlessRun(engine::Size frame, const Setup& setup);
    ~HeadlessRun() override;

    engine::Director& director() override { return host_->director(); }
    engine::HeadlessBackend& backend() { return *backend_; }
    GameHost& host() { return *host_; }

    void frames(int n) override;  // n frames of 16,667 us
    // The window or frame changes size, as a user's resize does: the backend's frame
    // and the director's view follow it; the running scene keeps its own space.
    void resize(engine::Size frame);
    // Platform input, as a host hands it over (GameHost::apply); a resize goes
    // through resize().
    void input(const engine::InputEvent& e) override;

private:
    std::unique_ptr<engine::HeadlessBackend> backend_;
    std::unique_ptr<GameHost> host_;
};
