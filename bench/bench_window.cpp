// Benchmarks in a real window (SDL's accelerated renderer; under Xvfb that is Mesa's
// OpenGL, rasterising in software), run by tools/bench under xvfb-run. They skip
// without a display.
//
// BM_LevelOpenWindow: from the frame of the tap on a level card (the level scene is
// built in it, as the card's handler does) through the whole 0.5 s fade, for levels
// 1 to 10, with frames paced to 60 Hz as vsync would; it reports the longest frame
// of each level and of all ten, and the longest of as many frames of the level
// select just before (longest_ms_idle), which is what the machine gives anyway;
// p99_ms is the 99th-percentile frame of all of them, and longest_over_p99 the
// longest opening frame against it.
//
// BM_DrawLevelFrameWindow: level 1 in mid-play (the scene of figure 2) drawn with the
// director paused, frames back to back with vsync off; frame_ms is the median frame
// (draw and present). With BENCH_DRAWS=FILE it first writes that frame's draw calls
// there, for the peer programs tools/bench runs beside it (bench/peers/).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "Fixtures.h"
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

// One window and director for the process, made once.
struct WindowRun {
    std::unique_ptr<engine::SdlBackend> sdl;
    std::unique_ptr<bench::DrawRecorder> recorder;
    std::unique_ptr<engine::Director> directorPtr;
    engine::Director& director() { return *directorPtr; }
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
        recorder = std::make_unique<bench::DrawRecorder>(*sdl);
        directorPtr = std::make_unique<engine::Director>(*recorder);
        directorPtr->assets().setRoot(HIDDEN_TEN_ASSET_DIR);
        directorPtr->setView("bench");
        directorPtr->view()->setDesignResolution(1024, 768, engine::ResolutionPolicy::FixedHeight);
    }
    ~WindowRun() {
        directorPtr.reset();
        recorder.reset();
        sdl.reset();
    }

    // What bench::reachMidPlay drives: frames at 60 Hz, unpaced, and taps.
    void frames(int n) {
        for (int i = 0; i < n; ++i) directorPtr->frame(engine::kFrameStep60Hz);
    }
    void tapWorld(engine::Vec2 world) {
        const engine::Vec2 w = directorPtr->worldToWindow(world);
        directorPtr->queueInput({engine::InputEvent::Type::TouchDown, w.x, w.y});
        frames(1);
        directorPtr->queueInput({engine::InputEvent::Type::TouchUp, w.x, w.y});
        frames(1);
    }

    // One frame, then the rest of its 1/60 s; the frame's own time in milliseconds.
    double pacedFrame() {
        const Clock::time_point start = Clock::now();
        engine::InputEvent event;
        while (sdl->pollEvent(event)) {
        }
        directorPtr->frame(engine::kFrameStep60Hz);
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
    if (!run.directorPtr) {
        state.SkipWithError(("no window: " + run.error).c_str());
        return;
    }
    engine::Director& director = *run.directorPtr;
    MUSIC = 0;
    double longest[kLevelCount] = {};
    double idle = 0;
    std::vector<double> every;  // every frame of the run, the level select's and the openings'
    std::vector<int> worstAt;   // of each opening, the frame that took longest (0: the tap's)
    // The game's first fade (the title's PLAY) comes before any level opens: one here
    // too, so the renderer's first-use costs of a fade (Mesa compiling its blending
    // and overlay state) are not counted as the first level's.
    director.runWithScene(Level_Screen::createScene());
    run.pacedFrame();
    director.replaceScene(Level_Screen::createScene(), 0.5);
    while (director.inTransition()) run.pacedFrame();
    for (auto _ : state) {
        for (int level = 1; level <= kLevelCount; ++level) {
            director.runWithScene(Level_Screen::createScene());
            run.pacedFrame();  // draws (so decodes) the level select
            // The control: as many frames of the level select as the fade has, so a
            // slow frame that is the machine's, not the level's opening, shows here.
            for (int i = 0; i < 31; ++i) {
                every.push_back(run.pacedFrame());
                idle = std::max(idle, every.back());
            }
            // The tap's frame: the card's handler builds the level scene and asks for
            // the fade; then every frame of the fade and the first after it.
            const Clock::time_point start = Clock::now();
            director.replaceScene(createLevelScene(level), 0.5);
            const double build = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            std::vector<double> opening{build + run.pacedFrame()};
            while (director.inTransition()) opening.push_back(run.pacedFrame());
            opening.push_back(run.pacedFrame());
            if (std::getenv("BENCH_TRACE")) {
                std::fprintf(stderr, "L%d build %.2f:", level, build);
                for (double f : opening) std::fprintf(stderr, " %.2f", f);
                std::fprintf(stderr, "\n");
            }
            const auto worst = std::max_element(opening.begin(), opening.end());
            longest[level - 1] = std::max(longest[level - 1], *worst);
            worstAt.push_back(static_cast<int>(worst - opening.begin()));
            every.insert(every.end(), opening.begin(), opening.end());
        }
    }
    double all = 0;
    for (int level = 1; level <= kLevelCount; ++level) {
        state.counters["longest_ms_L" + std::to_string(level)] = longest[level - 1];
        all = std::max(all, longest[level - 1]);
    }
    std::sort(every.begin(), every.end());
    const double p99 = every.empty() ? 0 : every[std::min(every.size() - 1, every.size() * 99 / 100)];
    std::sort(worstAt.begin(), worstAt.end());
    state.counters["longest_ms"] = all;
    state.counters["longest_ms_idle"] = idle;
    state.counters["p99_ms"] = p99;
    state.counters["longest_over_p99"] = p99 > 0 ? all / p99 : 0;
    // Where in the openings their slowest frames fall (median over the ten).
    state.counters["longest_at_frame"] = worstAt.empty() ? 0 : worstAt[worstAt.size() / 2];
}
BENCHMARK(BM_LevelOpenWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

// True for a PNG whose colour type has no alpha (grey or RGB, no palette).
bool opaquePng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[26] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    return in.gcount() == sizeof head && (head[25] == 0 || head[25] == 2);
}

// One line a draw call: its texture ("picture PATH", "text FONT SIZE TEXT" with
// newlines as \n, or "solid"), whether it is an opaque picture, then its vertices
// (x y r g b a u v) and its indices.
void writeDraws(const std::vector<bench::DrawRecorder::Draw>& draws, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return;
    for (const auto& d : draws) {
        std::vector<std::string> parts;
        std::string rest = d.texture;
        for (std::size_t nl; parts.size() < 3 && (nl = rest.find('\n')) != std::string::npos;) {
            parts.push_back(rest.substr(0, nl));
            rest = rest.substr(nl + 1);
        }
        parts.push_back(rest);
        std::string text;
        for (char c : parts.back()) text += c == '\n' ? std::string("\\n") : std::string(1, c);
        if (d.texture.empty()) std::fprintf(f, "solid\n");
        else if (parts[0] == "picture") std::fprintf(f, "picture\t%s\t%d\n", parts[1].c_str(), opaquePng(parts[1]));
        else std::fprintf(f, "text\t%s\t%s\t%s\n", parts[1].c_str(), parts[2].c_str(), text.c_str());
        std::fprintf(f, "%zu", d.vertices.size());
        for (const engine::Vertex& v : d.vertices)
            std::fprintf(f, " %.3f %.3f %d %d %d %d %.5f %.5f", v.x, v.y, v.r, v.g, v.b, v.a, v.u, v.v);
        std::fprintf(f, "\n%zu", d.indices.size());
        for (int i : d.indices) std::fprintf(f, " %d", i);
        std::fprintf(f, "\n");
    }
    std::fclose(f);
}

void BM_DrawLevelFrameWindow(benchmark::State& state) {
    WindowRun& run = windowRun();
    if (!run.directorPtr) {
        state.SkipWithError(("no window: " + run.error).c_str());
        return;
    }
    engine::Director& director = *run.directorPtr;
    MUSIC = 1;
    director.resume();
    bench::reachMidPlay(run, 1);
    director.pause();
    run.frames(30);  // every texture made and drawn once
    run.recorder->record(true);
    run.frames(1);
    run.recorder->record(false);
    std::size_t triangles = 0;
    for (const auto& d : run.recorder->draws()) triangles += d.indices.size() / 3;
    if (const char* path = std::getenv("BENCH_DRAWS")) writeDraws(run.recorder->draws(), path);
    std::vector<double> ms;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        run.frames(1);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["frame_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["draw_calls"] = static_cast<double>(run.recorder->draws().size());
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_DrawLevelFrameWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
