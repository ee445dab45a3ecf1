#pragma once
#include <cmath>
#include <cstdint>

namespace engine {

// Engine time is an integer count of microseconds, so fixed-step runs never drift.
using Micros = std::int64_t;

// One frame of a 60 Hz run; 60 of them make one second of engine time.
inline constexpr Micros kFrameStep60Hz = 16667;

inline Micros toMicros(double seconds) { return static_cast<Micros>(std::llround(seconds * 1e6)); }
inline double toSeconds(Micros us) { return static_cast<double>(us) / 1e6; }

}  // namespace engine
