#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <utility>

#include "engine/Backend.h"
#include "engine/EventDispatcher.h"
#include "engine/Geometry.h"
#include "scenes/level/content/LevelContent.h"

namespace engine {
class Director;
class Scene;
}  // namespace engine

// A demo player: plays the game as a person would, through touches at window pixels.
// Title -> level select -> each level in turn (finds with human-like pauses, a few
// misses, one hint) -> the next level; after the last one it returns to the title.
// It only looks at what a player sees: which screen is up and where things are drawn.
class Autoplay {
public:
    struct Options {
        std::uint32_t seed = 1;
        int levels = kLevelCount;   // levels to play, from level 1 in turn
        bool loop = false;          // start again from level 1 after the last
        std::string screenshotDir;  // when set, screenshots of each stage go here
        // Takes each touch as the platform would give it, so the host applies it, and
        // can record it, as its own input.
        std::function<void(const engine::InputEvent&)> input;
    };
    explicit Autoplay(Options options);

    // Call before every frame: queues this frame's touches. False once the demo is over
    // (or has failed; see failure()).
    bool beforeFrame(engine::Director& director);
    // The file name of a screenshot to take of the coming frame, once; empty when none
    // is due. The caller draws that frame and saves it under screenshotDir.
    std::string takeScreenshot() { return std::exchange(screenshotDue_, {}); }
    const std::string& failure() const { return failure_; }
    int levelsCompleted() const { return levelsCompleted_; }

private:
    struct Step {
        double at;  // seconds of engine time after the screen came up
        enum class Kind { Tap, Screenshot, Finish } kind;
        engine::Vec2 design{};  // Tap: 1024 x 768 design point
        std::string name;       // Screenshot: file name
    };
    void planFor(const std::string& screen);
    void planLevel(int level);
    double pause(double lo, double hi);
    void touch(engine::InputEvent::Type type);

    Options options_;
    std::mt19937 rng_;
    const engine::Scene* screen_ = nullptr;
    std::string screenName_;
    double screenStart_ = 0;
    std::deque<Step> steps_;
    bool touchDown_ = false;
    engine::Vec2 touchAt_{};
    int nextLevel_ = 1;
    int levelsCompleted_ = 0;
    bool finishing_ = false;
    std::string screenshotDue_;
    std::string failure_;
};
