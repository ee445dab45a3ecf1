#pragma once
#include <memory>
#include <string>

#include "engine/Backend.h"
#include "engine/Director.h"
#include "engine/HeadlessBackend.h"

// The engine alone, for the engine's own tests, which must not depend on the game: a
// director over the headless backend at a frame size, with the real assets, driven by
// 60 Hz frames and touches at window pixels (y down), as a finger gives them. Log
// output to standard error is kept quiet. It installs a view of the frame size with
// the 1024 x 768 fixed-height design resolution, so scenes can be built at once.
// The game's tests run it through its bring-up instead: HeadlessRun.h.
class EngineRun {
public:
    explicit EngineRun(engine::Size frame = {1024, 768}, const std::string& assetRoot = HIDDEN_TEN_ASSET_DIR);
    ~EngineRun();

    engine::Director& director() { return *director_; }
    engine::HeadlessBackend& backend() { return *backend_; }

    void frames(int n);  // n frames of 16,667 us
    // The window or frame changes size, as a user's resize does: the backend's frame
    // and the director's view follow it; the running scene keeps its own space.
    void resize(engine::Size frame);
    void wait(double seconds);  // round(seconds * 60) frames
    // Touches take effect in the next frame; tap = down, one frame, up, one frame.
    void down(float x, float y);
    void move(float x, float y);
    void up(float x, float y);
    void cancel();
    void tap(float x, float y);
    void key(int code);  // a key release, for the next frame
    // Touches and keys to the director, for the next frame.
    void input(const engine::InputEvent& e);
    // Window pixel of a design point of the running scene (the inverse of the touch
    // mapping), to tap what the scene shows.
    engine::Vec2 windowOf(engine::Vec2 world) const;
    void tapWorld(engine::Vec2 world);
    // The centre of a node's bounding box, and a tap there.
    static engine::Vec2 centre(const engine::Node* node);
    void tapNode(const engine::Node* node) { tapWorld(centre(node)); }

private:
    std::unique_ptr<engine::HeadlessBackend> backend_;
    std::unique_ptr<engine::Director> director_;
    engine::Vec2 last_{};
};
