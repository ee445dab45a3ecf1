// Benchmarks on the headless backend: a level frame in mid-play, building a level
// scene with the picture cache warm, and a whole level played by script.
#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "Fixtures.h"
#include "Script.h"
#include "app/Globals.h"
#include "engine/FreeTypeText.h"
#include "engine/HeadlessBackend.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "platform/host/GameHost.h"
#include "platform/host/Run.h"
#include "scenes/level/LevelLayer.h"
#include "support/HeadlessRun.h"

namespace {

constexpr engine::Size kFrame{1366, 768};

// The measured frames, in a function of their own so a profiler can single them out
// (valgrind --tool=callgrind --toggle-collect='*measuredFrames*').
[[gnu::noinline]] void measuredFrames(HeadlessRun& run, int n) { run.frames(n); }

// One frame of a level in mid-play (update and the walk of the drawing, whose
// triangles the headless backend only counts). The scene is rebuilt, untimed, before
// every 30 measured frames, so the ten effects stay alive while they are measured.
void BM_LevelFrame(benchmark::State& state) {
    constexpr int kFrames = 30;
    MUSIC = 1;
    HeadlessRun run(kFrame);
    int effects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::reachMidPlay(run, 1);
        effects += bench::liveEffects(run.director());
        state.ResumeTiming();
        measuredFrames(run, kFrames);
    }
    state.counters["frame_s"] =
        benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["live_effects"] = static_cast<double>(effects) / static_cast<double>(state.iterations());
    LevelLayer* layer = bench::runningLevel(run.director());
    state.counters["layer_children"] = layer ? static_cast<double>(layer->childCount()) : 0;
}
BENCHMARK(BM_LevelFrame)->Iterations(200)->Unit(benchmark::kMicrosecond);

// Building a level scene while one of the same level runs: every picture is cached.
void BM_BuildLevelWarm(benchmark::State& state) {
    MUSIC = 1;
    HeadlessRun run(kFrame);
    run.director().runWithScene(createLevelScene(1));
    run.frames(1);
    for (auto _ : state) {
        std::unique_ptr<engine::Scene> scene = createLevelScene(1);
        state.PauseTiming();
        scene.reset();
        bench::sweep(run.director());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildLevelWarm)->Unit(benchmark::kMicrosecond);

// Level 1 played by a script for 61 seconds of 60 Hz frames, from building its scene
// to the game-over popup, through the hosts' bring-up and loop (untimed: the bring-up).
void BM_ScriptedLevel(benchmark::State& state) {
    std::ifstream in(HIDDEN_TEN_BENCH_DIR "/scripts/level1_61s.txt");
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<ScriptCommand> script;
    std::string error;
    if (!parseScript(text.str(), script, error)) {
        state.SkipWithError(("script: " + error).c_str());
        return;
    }
    MUSIC = 1;
    engine::setLogQuiet(true);
    Options options;
    options.mode = Options::Mode::Headless;
    std::uint64_t frames = 0;
    int score = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto backend = std::make_unique<engine::HeadlessBackend>(engine::Size{1024, 768});
        auto host = std::make_unique<GameHost>();
        GameHost::Setup setup;
        setup.assetRoot = HIDDEN_TEN_ASSET_DIR;
        setup.level = 1;
        std::string why;
        if (!host->bringUp(*backend, setup, why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        state.ResumeTiming();
        Run run(options, *backend, *host);
        run.setDrawing = [](bool) {};  // every frame drawn (into nothing), as the headless program has it
        Scripted driver(run, script);
        run.loop(driver);
        state.PauseTiming();
        frames = host->director().frameCount();
        if (LevelLayer* layer = bench::runningLevel(host->director())) score = layer->score;
        host.reset();
        backend.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["score"] = score;
}
BENCHMARK(BM_ScriptedLevel)->Unit(benchmark::kMillisecond);

// A script of N lines that run no frame, then one screenshot: each line's look-ahead
// for a following screenshot must not rescan the rest (it once took 14 s at 200k).
void BM_ScriptLookAhead(benchmark::State& state) {
    std::string text;
    for (long i = 0; i < state.range(0); ++i) text += i % 2 ? "frames 0\n" : "wait 0\n";
    text += "screenshot end.png\n";
    std::vector<ScriptCommand> script;
    std::string error;
    if (!parseScript(text, script, error)) {
        state.SkipWithError(("script: " + error).c_str());
        return;
    }
    for (auto _ : state) {
        ScriptCursor cursor(script);
        while (cursor.next().kind != ScriptItem::Kind::End) {
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScriptLookAhead)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();

// A label whose text changes, as the level's countdown does every second: the line
// laid out at the label's size and rasterised at a phone's 1.52 pixels a design unit,
// a new text each time ("1:00" down to "0:01", then again).
void BM_CountdownLabel(benchmark::State& state) {
    engine::FreeTypeText text(engine::diskFiles());
    const std::string font = std::string(HIDDEN_TEN_ASSET_DIR) + "/Arial.ttf";
    engine::FreeTypeText::Line line;
    std::string error;
    int second = 60;
    for (auto _ : state) {
        const std::string shown =
            std::to_string(second / 60) + ":" + (second % 60 < 10 ? "0" : "") + std::to_string(second % 60);
        if (!text.render(font, 30, shown, line, error, 1.52f)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(line.coverage.data());
        second = second > 1 ? second - 1 : 60;
    }
}
BENCHMARK(BM_CountdownLabel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
