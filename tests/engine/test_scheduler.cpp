#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Listeners.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "support/EngineRun.h"

using engine::kFrameStep60Hz;
using engine::Micros;

namespace {

// Scheduler semantics on engine-wide timers (null target, always running), one
// 16,667-us frame per update.
struct SchedulerTest : ::testing::Test {
    engine::Scheduler scheduler;
    int frame = 0;
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ++frame;
            scheduler.update(kFrameStep60Hz);
        }
    }
};

TEST_F(SchedulerTest, OneSecondOneShotFiresOnFrame60Only) {
    std::vector<int> fired;
    float seen = 0;
    scheduler.scheduleOnce(nullptr, "once", 1'000'000, [&](float dt) {
        fired.push_back(frame);
        seen = dt;
    });
    frames(200);
    EXPECT_EQ(fired, std::vector<int>{60});
    EXPECT_FLOAT_EQ(seen, 1.0f);
    EXPECT_EQ(scheduler.count(), 0u);
}

TEST_F(SchedulerTest, RepeatKeepsItsRemainderOverTenMinutesOfFrames) {
    // After every frame n the count must be floor(n * 16667 / interval): a timer that
    // dropped its remainder would fire late once the leftover adds up (0.025 s would
    // fire every 2 frames, 18,000 times instead of 24,000).
    struct Case {
        Micros interval;
        int expectedAfter36000;
    };
    const Case cases[] = {{1'000'000, 600}, {25'000, 24'000}, {700'000, 857}, {16'667, 36'000}, {10'000, 60'001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        engine::Scheduler s;
        std::int64_t fires = 0;
        float dtSeen = 0;
        s.schedule(nullptr, "tick", c.interval, [&](float dt) {
            ++fires;
            dtSeen = dt;
        });
        for (std::int64_t n = 1; n <= 36'000; ++n) {
            s.update(kFrameStep60Hz);
            ASSERT_EQ(fires, n * kFrameStep60Hz / c.interval) << "after frame " << n;
        }
        EXPECT_EQ(fires, c.expectedAfter36000);
        EXPECT_FLOAT_EQ(dtSeen, static_cast<float>(engine::toSeconds(c.interval)));
    }
}

TEST_F(SchedulerTest, LongStepFiresARepeatSeveralTimesAndKeepsTheRest) {
    int fires = 0;
    scheduler.schedule(nullptr, "tick", 1'000'000, [&](float) { ++fires; });
    scheduler.update(3'500'000);
    EXPECT_EQ(fires, 3);
    scheduler.update(499'999);
    EXPECT_EQ(fires, 3);
    scheduler.update(1);
    EXPECT_EQ(fires, 4);
}

TEST_F(SchedulerTest, OneShotRequestForAPendingKeyChangesNothing) {
    std::vector<std::pair<char, int>> fired;
    scheduler.scheduleOnce(nullptr, "LevelCompleted", 1'000'000, [&](float) { fired.push_back({'a', frame}); });
    frames(30);
    // Neither postponed to frame 90 nor doubled, and the first callback stays.
    scheduler.scheduleOnce(nullptr, "LevelCompleted", 1'000'000, [&](float) { fired.push_back({'b', frame}); });
    EXPECT_EQ(scheduler.count(), 1u);
    frames(100);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], std::make_pair('a', 60));

    // Once it has run, a new request is a new run.
    scheduler.scheduleOnce(nullptr, "LevelCompleted", 1'000'000, [&](float) { fired.push_back({'c', frame}); });
    frames(60);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[1], std::make_pair('c', 190));
}

TEST_F(SchedulerTest, RescheduleOfARepeatOnlyChangesItsInterval) {
    int a = 0, b = 0;
    scheduler.schedule(nullptr, "Timer", 1'000'000, [&](float) { ++a; });
    frames(30);
    scheduler.schedule(nullptr, "Timer", 500'000, [&](float) { ++b; });
    EXPECT_EQ(scheduler.count(), 1u);
    frames(1);  // 31 frames elapsed >= 0.5 s: due now
    EXPECT_EQ(a, 1);
    frames(30);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
}

TEST_F(SchedulerTest, UnschedulingInsideACallback) {
    // Self: a repeat that would fire three times in a long step fires once.
    int self = 0;
    scheduler.schedule(nullptr, "self", 1'000'000, [&](float) {
        ++self;
        scheduler.unschedule(nullptr, "self");
    });
    // Other: both due in the same update; the earlier one cancels the later one.
    int other = 0;
    scheduler.scheduleOnce(nullptr, "first", 1'000'000, [&](float) { scheduler.unschedule(nullptr, "second"); });
    scheduler.scheduleOnce(nullptr, "second", 1'000'000, [&](float) { ++other; });
    scheduler.update(3'000'000);
    scheduler.update(3'000'000);
    EXPECT_EQ(self, 1);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(scheduler.count(), 0u);
}

TEST_F(SchedulerTest, TimersAddedByACallbackStartCountingAtTheNextUpdate) {
    std::vector<std::pair<std::string, int>> fired;
    scheduler.scheduleOnce(nullptr, "a", 1'000'000, [&](float) {
        fired.push_back({"a", frame});
        scheduler.scheduleOnce(nullptr, "zero", 0, [&](float) { fired.push_back({"zero", frame}); });
        scheduler.scheduleOnce(nullptr, "oneFrame", kFrameStep60Hz, [&](float) {
            fired.push_back({"oneFrame", frame});
        });
        // A one-shot may request its own key again: it is no longer pending.
        scheduler.scheduleOnce(nullptr, "a", 1'000'000, [&](float) { fired.push_back({"a again", frame}); });
    });
    frames(130);
    const std::vector<std::pair<std::string, int>> expected = {
        {"a", 60}, {"zero", 61}, {"oneFrame", 61}, {"a again", 120}};
    EXPECT_EQ(fired, expected);
}

// Through the director: timers belong to nodes and wait for their scene to run.
TEST(SchedulerOnNodes, TimersWaitForTheirSceneAndGoWithTheirNode) {
    EngineRun run;
    auto scene = engine::Scene::create();
    engine::Node* kept = scene->addChild(std::make_unique<engine::Node>());
    engine::Node* doomed = scene->addChild(std::make_unique<engine::Node>());
    int keptFires = 0, doomedFires = 0;
    kept->schedule("tick", 1.0, [&](float) { ++keptFires; });
    doomed->schedule("tick", 1.0, [&](float) { ++doomedFires; });

    run.frames(120);  // the scene is not running yet: nothing counts
    EXPECT_EQ(keptFires, 0);

    engine::Scene* shown = scene.get();
    run.director().runWithScene(std::move(scene));
    run.frames(59);
    EXPECT_EQ(keptFires, 0);
    run.frames(1);
    EXPECT_EQ(keptFires, 1);
    EXPECT_EQ(doomedFires, 1);

    // A scene replaced without a fade is destroyed with its nodes; their timers never
    // run again and nothing dangles.
    run.director().replaceScene(engine::Scene::create());
    run.frames(1);
    EXPECT_NE(run.director().runningScene(), shown);
    run.frames(120);
    EXPECT_EQ(keptFires, 1);
    EXPECT_EQ(doomedFires, 1);
    EXPECT_EQ(run.director().scheduler().count(), 0u);
}

TEST(SchedulerOnNodes, PausedDirectorFreezesTimersWhichThenFinishTheirTime) {
    EngineRun run;
    auto scene = engine::Scene::create();
    int fires = 0;
    scene->scheduleOnce("GameOver", 1.0, [&](float) { ++fires; });
    run.director().runWithScene(std::move(scene));
    run.frames(30);
    run.director().pause();
    run.frames(600);
    EXPECT_EQ(fires, 0);
    run.director().resume();
    run.frames(29);
    EXPECT_EQ(fires, 0);
    run.frames(1);
    EXPECT_EQ(fires, 1);
}

}  // namespace

// A timer counts from the frame after the one in which it was scheduled, wherever it
// was scheduled from; for a timer set up while its scene was built, that is the frame
// the scene starts running in. 1 s is 60 frames, 15 s is 900, never one less.
TEST(SchedulerOnNodes, ATimerCountsFromTheFrameAfterTheOneThatScheduledIt) {
    using Arm = std::function<void(engine::Node*)>;  // schedules the timer on a node
    struct Case {
        const char* from;
        // Makes `arm` run; returns the frame the timer counts from the frame after.
        std::function<std::uint64_t(EngineRun&, const Arm&)> start;
    };
    // A running scene with one full-screen node; its touch and key handlers run `onInput`.
    auto runScene = [](EngineRun& run, std::function<void(engine::Node*)> onInput) {
        auto scene = engine::Scene::create();
        engine::Node* pad = scene->addChild(std::make_unique<engine::Node>());
        pad->setContentSize(scene->contentSize());
        auto touch = std::make_unique<engine::TouchListener>();
        touch->onBegan = [pad, onInput](const engine::Touch&) {
            onInput(pad);
            return true;
        };
        pad->addTouchListener(std::move(touch));
        auto key = std::make_unique<engine::KeyListener>();
        key->onReleased = [pad, onInput](int) { onInput(pad); };
        pad->addKeyListener(std::move(key));
        run.director().runWithScene(std::move(scene));
        return pad;
    };
    // A new scene whose node gets the timer while the scene is built.
    auto builtScene = [](const Arm& arm) {
        auto scene = engine::Scene::create();
        arm(scene->addChild(std::make_unique<engine::Node>()));
        return scene;
    };
    const Case cases[] = {
        {"a touch handler",
         [&](EngineRun& run, const Arm& arm) {
             runScene(run, arm);
             run.frames(10);
             run.down(500, 300);
             run.frames(1);
             return run.director().frameCount();
         }},
        {"a key handler",
         [&](EngineRun& run, const Arm& arm) {
             runScene(run, arm);
             run.frames(10);
             run.key(6);
             run.frames(1);
             return run.director().frameCount();
         }},
        {"a timer callback",
         [&](EngineRun& run, const Arm& arm) {
             engine::Node* pad = runScene(run, [](engine::Node*) {});
             std::uint64_t firedIn = 0;
             pad->scheduleOnce("first", 0.5, [&, pad](float) {
                 firedIn = run.director().frameCount();
                 arm(pad);
             });
             run.frames(30);
             return firedIn;
         }},
        {"the first scene's set-up, before any frame",
         [&](EngineRun& run, const Arm& arm) {
             run.director().runWithScene(builtScene(arm));
             return run.director().frameCount();
         }},
        {"a scene's set-up, run between frames",
         [&](EngineRun& run, const Arm& arm) {
             runScene(run, [](engine::Node*) {});
             run.frames(10);
             run.director().runWithScene(builtScene(arm));
             return run.director().frameCount();
         }},
        {"a scene's set-up, replacing the running scene in a touch handler",
         [&](EngineRun& run, const Arm& arm) {
             runScene(run, [&](engine::Node*) { run.director().replaceScene(builtScene(arm)); });
             run.frames(10);
             run.down(500, 300);
             run.frames(2);  // the new scene starts in the frame after the handler's
             return run.director().frameCount();
         }},
        {"a scene's set-up, fading in from a touch handler",
         [&](EngineRun& run, const Arm& arm) {
             runScene(run, [&](engine::Node*) { run.director().replaceScene(builtScene(arm), 0.5); });
             run.frames(10);
             run.down(500, 300);
             run.frames(2);
             return run.director().frameCount();
         }},
    };
    for (double seconds : {1.0, 15.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.from) + ", " + std::to_string(seconds) + " s");
            EngineRun run;
            std::uint64_t firedIn = 0;
            const Arm arm = [&](engine::Node* target) {
                target->scheduleOnce("timer", seconds, [&](float) { firedIn = run.director().frameCount(); });
            };
            const std::uint64_t from = c.start(run, arm);
            const std::uint64_t due = from + static_cast<std::uint64_t>(seconds * 60);
            while (firedIn == 0 && run.director().frameCount() < due + 5) run.frames(1);
            EXPECT_EQ(firedIn, due);
        }
    }
}
