/*
 * Records the time between finished frames, counted from start(), and turns the samples into
 * percentiles and an average rate; frames are ignored until it is started enabled.
 */
#include "FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Numbers.h"

namespace {
// Set while the program initialises, before main().
const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();
}  // namespace

void FrameStats::start(bool enabled) {
    enabled_ = enabled;
    start_ = last_ = Clock::now();
}

void FrameStats::frameDone() {
    if (!enabled_) return;
    auto now = Clock::now();
    if (frameMs_.empty()) firstFrameMs_ = std::chrono::duration<double, std::milli>(now - processStart).count();
    frameMs_.push_back(std::chrono::duration<double, std::milli>(now - last_).count());
    last_ = now;
}

double FrameStats::percentile(std::vector<double> ms, double p) {
    if (ms.empty()) return 0;
    // Nearest rank, counted from 1: with 10 samples p95 gives ceil(9.5) = 10, the largest. A p of
    // 0 gives rank 0, which the clamp raises to 1.
    auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(ms.size())));
    rank = std::clamp<std::size_t>(rank, 1, ms.size());
    // Only the wanted rank has to be in place, so a full sort isn't needed. This reorders ms,
    // which is a copy, so the recorded order survives.
    std::nth_element(ms.begin(), ms.begin() + static_cast<long>(rank - 1), ms.end());
    return ms[rank - 1];
}

std::string FrameStats::report() const {
    // Measured to the last frame, so time spent before the report doesn't lower the rate.
    double seconds = std::chrono::duration<double>(last_ - start_).count();
    double fps = seconds > 0 ? static_cast<double>(frameMs_.size()) / seconds : 0;
    char line[300];
    const engine::ClassicNumbers classic;  // "0.125 ms" in every locale
    std::snprintf(line, sizeof line,
                  "frames %zu, frame time p50 %.3f ms, p95 %.3f ms, p99 %.3f ms, fps %.1f\n"
                  "first frame %.1f ms after start\n",
                  frameMs_.size(), percentile(frameMs_, 50), percentile(frameMs_, 95), percentile(frameMs_, 99), fps,
                  firstFrameMs_);
    return line;
}
