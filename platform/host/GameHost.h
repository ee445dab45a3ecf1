#pragma once
// The bring-up and the frame step that every host shares (desktop, JVM, browser).
// It needs no SDL and no JNI: a host links it with its own backend.
//
// How a host uses it:
//  1. At its start hook (main(), the library's load) make the GameHost: it creates the
//     game's application object, which lives as long as the host (a host that keeps
//     its GameHost until the process ends keeps the application as long).
//  2. Make a backend (it decides where game data is read: Backend::files()), then
//     bringUp(backend, setup, error). That builds the director over the backend, sets
//     the asset folder, reads the store, opens the host's trace (trace()), hands it to
//     the director and wires the game's integers into it, sets the surface
//     attributes, calls setup.openSurface (the backend makes its window or canvas
//     now), launches the game (the title scene) and opens setup.level. On failure it
//     says which step failed and why, and nothing runs.
//  3. In its own loop (Run.h's, or a callback of its platform), each turn: hand the
//     platform's input to apply() (touches, keys, background and foreground, resizes,
//     in window pixels as a finger gives them), then run the engine with one of
//       frame(dt)        one frame of dt on virtual time: a script's steps, or the
//                        fixed 60 Hz of a run without a clock (kFrameStep60Hz);
//       advanceTo(now)   fixed 60 Hz steps for the time passed since the last call:
//                        one per step due, at most kMaxCatchUpSteps after a slow frame
//                        (the rest is dropped, so a stall is not replayed at speed),
//                        only the last of them drawn;
//                        none in the background; the first call, and the first after
//                        the background, runs one step at once. This is every host's
//                        rule on the real clock (docs/hosts.md): the desktop's
//                        window, the browser's animation frame, the JVM's step;
//                        `now` is any monotonic clock in microseconds.
//     Input given to apply() takes effect in the next frame.
//  4. The GameHost is destroyed before its backend: that ends the director and closes
//     the trace.
//
// Every call is made on one thread, the host's frame thread (a host whose input comes
// from other threads hands it over first, as the JVM host does). Nothing is shared
// between GameHosts but the game's process-wide integers: several may run in one
// process, one after another or side by side.
#include <functional>
#include <memory>
#include <string>

#include "engine/Backend.h"
#include "engine/Director.h"
#include "engine/Time.h"
#include "engine/Trace.h"

namespace engine {
class Application;
}

class GameHost {
public:
    struct Setup {
        std::string assetRoot;  // folder of the asset files
        std::string storePath;  // the key-value store file (read, never written)
        std::string tracePath;  // empty: no trace
        int level = 0;          // 1..10: open that level right after launch
        // Stretch: the game's fixed height; Keep: the 1024x768 design undistorted, with
        // bars (engine/View.h).
        engine::PictureShape shape = engine::PictureShape::Stretch;
        // Makes the drawing surface with the attributes the game asked for, before the
        // launch; false with an error when it can't be made. Empty: nothing to open.
        std::function<bool(const engine::SurfaceAttributes& attributes, std::string& error)> openSurface;
    };
    enum class Failure { None, Trace, Surface, Launch };

    // The most fixed steps advanceTo runs in one call.
    static constexpr int kMaxCatchUpSteps = 4;

    GameHost();
    ~GameHost();
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    // False with `error` set (and failure() saying which step) when the game can't run.
    bool bringUp(engine::Backend& backend, const Setup& setup, std::string& error);
    // bringUp in two calls, for a host that lets other work run between them (the
    // browser's page, whose main thread each may hold only briefly): prepare() is all
    // up to the open surface, launch() the game's launch and setup.level. The game runs
    // from launch() on.
    bool prepare(engine::Backend& backend, const Setup& setup, std::string& error);
    bool launch(std::string& error);
    Failure failure() const { return failure_; }
    bool running() const { return director_ != nullptr && launched_ && failure_ == Failure::None; }
    engine::Director& director() { return *director_; }
    // The run's trace, open when Setup::tracePath named a file.
    engine::Trace& trace() { return trace_; }

    // One platform event. Quit is not the game's: it returns false for the host to end
    // its loop; every other event returns true.
    bool apply(const engine::InputEvent& event);

    // One frame of dt; undrawn, the frame is run but not shown (a host that runs several
    // frames between two pictures draws only the last).
    void frame(engine::Micros dt, bool draw = true);

    // Sees every event given to apply() and every frame's step, in the order they
    // reach the game: what a recording of the run writes down. Either may be empty.
    struct Watch {
        std::function<void(const engine::InputEvent&)> input;
        std::function<void(engine::Micros dt)> frame;
    };
    void watch(Watch watch) { watch_ = std::move(watch); }

    // Returns the number of steps run.
    int advanceTo(engine::Micros now);
    // How long until advanceTo(now + that) runs a step: 0 when one is due now (or the
    // clock has not started), so a host on the real clock may wait that long.
    engine::Micros untilNextStep(engine::Micros now) const;

private:
    // In this order, so the director ends before the trace it writes to and the
    // application it calls.
    std::unique_ptr<engine::Application> app_;
    engine::Trace trace_;
    std::unique_ptr<engine::Director> director_;
    Watch watch_;
    Failure failure_ = Failure::None;
    bool launched_ = false;
    int level_ = 0;  // setup.level, opened by launch()
    bool clockStarted_ = false;
    engine::Micros lastNow_ = 0;
    engine::Micros owed_ = 0;  // real time not yet stepped
};
