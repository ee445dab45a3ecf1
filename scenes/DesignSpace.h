#pragma once
#include "engine/Geometry.h"

// Every screen is laid out in a 1024 x 768 design space stretched over the visible
// area: x by visible width / 1024, y by visible height / 768.
inline engine::Vec2 designToVisible(engine::Size visible, engine::Vec2 design) {
    return {visible.width / 1024.0f * design.x, visible.height / 768.0f * design.y};
}
