#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace engine {
class Director;
class Scene;
}  // namespace engine

// A stream of random events across all scenes, as a person mashing the screen would:
// taps biased toward buttons, objects and popup buttons, drags, touch cancels,
// back-key releases, background and foreground at random moments, bursts faster than
// one per frame. After every frame, check() tests the game's invariants.
class Monkey {
public:
    struct Hooks {
        std::function<void()> background;  // the app goes to the background
        std::function<void()> foreground;  // and comes back
    };
    Monkey(std::uint32_t seed, long events, Hooks hooks);

    // Queues this frame's events; false once all events are sent.
    bool beforeFrame(engine::Director& director);
    // Checks the invariants after a frame; false with failure() set when one is broken.
    bool check(engine::Director& director);
    const std::string& failure() const { return failure_; }
    long eventsSent() const { return sent_; }
    long sceneChanges() const { return sceneChanges_; }

private:
    void send(engine::Director& director);
    void tapAt(engine::Director& director, float designX, float designY, bool jitter);
    bool fail(const std::string& invariant);

    std::uint32_t seed_;
    long events_;
    Hooks hooks_;
    std::mt19937 rng_;
    long sent_ = 0;
    long sceneChanges_ = 0;
    bool inBackground_ = false;
    int backgroundFrames_ = 0;
    bool dragging_ = false;
    const engine::Scene* lastScene_ = nullptr;
    std::string failure_;
};
