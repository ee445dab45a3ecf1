#pragma once

namespace engine {

// The standard published easing curves, t in [0, 1].
float easeBounceOut(float t);
// easeInOutBack with overshoot 1.70158 * 1.525 = 2.5949095.
float easeBackInOut(float t);

}  // namespace engine
