// hidden-ten: the desktop host. Parses the command line, makes a backend (SDL window,
// SDL offscreen surface, or headless), brings the game up through the shared host
// bring-up and runs its frames: on real time in a window, on virtual 60 Hz time with
// a script or without a display.
#include <SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "FrameStats.h"
#include "Launch.h"
#include "ScriptRecorder.h"
#include "StopSignals.h"
#include "engine/Director.h"
#include "engine/FileWriter.h"
#include "engine/HeadlessBackend.h"
#include "engine/Log.h"
#include "engine/SdlBackend.h"
#include "engine/Trace.h"
#include "platform/host/Driver.h"
#include "platform/host/GameHost.h"
#include "platform/play/Autoplay.h"
#include "platform/play/Monkey.h"

#ifndef HIDDEN_TEN_ASSETS_FROM_PROGRAM
#define HIDDEN_TEN_ASSETS_FROM_PROGRAM "../share/hidden-ten/assets"
#endif
#ifndef HIDDEN_TEN_VERSION
#define HIDDEN_TEN_VERSION "unknown"
#endif

namespace {

namespace fs = std::filesystem;
using engine::Director;
using engine::Micros;

constexpr Micros kMaxFrameStep = 100000;  // one real-time frame advances at most 100 ms

// The asset folder when none is given: the installed one, found from the program's
// own folder (the build tree links the source tree's assets at the same place).
std::string defaultAssetDir() {
    std::string dir;
    if (char* base = SDL_GetBasePath()) {
        dir = (fs::path(base) / HIDDEN_TEN_ASSETS_FROM_PROGRAM).lexically_normal().string();
        SDL_free(base);
    }
    return dir;
}

// The store file when none is given: store.txt in the user's preferences folder,
// which window and offscreen runs get (and make) from SDL. A headless run must not
// create folders, so it names the same file by SDL's rule and only reads it.
constexpr const char* kPrefOrg = "HiddenTen";
constexpr const char* kPrefApp = "HiddenTen";
std::string defaultStorePath(Options::Mode mode) {
    if (mode != Options::Mode::Headless) {
        if (char* pref = SDL_GetPrefPath(kPrefOrg, kPrefApp)) {
            std::string path = std::string(pref) + "store.txt";
            SDL_free(pref);
            return path;
        }
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / kPrefOrg / kPrefApp / "store.txt").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / kPrefOrg / kPrefApp / "store.txt").string();
    return "store.txt";
}

bool windowed(const Launch& launch) { return launch.options.mode == Options::Mode::Window; }

constexpr int kGoOn = -1;  // a step that did not end the program

int noDisplay(const std::string& why) {
    std::fprintf(stderr,
                 "hidden-ten: no display to open a window on (%s); run with --offscreen to draw "
                 "without a window or --headless to run without drawing\n",
                 why.c_str());
    return 1;
}

// Step 1: the options and the script. Returns kGoOn or the exit status.
int parse(int argc, char** argv, Launch& launch) {
    std::string error;
    bool badOptions = false;
    if (!prepareLaunch(std::vector<std::string>(argv + 1, argv + argc), HIDDEN_TEN_VERSION, launch, error,
                       badOptions)) {
        std::fprintf(stderr, badOptions ? "hidden-ten: %s (see --help)\n" : "hidden-ten: %s\n", error.c_str());
        return 2;
    }
    const Options& options = launch.options;
    if (options.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("hidden-ten %s\n", HIDDEN_TEN_VERSION);
        return 0;
    }
    if (!launch.warning.empty()) std::fprintf(stderr, "hidden-ten: %s\n", launch.warning.c_str());
    if (std::error_code ec; !options.assets.empty() && !fs::is_directory(options.assets, ec)) {
        std::fprintf(stderr, "hidden-ten: --assets: no folder '%s' (see --help)\n", options.assets.c_str());
        return 2;
    }
    if (std::error_code ec; options.assets.empty() && !fs::is_directory(defaultAssetDir(), ec)) {
        std::fprintf(stderr,
                     "hidden-ten: no asset folder at '%s', where it is installed beside the program; "
                     "name one with --assets DIR\n",
                     defaultAssetDir().c_str());
        return 1;
    }
    // Made now, so a folder that can't be made stops the run before it starts.
    if (std::error_code ec; !options.screenshots.empty() && !fs::create_directories(options.screenshots, ec) &&
                            !fs::is_directory(options.screenshots)) {
        const std::string why = ec ? ec.message() : "a file is in the way";
        std::fprintf(stderr, "hidden-ten: --screenshots: can't make folder '%s': %s (see --help)\n",
                     options.screenshots.c_str(), why.c_str());
        return 2;
    }
    return kGoOn;
}

// The backend a run draws on: SDL (window or offscreen) or headless.
struct Platform {
    std::unique_ptr<engine::HeadlessBackend> headless;
    std::unique_ptr<engine::SdlBackend> sdl;
    engine::Backend& backend() { return sdl ? static_cast<engine::Backend&>(*sdl) : *headless; }
};

// Step 2: the backend, SDL started but no surface yet. Returns kGoOn or the exit status.
int makeBackend(const Launch& launch, Platform& platform) {
    const Options& options = launch.options;
    const engine::Size size{static_cast<float>(options.width), static_cast<float>(options.height)};
    if (options.mode == Options::Mode::Headless) {
        platform.headless = std::make_unique<engine::HeadlessBackend>(size);
        return kGoOn;
    }
    engine::SdlBackend::Options o;
    o.mode = windowed(launch) ? engine::SdlBackend::Mode::Window : engine::SdlBackend::Mode::Offscreen;
    o.size = size;
    o.fullscreen = options.fullscreen;
    o.vsync = options.vsync && !launch.scripted();
    o.audio = windowed(launch);
    o.endsWithProcess = true;
    platform.sdl = std::make_unique<engine::SdlBackend>(o);
    std::string error;
    if (!platform.sdl->start(error)) {
        if (windowed(launch)) return noDisplay(error);
        std::fprintf(stderr, "hidden-ten: can't start SDL: %s\n", error.c_str());
        return 1;
    }
    return kGoOn;
}

// Step 3: the game over the backend, through the bring-up every host shares. Returns
// kGoOn or the exit status.
int bringUp(const Launch& launch, Platform& platform, GameHost& host) {
    const Options& options = launch.options;
    GameHost::Setup setup;
    setup.assetRoot = options.assets.empty() ? defaultAssetDir() : options.assets;
    setup.storePath = options.store.empty() ? defaultStorePath(options.mode) : options.store;
    setup.tracePath = options.trace;
    setup.level = options.level;
    setup.shape = options.shape;
    if (platform.sdl)
        setup.openSurface = [&](const engine::SurfaceAttributes& attributes, std::string& error) {
            return platform.sdl->openSurface(error, attributes);
        };
    std::string error;
    if (host.bringUp(platform.backend(), setup, error)) return kGoOn;
    switch (host.failure()) {
    case GameHost::Failure::Surface:
        if (windowed(launch)) return noDisplay(error);
        std::fprintf(stderr, "hidden-ten: can't make the offscreen surface: %s\n", error.c_str());
        return 1;
    default: std::fprintf(stderr, "hidden-ten: %s\n", error.c_str()); return 1;
    }
}

// Step 4: the frames of one run, in the mode the options ask for.
struct Run {
    const Options& options;
    engine::Backend& backend;
    engine::SdlBackend* sdl;  // null when headless
    GameHost& host;
    FrameStats stats;
    bool quit = false;
    ScriptRecorder* recorder = nullptr;  // --record
    Micros lastClock = 0;                // real time: when the last frame began
    bool failed = false;                 // a file could not be written: the run exits 1

    // A screenshot that could not be saved ends the run: one line, exit 1.
    int screenshotFailed(const std::string& path, const std::string& error) {
        std::fprintf(stderr, "hidden-ten: can't save screenshot %s: %s\n", path.c_str(), error.c_str());
        failed = quit = true;
        return 1;
    }

    Director& director() { return host.director(); }

    // Every frame of every mode runs here, with its dt.
    void frame(Micros dt) {
        host.frame(dt);
        stats.frameDone();
    }

    // The time since the last frame began, at most 100 ms.
    Micros realStep() {
        const Micros now = backend.now();
        const Micros dt = std::clamp<Micros>(now - lastClock, 0, kMaxFrameStep);
        lastClock = now;
        return dt;
    }

    // The step of the next frame: `wanted` on virtual time, the real one on the real clock.
    Micros step(Micros wanted) { return options.realClock ? realStep() : wanted; }

    // Every input the game gets from the platform or a driver comes here; it takes
    // effect in the next frame.
    void input(const engine::InputEvent& e) {
        if (!host.apply(e)) quit = true;
    }

    // The platform's events. A driver with input of its own (a script, a player) takes
    // only quitting and resizing from the platform: it owns input and the app's
    // background state.
    void pollEvents(bool ownInput) {
        using T = engine::InputEvent::Type;
        if (stopSignal() != 0) quit = true;
        engine::InputEvent e;
        while (backend.pollEvent(e))
            if (!ownInput || e.type == T::Quit || e.type == T::Resize) input(e);
    }

    // The one loop of every mode.
    int loop(Driver& driver) {
        while (driver.beforeFrame()) {
            frame(driver.frameStep());
            if (!driver.afterFrame()) break;
        }
        return driver.finish();
    }
};

// The player at the window, on real time: dt from the backend's clock, at most 100 ms
// a frame. While the app is in the background (animation stopped) it waits for events
// instead of running frames.
class Interactive : public Driver {
public:
    explicit Interactive(Run& run) : run_(run), left_(run.options.frames) {}
    bool beforeFrame() override {
        while (!run_.quit && left_ != 0) {
            run_.pollEvents(false);
            if (run_.quit) break;
            if (run_.director().isAnimating()) return true;
            run_.sdl->waitForEvent(100);
            run_.lastClock = run_.backend.now();
        }
        return false;
    }
    Micros frameStep() override { return run_.realStep(); }
    bool afterFrame() override {
        if (left_ > 0) --left_;
        return true;
    }

private:
    Run& run_;
    long long left_;  // frames still to run; negative: no limit
};

// Virtual time without a script: fixed 60 Hz frames as fast as they run.
class Virtual : public Driver {
public:
    explicit Virtual(Run& run) : run_(run), left_(run.options.frames) {}
    bool beforeFrame() override {
        if (run_.quit || left_ == 0) return false;
        run_.pollEvents(false);
        return !run_.quit;
    }
    Micros frameStep() override { return run_.step(engine::kFrameStep60Hz); }
    bool afterFrame() override {
        if (left_ > 0) --left_;
        return true;
    }

private:
    Run& run_;
    long long left_;
};

// The demo: virtual 60 Hz time headless or offscreen, real time in a window.
// Finishes 0 once the demo is over, 1 when it got stuck.
class AutoplayDriver : public Driver {
public:
    explicit AutoplayDriver(Run& run)
        : run_(run),
          realTime_(run.options.mode == Options::Mode::Window || run.options.realClock),
          player_(playerOptions(run)) {}
    bool beforeFrame() override {
        if (run_.quit || !player_.beforeFrame(run_.director())) return false;
        run_.pollEvents(true);
        return !run_.quit;
    }
    Micros frameStep() override {
        const Micros dt = realTime_ ? run_.realStep() : engine::kFrameStep60Hz;
        // Offscreen, only the frames that are saved are drawn.
        shot_ = player_.takeScreenshot();
        if (run_.sdl && !realTime_) run_.sdl->setDrawing(!shot_.empty());
        if (run_.sdl && !shot_.empty()) run_.sdl->captureNextFrame();
        return dt;
    }
    bool afterFrame() override {
        if (!shot_.empty()) {
            std::string error;
            const std::string path = (std::filesystem::path(run_.options.screenshots) / shot_).string();
            if (!run_.backend.saveScreenshot(path, error)) {
                run_.screenshotFailed(path, error);
                return false;
            }
        }
        return true;
    }
    int finish() override {
        if (run_.failed) return 1;
        if (!player_.failure().empty()) {
            std::fprintf(stderr, "hidden-ten: %s\n", player_.failure().c_str());
            return 1;
        }
        std::printf("autoplay: %d levels completed\n", player_.levelsCompleted());
        return 0;
    }

private:
    static Autoplay::Options playerOptions(Run& run) {
        Autoplay::Options o;
        o.seed = run.options.seed;
        o.loop = run.options.mode == Options::Mode::Window;
        o.screenshotDir = run.options.screenshots;  // made when the options were read
        o.input = [&run](const engine::InputEvent& e) { run.input(e); };
        return o;
    }
    Run& run_;
    bool realTime_;
    Autoplay player_;
    std::string shot_;  // the screenshot of the coming frame
};

// The monkey on virtual time; finishes non-zero naming the broken invariant.
class MonkeyDriver : public Driver {
public:
    explicit MonkeyDriver(Run& run)
        : run_(run),
          monkey_(run.options.seed, run.options.monkey, [&run](const engine::InputEvent& e) { run.input(e); }) {}
    bool beforeFrame() override {
        if (run_.quit || !monkey_.beforeFrame(run_.director())) return false;
        run_.pollEvents(true);
        return !run_.quit;
    }
    Micros frameStep() override { return run_.step(engine::kFrameStep60Hz); }
    bool afterFrame() override {
        if (monkey_.check(run_.director())) return true;
        failed_ = true;
        return false;
    }
    int finish() override {
        if (failed_) {
            std::fprintf(stderr, "hidden-ten: %s\n", monkey_.failure().c_str());
            return 1;
        }
        std::printf("monkey: %ld events, %ld scene changes, seed %u: all invariants held\n", monkey_.eventsSent(),
                    monkey_.sceneChanges(), run_.options.seed);
        return 0;
    }

private:
    Run& run_;
    Monkey monkey_;
    bool failed_ = false;
};

// A script, one frame at a time, on the virtual time its steps give (or the real
// clock). Offscreen, only the frames before screenshots are drawn; a window shows them all.
class Scripted : public Driver, ScriptHost {
public:
    Scripted(Run& run, const std::vector<ScriptCommand>& script) : run_(run), cursor_(script) {}
    bool beforeFrame() override { return cursor_.step(*this) && !run_.quit; }
    Micros frameStep() override {
        draw_ = shown_ || run_.options.mode == Options::Mode::Window;
        if (run_.sdl) run_.sdl->setDrawing(draw_);
        if (run_.sdl && shown_) run_.sdl->captureNextFrame();
        return run_.step(dt_);
    }
    bool afterFrame() override {
        if (draw_) drawnFrame_ = run_.director().frameCount();
        return true;
    }

private:
    // The script's frame, run by the loop once the cursor returns.
    void frame(Micros dt, bool shown) override {
        run_.pollEvents(true);
        dt_ = dt;
        shown_ = shown;
    }
    void input(const engine::InputEvent& e) override { run_.input(e); }
    // Through the backend, so the run gets the same Resize event a user's resize gives.
    void resize(int width, int height) override {
        if (!run_.backend.requestFrameSize({static_cast<float>(width), static_cast<float>(height)})) {
            engine::logDebug("script", "resize %dx%d: this backend's frame can't change size", width, height);
            return;
        }
        run_.pollEvents(true);
        drawnFrame_ = 0;  // the last picture was drawn at the old size
    }
    void screenshot(const std::string& file) override {
        if (!run_.sdl) {
            engine::logDebug("script", "screenshot %s: a headless run has no pixels", file.c_str());
            return;
        }
        // The picture is the last frame drawn; when that is not the current one (the
        // script starts with a screenshot), one frame is run to draw it.
        if (drawnFrame_ == 0 || drawnFrame_ != run_.director().frameCount()) {
            frame(engine::kFrameStep60Hz, true);
            run_.frame(frameStep());
            afterFrame();
        }
        std::string error;
        if (!run_.backend.saveScreenshot(file, error)) run_.screenshotFailed(file, error);
    }
    void state() override {
        if (run_.recorder) run_.recorder->state();
        run_.director().traceState();
    }
    bool stopRequested() override { return run_.quit; }

    Run& run_;
    ScriptCursor cursor_;
    Micros dt_ = engine::kFrameStep60Hz;  // the coming frame's step and whether a screenshot needs it
    bool shown_ = false;
    bool draw_ = false;
    std::uint64_t drawnFrame_ = 0;  // frame count after the last drawn frame
};

// --record: the file and the recorder that writes every input and step into it.
struct Recording {
    engine::FileWriter file;
    std::optional<ScriptRecorder> recorder;
    std::string failure;  // why the file stopped being written; empty while it is fine

    // Writes the header: what the replay must match (the frame as it is now, which a
    // full-screen window makes the screen's size).
    bool open(const Options& options, engine::Size frame, std::string& error) {
        const auto recorded = recordedOptions(frame, options.level, options.shape);
        if (!file.beginInPlace(options.record, error) ||
            !file.write(recordingHeader(HIDDEN_TEN_VERSION, recorded), error))
            return false;
        // The pending frames line is rewritten in place, so a run that crashes leaves
        // its recording whole up to its last frame. The first write that fails leaves
        // the file at its last whole line and stops it (one line, exit 1).
        recorder.emplace(
            [this, pendingAt = file.position()](const std::string& done, const std::string& pending) mutable {
                if (!failure.empty()) return;
                file.seek(pendingAt);
                if (file.write(done, failure)) {
                    pendingAt = file.position();
                    if (file.write(pending, failure)) return;
                }
                std::fprintf(stderr, "hidden-ten: can't write recording %s: %s; it ends here\n", file.path().c_str(),
                             failure.c_str());
            });
        return true;
    }

    // Writes the end of the run; false when any of the file could not be written.
    bool finish(std::string& error) {
        recorder->finish();
        if (!failure.empty()) {
            error = failure;
            return false;
        }
        return file.commit(error);
    }
};

// Returns the exit status.
int run(const Launch& launch, Platform& platform, GameHost& host) {
    const Options& options = launch.options;
    Run run{options, platform.backend(), platform.sdl.get(), host, {}};

    Recording recording;
    if (!options.record.empty()) {
        std::string error;
        if (!recording.open(options, platform.backend().frameSize(), error)) {
            std::fprintf(stderr, "hidden-ten: can't write recording %s: %s\n", options.record.c_str(), error.c_str());
            return 1;
        }
        run.recorder = &*recording.recorder;
        host.watch({[&](const engine::InputEvent& e) { recording.recorder->input(e); },
                    [&](Micros dt) { recording.recorder->frame(dt); }});
    }
    run.lastClock = platform.backend().now();
    run.stats.start(options.stats);
    std::unique_ptr<Driver> driver;
    if (options.autoplay) driver = std::make_unique<AutoplayDriver>(run);
    else if (options.monkey >= 0) driver = std::make_unique<MonkeyDriver>(run);
    else if (launch.scripted()) driver = std::make_unique<Scripted>(run, launch.script);
    else if (windowed(launch)) driver = std::make_unique<Interactive>(run);
    else driver = std::make_unique<Virtual>(run);
    const int status = run.loop(*driver);
    if (options.stats) std::fputs(run.stats.report().c_str(), stdout);
    if (recording.recorder) {
        host.watch({});
        std::string error;
        if (!recording.finish(error)) {
            // A failed write has said so when it happened.
            if (recording.failure.empty())
                std::fprintf(stderr, "hidden-ten: can't write recording %s: %s\n", options.record.c_str(),
                             error.c_str());
            return status == 0 ? 1 : status;
        }
    }
    // A trace or a screenshot that could not be written has said so; the run failed.
    if (!host.trace().failure().empty() || run.failed) return 1;
    if (const int signal = stopSignal(); signal != 0) {
        std::fprintf(stderr, "hidden-ten: stopped by signal %d\n", signal);
        return 128 + signal;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Decoded pictures are large blocks that live as long as a scene. With glibc's
    // default, its mapping threshold rises after the first is freed and later ones
    // come from the heap, whose freed gaps stay resident: memory crept up by some
    // 8 MB over 200 scene changes. A fixed threshold keeps them mapped, so releasing
    // a scene's pictures gives their memory back. The allocator is the process's, so
    // the host sets it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    Launch launch;
    if (const int status = parse(argc, argv, launch); status != kGoOn) return status;
    catchStopSignals();
    Platform platform;
    if (const int status = makeBackend(launch, platform); status != kGoOn) return status;
    // Made after the backend, so it ends (the director, the trace) before it.
    GameHost host;
    if (const int status = bringUp(launch, platform, host); status != kGoOn) return status;
    return run(launch, platform, host);
}
