#pragma once
#include "engine/Backend.h"
#include "engine/Director.h"
#include "engine/Geometry.h"

namespace engine {
class Node;
}

// A finger and keys in window pixels (y down), as a host hands them over, for a run
// that says how a frame passes, where input goes and where a design point is on the
// window. Touches and keys take effect in the next frame.
class FingerInput {
public:
    virtual ~FingerInput() = default;

    virtual void frames(int n) = 0;  // n frames of 16,667 us
    virtual void input(const engine::InputEvent& e) = 0;
    virtual engine::Director& director() = 0;

    void wait(double seconds);  // round(seconds * 60) frames
    // tap = down, one frame, up, one frame.
    void down(float x, float y);
    void move(float x, float y);
    void up(float x, float y);
    void cancel();
    void tap(float x, float y);
    void key(int code);  // a key release
    // Window pixel of a design point of the running scene (the inverse of the touch
    // mapping), to tap what the scene shows.
    engine::Vec2 windowOf(engine::Vec2 world) { return director().worldToWindow(world); }
    void tapWorld(engine::Vec2 world);
    // The centre of a node's bounding box, and a tap there.
    static engine::Vec2 centre(const engine::Node* node);
    void tapNode(const engine::Node* node) { tapWorld(centre(node)); }

private:
    engine::Vec2 last_{};
};
