#pragma once
#include <functional>

#include "engine/Geometry.h"

namespace engine {

// One finger. `window` is in window pixels (y down); `location` in world (design)
// coordinates (origin bottom left, y up) as the resolution policy maps it.
struct Touch {
    int id = 0;
    Vec2 window{};
    Vec2 location{};
};

// A single-touch listener: gets began (true claims the touch), then moved, ended and
// cancelled for the touch it claimed. A swallowing listener that claims a touch hides
// it from the listeners below.
struct TouchListener {
    std::function<bool(const Touch&)> onBegan;
    std::function<void(const Touch&)> onMoved;
    std::function<void(const Touch&)> onEnded;
    std::function<void(const Touch&)> onCancelled;
    bool swallow = false;
};

// Key code of the back key (Escape / the platform back button).
inline constexpr int kKeyBack = 6;

struct KeyListener {
    std::function<void(int code)> onReleased;
};

}  // namespace engine
