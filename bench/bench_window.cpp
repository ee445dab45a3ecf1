// Benchmarks in a real window (SDL's accelerated renderer; under Xvfb that is Mesa's
// OpenGL, rasterising in software), run by tools/bench under xvfb-run. They skip
// without a display.
//
// BM_LevelOpenWindow: from the frame of the tap on a level card (the level scene is
// built in it, as the card's handler does) through the whole 0.5 s fade, for levels
// 1 to 10, with frames paced to 60 Hz as vsync would; it reports the longest frame
// of each level and of all ten, and the longest of as many frames of the level
// select just before (longest_ms_idle), which is what the machine gives anyway.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/Globals.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SdlBackend.h"
#include "engine/Time.h"
#include "scenes/level/LevelScreens.h"
#include "scenes/menu/Level_Screen.h"

namespace {

using Clock = std::chrono::steady_clock;

// One window and director for the process (only one director may exist).
struct WindowRun {
    std::unique_ptr<engine::SdlBackend> sdl;
    std::unique_ptr<engine::Director> director;
    std::string error;

    WindowRun() {
        engine::setLogQuiet(true);
        engine::SdlBackend::Options o;
        o.mode = engine::SdlBackend::Mode::Window;
        o.size = {1366, 768};
        o.vsync = false;
        o.audio = false;
        sdl = std::make_unique<engine::SdlBackend>(o);
        if (!sdl->start(error) || !sdl->openSurface(error)) {
            sdl.reset();
            return;
        }
        director = std::make_unique<engine::Director>(*sdl);
        director->assets().setRoot(HIDDEN_TEN_ASSET_DIR);
        director->setView("bench");
        director->view()->setDesignResolution(1024, 768, engine::ResolutionPolicy::FixedHeight);
    }
    ~WindowRun() {
        director.reset();
        sdl.reset();
    }

    // One frame, then the rest of its 1/60 s; the frame's own time in milliseconds.
    double pacedFrame() {
        const Clock::time_point start = Clock::now();
        engine::InputEvent event;
        while (sdl->pollEvent(event)) {
        }
        director->frame(engine::kFrameStep60Hz);
        const Clock::time_point end = Clock::now();
        std::this_thread::sleep_until(start + std::chrono::microseconds(engine::kFrameStep60Hz));
        return std::chrono::duration<double, std::milli>(end - start).count();
    }
};

WindowRun& windowRun() {
    static WindowRun run;
    return run;
}

void BM_LevelOpenWindow(benchmark::State& state) {
    WindowRun& run = windowRun();
    if (!run.director) {
        state.SkipWithError(("no window: " + run.error).c_str());
        return;
    }
    engine::Director& director = *run.director;
    MUSIC = 0;
    double longest[kLevelCount] = {};
    double idle = 0;
    for (auto _ : state) {
        for (int level = 1; level <= kLevelCount; ++level) {
            director.runWithScene(Level_Screen::createScene());
            run.pacedFrame();  // draws (so decodes) the level select
            // The control: as many frames of the level select as the fade has, so a
            // slow frame that is the machine's, not the level's opening, shows here.
            for (int i = 0; i < 31; ++i) idle = std::max(idle, run.pacedFrame());
            // The tap's frame: the card's handler builds the level scene and asks for
            // the fade; then every frame of the fade and the first after it.
            const Clock::time_point start = Clock::now();
            director.replaceScene(createLevelScene(level), 0.5);
            double worst = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            worst += run.pacedFrame();
            while (director.inTransition()) worst = std::max(worst, run.pacedFrame());
            worst = std::max(worst, run.pacedFrame());
            longest[level - 1] = std::max(longest[level - 1], worst);
        }
    }
    double all = 0;
    for (int level = 1; level <= kLevelCount; ++level) {
        state.counters["longest_ms_L" + std::to_string(level)] = longest[level - 1];
        all = std::max(all, longest[level - 1]);
    }
    state.counters["longest_ms"] = all;
    state.counters["longest_ms_idle"] = idle;
}
BENCHMARK(BM_LevelOpenWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
