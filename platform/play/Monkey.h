#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "engine/Backend.h"
#include "engine/EventDispatcher.h"
#include "engine/Geometry.h"

namespace engine {
class Director;
class Scene;
}  // namespace engine
class LevelLayer;

// A stream of random events across all scenes, as a person mashing the screen would:
// taps biased toward buttons, objects and popup buttons, drags, touch cancels,
// back-key releases, background and foreground at random moments, bursts faster than
// one per frame. After every frame, check() tests the game's invariants.
//
// One event is one thing the player or the platform does: a touch phase, a key
// release, going to the background or coming back.
class Monkey {
public:
    // Takes every event as the platform would give it (touches, keys, background and
    // foreground), so the host applies it, and can record it, as its own input.
    using Input = std::function<void(const engine::InputEvent&)>;
    // How often each kind of event was sent, so a run can show it mashed everything.
    struct Counts {
        long targetedTaps = 0;  // on a button, an object or a popup button
        long randomTaps = 0;    // anywhere in the window
        long drags = 0;         // touches held over frames (moved, then ended or cancelled)
        long cancels = 0;       // touch cancels, inside a drag or out of the blue
        long backKeys = 0;
        long otherKeys = 0;
        long backgrounds = 0;  // each followed by a foreground some frames later
        long bursts = 0;       // frames that got several events at once
        // How deep play went, seen from the scene changes.
        long completions = 0;  // a level left for the level select (its continue button)
        long restarts = 0;     // a level replaced by a new scene of itself (game over, restart)
    };
    enum class Mood { Masher, Finder, Idler };
    Monkey(std::uint32_t seed, long events, Input input);

    // Queues this frame's events; false once all events are sent.
    bool beforeFrame(engine::Director& director);
    // Checks the invariants after a frame; false with failure() set when one is broken.
    // The failure reads "monkey: seed S, event N: <invariant broken>".
    bool check(engine::Director& director);
    const std::string& failure() const { return failure_; }
    long eventsSent() const { return sent_; }
    long sceneChanges() const { return sceneChanges_; }
    const Counts& counts() const { return counts_; }

private:
    void send(engine::Director& director);
    void touch(engine::InputEvent::Type type, engine::Vec2 window);
    void key(int code);
    engine::Vec2 target(engine::Director& director, engine::Scene* scene);
    engine::Vec2 anywhere(engine::Director& director);
    bool fail(const std::string& invariant);

    std::uint32_t seed_;
    long events_;
    Input input_;
    std::mt19937 rng_;
    long sent_ = 0;
    long sceneChanges_ = 0;
    Counts counts_;
    bool inBackground_ = false;
    int backgroundFrames_ = 0;
    bool dragging_ = false;
    engine::Vec2 dragAt_{};
    Mood mood_ = Mood::Masher;
    const engine::Scene* moodScene_ = nullptr;
    const engine::Scene* lastScene_ = nullptr;
    std::string lastSceneName_;
    const LevelLayer* openPopupWithTouches_ = nullptr;  // the level layer seen so after the last frame
    std::string failure_;
};
