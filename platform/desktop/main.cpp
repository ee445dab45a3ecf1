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
#include "platform/host/GameHost.h"
#include "platform/host/Players.h"
#include "platform/host/Run.h"

#ifndef HIDDEN_TEN_ASSETS_FROM_PROGRAM
#define HIDDEN_TEN_ASSETS_FROM_PROGRAM "../share/hidden-ten/assets"
#endif
#ifndef HIDDEN_TEN_VERSION
#define HIDDEN_TEN_VERSION "unknown"
#endif

namespace {

namespace fs = std::filesystem;
using engine::Micros;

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

// The player at the window, on the real clock (Run.h's rule). While the app is in the
// background (animation stopped) it waits for events instead of running frames.
class Interactive : public Driver {
public:
    Interactive(Run& run, engine::SdlBackend& sdl)
        : run_(run), sdl_(sdl), limit_(run.options.frames), start_(run.host.director().frameCount()) {}
    bool beforeFrame() override {
        while (!run_.quit && !limitReached()) {
            run_.pollEvents(false);
            if (run_.quit) break;
            if (run_.host.director().isAnimating()) return true;
            sdl_.waitForEvent(100);
        }
        return false;
    }
    FrameStep frameStep() override { return {engine::kFrameStep60Hz, true, true}; }

private:
    // --frames N: N steps run (a turn's catch-up may take it a few past).
    bool limitReached() const {
        return limit_ >= 0 && run_.host.director().frameCount() - start_ >= static_cast<std::uint64_t>(limit_);
    }
    Run& run_;
    engine::SdlBackend& sdl_;
    long long limit_;  // negative: no limit
    std::uint64_t start_;
};

// --record: the file and the recorder that writes every input and step into it.
struct Recording {
    engine::FileWriter file;
    std::optional<ScriptRecorder> recorder;
    std::string failure;  // why the file stopped being written; empty while it is fine

    // Writes the header: what the replay must match (the frame as it is now, which a
    // full-screen window makes the screen's size). The recording is made beside its
    // name and takes it at the end, as every file the program writes does, so an
    // earlier recording there stays until this one is whole.
    bool open(const Options& options, engine::Size frame, std::string& error) {
        const auto recorded = recordedOptions(frame, options.level, options.shape);
        if (!file.begin(options.record, error) || !file.write(recordingHeader(HIDDEN_TEN_VERSION, recorded), error))
            return false;
        // The pending frames line is rewritten in place, so a run that crashes leaves
        // its recording whole up to its last frame. A target that takes bytes only
        // once (a pipe, a terminal) gets finished lines only. The first write that
        // fails stops the recording (one line, exit 1).
        const bool rewrite = file.canSeek();
        recorder.emplace(
            [this, rewrite, pendingAt = file.position()](const std::string& done, const std::string& pending) mutable {
                if (!failure.empty() || (done.empty() && !rewrite)) return;
                file.seek(pendingAt);
                if (file.write(done, failure)) {
                    pendingAt = file.position();
                    if (!rewrite || file.write(pending, failure)) return;
                }
                // A file is given up whole; a pipe or a terminal has had the lines so far.
                if (!engine::FileWriter::stopRequested())
                    std::fprintf(stderr, "hidden-ten: can't write recording %s: %s; %s\n", file.path().c_str(),
                                 failure.c_str(),
                                 rewrite ? "it is given up and what was under its name stays" : "it ends here");
            });
        return true;
    }

    // Writes the end of the run and puts the file in place; false when any of it
    // could not be written.
    bool finish(std::string& error) {
        recorder->finish();
        if (!failure.empty()) {
            error = failure;
            file.abandon();
            return false;
        }
        return file.commit(error);
    }
};

// Returns the exit status.
int run(const Launch& launch, Platform& platform, GameHost& host) {
    const Options& options = launch.options;
    Run run(options, platform.backend(), host);
    FrameStats stats;
    engine::SdlBackend* sdl = platform.sdl.get();
    run.hasPixels = sdl != nullptr;
    run.stopRequested = [] { return stopSignal() != 0; };
    run.frameDone = [&stats] { stats.frameDone(); };
    // Headless draws every frame (into nothing); SDL skips the drawing of frames not shown.
    run.setDrawing = [sdl](bool on) {
        if (sdl) sdl->setDrawing(on);
    };
    if (sdl) {
        run.captureNextFrame = [sdl] { sdl->captureNextFrame(); };
        run.sleep = [](int ms) { SDL_Delay(static_cast<Uint32>(ms)); };
    }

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
    stats.start(options.stats);
    std::unique_ptr<Driver> driver;
    if (options.autoplay) driver = std::make_unique<AutoplayDriver>(run);
    else if (options.monkey >= 0) driver = std::make_unique<MonkeyDriver>(run);
    else if (launch.scripted()) driver = std::make_unique<Scripted>(run, launch.script);
    else if (windowed(launch)) driver = std::make_unique<Interactive>(run, *sdl);
    else driver = std::make_unique<Virtual>(run);
    // No desktop driver pauses: the loop runs until the run is over.
    const int status = run.loop(*driver).value_or(0);
    if (options.stats) std::fputs(stats.report().c_str(), stdout);
    const int signal = stopSignal();
    if (recording.recorder) {
        host.watch({});
        std::string error;
        // A failed write has said so when it happened; a stop says so below.
        if (!recording.finish(error) && signal == 0) {
            if (recording.failure.empty())
                std::fprintf(stderr, "hidden-ten: can't write recording %s: %s\n", options.record.c_str(),
                             error.c_str());
            return status == 0 ? 1 : status;
        }
    }
    // Closed now, so that a trace whose name another run took fails this one.
    host.trace().close();
    // A stop says so in one line, whatever it interrupted.
    if (signal != 0) {
        std::fprintf(stderr, "hidden-ten: stopped by signal %d\n", signal);
        return 128 + signal;
    }
    // A trace or a screenshot that could not be written has said so; the run failed.
    if (!host.trace().failure().empty() || run.failed) return 1;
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
