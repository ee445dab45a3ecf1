#pragma once
#include <memory>
#include <string>

#include "engine/Backend.h"
#include "engine/Director.h"
#include "engine/HeadlessBackend.h"
#include "support/FingerInput.h"

// The engine alone, for the engine's own tests, which must not depend on the game: a
// director over the headless backend at a frame size, with the real assets, driven by
// 60 Hz frames and touches at window pixels (y down), as a finger gives them. Log
// output to standard error is kept quiet. It installs a view of the frame size with
// the 1024 x 768 fixed-height design resolution, so scenes can be built at once.
// The game's tests run it through its bring-up instead: HeadlessRun.h.
class EngineRun : public FingerInput {
public:
    explicit EngineRun(engine::Size frame = {1024, 768}, const std::string& assetRoot = HIDDEN_TEN_ASSET_DIR);
    ~EngineRun() override;

    engine::Director& director() override { return *director_; }
    engine::HeadlessBackend& backend() { return *backend_; }

    void frames(int n) override;  // n frames of 16,667 us
    // The window or frame changes size, as a user's resize does: the backend's frame
    // and the director's view follow it; the running scene keeps its own space.
    void resize(engine::Size frame);
    // Touches and keys to the director, for the next frame.
    void input(const engine::InputEvent& e) override;

private:
    std::unique_ptr<engine::HeadlessBackend> backend_;
    std::unique_ptr<engine::Director> director_;
};
