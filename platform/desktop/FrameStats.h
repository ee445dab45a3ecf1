#pragma once
#include <chrono>
#include <string>
#include <vector>

// Wall-clock time between frames, for --stats: percentiles and frames per second.
class FrameStats {
public:
    void start(bool enabled);
    void frameDone();
    // "frames N, frame time p50 X ms, p95 Y ms, p99 Z ms, fps F" and a newline, then
    // "first frame T ms after start": from the program's static initialisation (just
    // before main) to the end of the first frame, presented.
    std::string report() const;
    // The p-th percentile (0..100, nearest rank) of the frame times in milliseconds.
    static double percentile(std::vector<double> ms, double p);

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_ = false;
    Clock::time_point start_{};
    Clock::time_point last_{};
    std::vector<double> frameMs_;
    double firstFrameMs_ = 0;
};
