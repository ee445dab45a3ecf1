#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Geometry.h"
#include "platform/host/GameHost.h"
#include "platform/play/Monkey.h"

// A fixed walk through the whole game that uses every asset at least once: title,
// level select (both pages), level 1 played to the end (hint, a miss, sound off and
// on, pause and resume, all ten finds, the completion popup), then level 2 left to
// run out of time and restarted from the game-over popup.
//
// After every frame it checks the game's invariants (the monkey's), and it notes the
// class of each scene that starts, so a test can see play went on.
class Tour {
public:
    // `frame` runs one 60 Hz frame of the game; taps go in through the host.
    Tour(GameHost& host, std::function<void()> frame);
    void run();

    const std::vector<std::string>& scenes() const { return scenes_; }
    const std::string& failure() const { return failure_; }
    // Called after every frame, for a test's own checks.
    std::function<void()> afterFrame;

    // What run() should see when nothing stops play.
    static const std::vector<std::string>& expectedScenes();

private:
    void frames(int n);
    void wait(double seconds) { frames(static_cast<int>(seconds * 60 + 0.5)); }
    void tap(engine::Vec2 design);
    void findAll(int level, int first, int last);

    GameHost& host_;
    engine::Director& director_;
    std::function<void()> frame_;
    std::vector<std::string> scenes_;
    const engine::Scene* lastScene_ = nullptr;  // compared only: the scene that started last
    Monkey checker_{0, 0, {}};                  // its invariant checks only; it sends nothing
    std::string failure_;
};
