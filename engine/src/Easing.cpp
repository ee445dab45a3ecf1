/*
 * Two easing curves over progress 0 to 1, with input outside that range held at the exact end
 * values. The bounce stays within 0 to 1, while the back curve dips below 0 and rises above 1.
 */
#include "engine/Easing.h"

namespace engine {

// easeOutBounce as published: four parabolic arcs of decreasing height.
float easeBounceOut(float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    constexpr float n1 = 7.5625f;
    constexpr float d1 = 2.75f;
    if (t < 1.0f / d1) return n1 * t * t;
    if (t < 2.0f / d1) {
        // For t = 0.5 this leaves about -0.0455, giving 0.0156 + 0.75 = 0.7656.
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

// easeInOutBack as published, overshoot c2 = 1.70158 * 1.525.
float easeBackInOut(float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    constexpr float c2 = 1.70158f * 1.525f;
    if (t < 0.5f) {
        const float u = 2.0f * t;
        // At t = 0.25, u is 0.5 and the result about -0.0997.
        return u * u * ((c2 + 1.0f) * u - c2) / 2.0f;
    }
    const float u = 2.0f * t - 2.0f;
    return (u * u * ((c2 + 1.0f) * u + c2) + 2.0f) / 2.0f;
}

}  // namespace engine
