#pragma once
// The published easing curves in double precision, written out apart from the engine's,
// as the oracle of the easing and action tests.
#include <cmath>

namespace easing_reference {

inline double bounceOut(double x) {
    const double n1 = 7.5625, d1 = 2.75;
    if (x < 1 / d1) return n1 * x * x;
    if (x < 2 / d1) return n1 * (x - 1.5 / d1) * (x - 1.5 / d1) + 0.75;
    if (x < 2.5 / d1) return n1 * (x - 2.25 / d1) * (x - 2.25 / d1) + 0.9375;
    return n1 * (x - 2.625 / d1) * (x - 2.625 / d1) + 0.984375;
}

inline double backInOut(double x) {
    const double c2 = 1.70158 * 1.525;
    if (x < 0.5) return std::pow(2 * x, 2) * ((c2 + 1) * 2 * x - c2) / 2;
    return (std::pow(2 * x - 2, 2) * ((c2 + 1) * (x * 2 - 2) + c2) + 2) / 2;
}

}  // namespace easing_reference
