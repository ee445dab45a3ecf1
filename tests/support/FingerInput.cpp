/*
 * Turns a test's finger and key actions into engine input events for the derived run's input(),
 * while time passes only through its frames().
 */
#include "support/FingerInput.h"

#include <cmath>

#include "engine/Node.h"

// Rounds to the nearest frame, so 0.008 s (0.48 of a frame) runs none.
void FingerInput::wait(double seconds) { frames(static_cast<int>(std::lround(seconds * 60))); }

void FingerInput::down(float x, float y) {
    last_ = {x, y};
    input({engine::InputEvent::Type::TouchDown, x, y});
}

void FingerInput::move(float x, float y) {
    last_ = {x, y};
    input({engine::InputEvent::Type::TouchMove, x, y});
}

void FingerInput::up(float x, float y) {
    last_ = {x, y};
    input({engine::InputEvent::Type::TouchUp, x, y});
}

// Sent where the latest down, move or up was.
void FingerInput::cancel() { input({engine::InputEvent::Type::TouchCancel, last_.x, last_.y}); }

void FingerInput::key(int code) {
    engine::InputEvent e{engine::InputEvent::Type::KeyUp};
    e.key = code;
    input(e);
}

void FingerInput::tap(float x, float y) {
    down(x, y);
    // Without this frame, press and release would reach the same frame.
    frames(1);
    up(x, y);
    frames(1);
}

void FingerInput::tapWorld(engine::Vec2 world) {
    const engine::Vec2 w = windowOf(world);
    tap(w.x, w.y);
}

engine::Vec2 FingerInput::centre(const engine::Node* node) {
    const engine::Rect b = node->boundingBox();
    return {b.x + b.width / 2, b.y + b.height / 2};
}
