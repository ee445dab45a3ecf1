#pragma once
// The one loop that runs a game's frames, for every desktop mode and the browser's
// scripted runs, and the drivers that need nothing of a host's platform: a script,
// plain virtual time, the demo player and the monkey. A host makes a Run over its
// GameHost and backend, sets the hooks its platform has, and hands loop() a driver.
//
// The timing rule is every host's (docs/hosts.md): a run on virtual time steps
// exactly the frames its driver names; a run on the real clock (a window, or
// --real-clock) advances by GameHost::advanceTo, fixed 60 Hz steps for the time that
// has passed, at most GameHost::kMaxCatchUpSteps at once.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Options.h"
#include "Script.h"
#include "engine/Backend.h"
#include "engine/Time.h"
#include "platform/host/GameHost.h"

class ScriptRecorder;

// One turn of the loop: one frame of `dt`, or, on the real clock, the fixed steps due.
struct FrameStep {
    engine::Micros dt = engine::kFrameStep60Hz;
    bool draw = true;       // undrawn, the frame runs but is not shown
    bool realTime = false;  // advance to the host's clock instead of by dt
    bool capture = false;   // a screenshot reads this frame's picture
};

// What drives a run's frames. The loop asks it around every frame:
//
//   while (driver.beforeFrame()) {
//       run.frame(driver.frameStep());
//       if (!driver.afterFrame()) break;
//   }
class Driver {
public:
    virtual ~Driver() = default;
    // Gives the game the coming frame's input (its own and the platform's, through
    // Run::input). False when no frame follows now: the run is over, or paused().
    virtual bool beforeFrame() = 0;
    // The coming frame's step; the driver readies what the frame needs as it answers.
    virtual FrameStep frameStep() = 0;
    // After the frame. False when the run must end now (a broken invariant).
    virtual bool afterFrame() { return true; }
    // After beforeFrame returned false: the run is not over, only out of time for
    // now; the host calls loop() again in its next turn (the browser's animation frame).
    virtual bool paused() const { return false; }
    // The run's result once it is over: 0, or the exit status of a failure the driver
    // has reported.
    virtual int finish() { return 0; }
};

class Run {
public:
    Run(const Options& options, engine::Backend& backend, GameHost& host);

    // What the host's platform adds; each may be left empty.
    // The drawing switch of a backend that skips its drawing when told (the desktop's):
    // every frame then runs drawn and this says whether to show it. Without it an
    // undrawn frame is stepped (GameHost::frame(dt, false)).
    std::function<void(bool on)> setDrawing;
    // Reads back the coming frame's picture, for a screenshot after it.
    std::function<void()> captureNextFrame;
    // Sleeps `ms` on the real clock, until the next step is due. Input that arrives
    // meanwhile waits in the platform's queue: it takes effect at that step either way.
    std::function<void(int ms)> sleep;
    // True once the run must stop (a stop signal).
    std::function<bool()> stopRequested;
    // After every turn of the loop (frame statistics).
    std::function<void()> frameDone;
    // The backend keeps pixels a screenshot can save (not headless).
    bool hasPixels = false;
    // The recording's `state` lines (--record), when there is one.
    ScriptRecorder* recorder = nullptr;

    // Runs `driver` until it is over (its result) or paused (nullopt).
    std::optional<int> loop(Driver& driver);

    // One turn of the loop.
    void frame(const FrameStep& step);
    // Input from the platform or a driver, for the next frame. Quit ends the run.
    void input(const engine::InputEvent& e);
    // The platform's events. A driver with input of its own (a script, a player) takes
    // only quitting and resizing from the platform: it owns input and the app's
    // background state.
    void pollEvents(bool ownInput);
    // A screenshot that could not be saved ends the run: one line, exit 1.
    void screenshotFailed(const std::string& path, const std::string& error);

    const Options& options;
    engine::Backend& backend;
    GameHost& host;
    bool quit = false;    // the run ends before its next frame
    bool failed = false;  // a file could not be written: the run exits 1
};

// Virtual time without a script: fixed 60 Hz frames as fast as they run (or the real
// clock with --real-clock), options.frames of them when that is set.
class Virtual : public Driver {
public:
    explicit Virtual(Run& run);
    bool beforeFrame() override;
    FrameStep frameStep() override;
    bool afterFrame() override;

private:
    Run& run_;
    long long left_;  // frames still to run; negative: no limit
};

// A script, one item at a time, on the virtual time its steps give (or the real clock
// with --real-clock). Frames are drawn in a window and where a screenshot needs them.
// With a budget, it pauses once the budget is spent (checked before every item, so
// commands that run no frame count too), never between a frame and its screenshot.
class Scripted : public Driver {
public:
    Scripted(Run& run, const std::vector<ScriptCommand>& script);
    // Starts a turn with this budget: true once it is spent. None: no pause.
    void startTurn(std::function<bool()> outOfTime);
    bool beforeFrame() override;
    FrameStep frameStep() override;
    bool afterFrame() override;
    bool paused() const override { return paused_; }
    int finish() override { return run_.failed ? 1 : 0; }
    const ScriptCursor& cursor() const { return cursor_; }
    // Whether the last frame run was drawn (the picture on screen is the game's now).
    bool lastFrameDrawn() const;

private:
    void resize(const engine::InputEvent& size);
    void screenshot(const std::string& file);
    void state();

    Run& run_;
    ScriptCursor cursor_;
    std::function<bool()> outOfTime_;
    bool itemTaken_ = false;  // an item was taken this turn
    bool paused_ = false;
    engine::Micros dt_ = engine::kFrameStep60Hz;  // the coming frame's step, and whether a screenshot needs it
    bool shown_ = false;
    bool draw_ = false;
    std::uint64_t drawnFrame_ = 0;  // frame count after the last drawn frame
};
