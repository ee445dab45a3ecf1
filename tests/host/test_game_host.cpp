// The bring-up and frame step every host shares: what a bring-up does and where it
// stops when a step fails, what each platform event does, and the catch-up stepping
// of a host driven by display refreshes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "engine/HeadlessBackend.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/TestFiles.h"
#include "engine/Trace.h"
#include "platform/host/GameHost.h"
#include "scenes/Layout.h"
#include "support/FileText.h"

namespace {

namespace fs = std::filesystem;
using engine::InputEvent;
using engine::kFrameStep60Hz;

std::string sceneName(GameHost& host) {
    engine::Scene* scene = host.director().runningScene();
    return scene ? scene->className() : "";
}

class GameHostTest : public testing::Test {
protected:
    GameHostTest() {
        engine::setLogQuiet(true);
        MUSIC = 1;
        HINTS = 10;
        setup.assetRoot = HIDDEN_TEN_ASSET_DIR;
        setup.storePath = dir.file("store");
        std::ofstream(setup.storePath) << "get_Hints=4\n";
    }
    ~GameHostTest() override { MUSIC = 1; }
    TempFolder dir;  // the store and traces, removed with the test
    engine::HeadlessBackend backend;
    GameHost::Setup setup;
};

TEST_F(GameHostTest, BringUpReadsTheStoreOpensTheTraceAndLaunchesTheTitleOrTheLevelAsked) {
    const fs::path trace = dir.file("trace.jsonl");
    struct Case {
        int level;
        const char* scene;
    };
    for (const Case& c : {Case{0, "HelloWorld"}, Case{3, "LevelScreen_3"}}) {
        SCOPED_TRACE(c.scene);
        bool surfaceOpened = false;
        setup.level = c.level;
        setup.tracePath = trace.string();
        setup.openSurface = [&](const engine::SurfaceAttributes& a, std::string&) {
            surfaceOpened = a.depth == 24 && a.stencil == 8;  // as the game asked
            return true;
        };
        {
            GameHost host;
            std::string error;
            ASSERT_TRUE(host.bringUp(backend, setup, error)) << error;
            EXPECT_TRUE(surfaceOpened);
            EXPECT_EQ(host.failure(), GameHost::Failure::None);
            EXPECT_EQ(HINTS, 4);
            EXPECT_EQ(host.director().assets().root(), HIDDEN_TEN_ASSET_DIR);
            host.frame(kFrameStep60Hz);
            EXPECT_EQ(sceneName(host), c.scene);
            host.director().traceState();
        }
        // The trace is closed with the host, its state line holding the game's integers.
        const std::string text = readAll(trace);
        EXPECT_NE(text.find("\"event\":\"scene\",\"scene\":\"" + std::string(c.scene) + "\""), std::string::npos)
            << text;
        EXPECT_NE(text.find("\"globals\":{\"MUSIC\":1,\"HINTS\":4}"), std::string::npos) << text;
    }
}

// The browser's start in two tasks: after prepare() the surface is open but nothing is
// launched and the game does not count as running; launch() builds the title, or the
// level asked for.
TEST_F(GameHostTest, PrepareOpensTheSurfaceAndOnlyLaunchStartsTheGame) {
    for (const auto& [level, scene] : {std::pair{0, "HelloWorld"}, std::pair{2, "LevelScreen_2"}}) {
        SCOPED_TRACE(scene);
        bool surfaceOpened = false;
        setup.level = level;
        setup.openSurface = [&](const engine::SurfaceAttributes&, std::string&) { return surfaceOpened = true; };
        GameHost host;
        std::string error;
        ASSERT_TRUE(host.prepare(backend, setup, error)) << error;
        EXPECT_TRUE(surfaceOpened);
        EXPECT_FALSE(host.running());
        host.director().frame(kFrameStep60Hz);
        EXPECT_EQ(sceneName(host), "") << "launched by prepare()";
        ASSERT_TRUE(host.launch(error)) << error;
        EXPECT_TRUE(host.running());
        host.frame(kFrameStep60Hz);
        EXPECT_EQ(sceneName(host), scene);
    }
}

TEST_F(GameHostTest, AFailedStepSaysWhichAndNothingLaunches) {
    struct Case {
        const char* name;
        std::string trace;
        bool surface;
        GameHost::Failure failure;
        const char* error;
    };
    const Case cases[] = {
        {"trace", dir.file("no-such-folder/trace.jsonl"), true, GameHost::Failure::Trace, "can't write trace"},
        {"surface", "", false, GameHost::Failure::Surface, "no canvas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool surfaceAsked = false;
        setup.tracePath = c.trace;
        setup.openSurface = [&](const engine::SurfaceAttributes&, std::string& error) {
            surfaceAsked = true;
            if (!c.surface) error = "no canvas";
            return c.surface;
        };
        GameHost host;
        std::string error;
        EXPECT_FALSE(host.bringUp(backend, setup, error));
        EXPECT_EQ(host.failure(), c.failure);
        EXPECT_FALSE(host.running());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(surfaceAsked, c.failure != GameHost::Failure::Trace);
        host.director().frame(kFrameStep60Hz);
        EXPECT_EQ(sceneName(host), "") << "launched after a failed step";
    }
}

TEST_F(GameHostTest, PlatformEventsReachTheGameAndQuitIsTheHosts) {
    GameHost host;
    std::string error;
    ASSERT_TRUE(host.bringUp(backend, setup, error)) << error;
    host.frame(kFrameStep60Hz);

    EXPECT_TRUE(host.apply({InputEvent::Type::Background}));
    EXPECT_FALSE(host.director().isAnimating());
    EXPECT_EQ(backend.audioLog().back().op, "pauseAllEffects");
    EXPECT_TRUE(host.apply({InputEvent::Type::Foreground}));
    EXPECT_TRUE(host.director().isAnimating());
    EXPECT_EQ(backend.audioLog().back().op, "resumeAllEffects");

    InputEvent resize{InputEvent::Type::Resize};
    resize.x = 1366;
    resize.y = 768;
    EXPECT_TRUE(host.apply(resize));
    EXPECT_EQ(host.director().view()->frameSize(), (engine::Size{1366, 768}));

    InputEvent key{InputEvent::Type::KeyUp};
    key.key = 6;
    EXPECT_TRUE(host.apply(key));
    EXPECT_FALSE(host.apply({InputEvent::Type::Quit}));
    EXPECT_EQ(sceneName(host), "HelloWorld");
}

// A host called once per display refresh: fixed 60 Hz steps for the time passed, at
// most kMaxCatchUpSteps in one call, nothing while in the background.
TEST_F(GameHostTest, AdvanceToStepsTheTimePassedAndCatchesUpAFewStepsAtMost) {
    GameHost host;
    std::string error;
    ASSERT_TRUE(host.bringUp(backend, setup, error)) << error;
    struct Call {
        const char* what;
        engine::Micros elapsed;  // since the call before
        int steps;
        InputEvent::Type before = InputEvent::Type::Quit;  // Quit: no event
    };
    const engine::Micros step = kFrameStep60Hz;
    const Call calls[] = {
        {"first call draws at once", 5'000'000, 1},
        {"one refresh of 60 Hz", step, 1},
        {"half a step", step / 2, 0},
        {"the other half", step - step / 2, 1},
        {"120 Hz refreshes", step / 2, 0},
        {"", step / 2 + 1, 1},
        {"a slow frame of two steps", 2 * step, 2},
        {"a stall of a second: capped", 60 * step, GameHost::kMaxCatchUpSteps},
        {"the stall is not replayed", step, 1},
        {"in the background", 10 * step, 0, InputEvent::Type::Background},
        {"back: draws at once, the time away not played", 30 * step, 1, InputEvent::Type::Foreground},
        {"and on again", step, 1},
        {"a clock going back", -step, 0},
    };
    engine::Micros now = 123'456;
    std::uint64_t frames = 0;
    std::size_t presented = backend.framesPresented();
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        if (c.before != InputEvent::Type::Quit) host.apply({c.before});
        now += c.elapsed;
        EXPECT_EQ(host.advanceTo(now), c.steps);
        frames += static_cast<std::uint64_t>(c.steps);
        EXPECT_EQ(host.director().frameCount(), frames);
        // Only the last step of a catch-up is drawn.
        EXPECT_EQ(backend.framesPresented() - presented, c.steps > 0 ? 1u : 0u);
        presented = backend.framesPresented();
    }
    EXPECT_EQ(host.director().time(), static_cast<engine::Micros>(frames) * step);
}

// Steps run without drawing leave the game where drawn frames would: the same trace
// (scenes, touches, each call's state line) as a host that draws every step, through
// a tap on the title's play button and the fade to the level select.
TEST_F(GameHostTest, CatchUpStepsLeaveTheTraceAndStateOfDrawnFrames) {
    const fs::path trace = dir.file("catch-up-trace.jsonl");
    setup.tracePath = trace.string();
    const engine::Micros step = kFrameStep60Hz;
    // Time since the call before, and a touch phase given before the call (-1: none):
    // two seconds of the title in slow frames, the tap, a second of slow frames and
    // stalls.
    std::vector<std::pair<engine::Micros, int>> calls = {{0, -1}};
    for (int i = 0; i < 40; ++i) calls.push_back({i % 2 ? 3 * step : step + 1, -1});
    calls.push_back({2 * step, 0});
    calls.push_back({3 * step, 2});
    for (int i = 0; i < 20; ++i) calls.push_back({i % 5 ? 4 * step : 30 * step, -1});
    std::vector<int> steps;
    std::string traces[2];
    std::size_t presented[2] = {};
    for (int drawEveryStep = 0; drawEveryStep < 2; ++drawEveryStep) {
        {
            GameHost host;
            std::string error;
            ASSERT_TRUE(host.bringUp(backend, setup, error)) << error;
            const std::size_t before = backend.framesPresented();
            const engine::Vec2 play = host.director().worldToWindow(layout::kTitlePlay);
            engine::Micros now = 0;
            for (std::size_t i = 0; i < calls.size(); ++i) {
                if (calls[i].second >= 0) {
                    const auto type = calls[i].second == 0 ? InputEvent::Type::TouchDown : InputEvent::Type::TouchUp;
                    host.apply({type, play.x, play.y});
                }
                now += calls[i].first;
                if (drawEveryStep == 0) {
                    steps.push_back(host.advanceTo(now));
                } else {
                    for (int k = 0; k < steps[i]; ++k) host.frame(step);
                }
                host.director().traceState();
            }
            presented[drawEveryStep] = backend.framesPresented() - before;
            EXPECT_EQ(sceneName(host), "Level_Screen");
        }
        traces[drawEveryStep] = readAll(trace);
    }
    EXPECT_LT(presented[0], presented[1]);
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_NE(traces[0].find("\"event\":\"touch\""), std::string::npos) << traces[0];
}

}  // namespace
