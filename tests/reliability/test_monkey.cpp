// The monkey in process: random play over a few seeds with the invariants checked
// after every frame, and the checks themselves shown to catch each broken invariant.
// The long runs go through the program (tools/ci/reliability).
#include <gtest/gtest.h>

#include <functional>

#include "app/Globals.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "platform/play/Monkey.h"
#include "scenes/level/LevelScreens.h"
#include "support/HeadlessRun.h"

namespace {

struct Outcome {
    std::string failure;
    std::vector<std::string> scenes;  // each scene class as it started
    Monkey::Counts counts;
    long sceneChanges = 0;
};

Outcome play(std::uint32_t seed, long events) {
    // MUSIC is a global that outlives the HeadlessRun, so it is set before and after play.
    // Otherwise a run could start from whatever the one before it left, and a seed might not
    // replay the same way.
    MUSIC = 1;
    HeadlessRun run;
    // The monkey's events go straight into this run. The lambda holds a reference to it, so the
    // run has to be declared first and outlive the monkey.
    Monkey monkey(seed, events, [&](const engine::InputEvent& e) { run.input(e); });
    Outcome out;
    const engine::Scene* last = nullptr;
    while (monkey.beforeFrame(run.director())) {
        run.frames(1);
        // Scenes are compared by address, so a restarted level is noted again although its class
        // name is the same. Starting from null makes the first scene count too.
        if (run.director().runningScene() != last) {
            last = run.director().runningScene();
            out.scenes.push_back(last->className());
        }
        if (!monkey.check(run.director())) {
            out.failure = monkey.failure();
            break;
        }
    }
    // Read after the loop, so a run that broke off at a failed check still reports what it had
    // done by then.
    out.counts = monkey.counts();
    out.sceneChanges = monkey.sceneChanges();
    MUSIC = 1;
    return out;
}

TEST(Monkey, RandomPlayKeepsEveryInvariantOverSeveralSeeds) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        const Outcome out = play(seed, 4000);
        EXPECT_EQ(out.failure, "") << "seed " << seed;
        // Enough happened to mean something: several screens, every kind of event.
        EXPECT_GE(out.sceneChanges, 5) << "seed " << seed;
        const Monkey::Counts& c = out.counts;
        // Without these counts a monkey that sent nothing, or had lost one kind of event, would
        // pass the invariant checks unnoticed.
        for (long n :
             {c.targetedTaps, c.randomTaps, c.drags, c.cancels, c.backKeys, c.otherKeys, c.backgrounds, c.bursts})
            EXPECT_GT(n, 0) << "seed " << seed;
    }
}

// Completing a level takes ten finds, which random taps seldom manage, hence 60000 events against
// the 4000 of the runs above. The result hangs on seed 3: a change in how the monkey picks its
// events may call for another seed or a longer run.
TEST(Monkey, PlaysDeepEnoughToCompleteAndRestartLevels) {
    const Outcome out = play(3, 60000);
    EXPECT_EQ(out.failure, "");
    EXPECT_GT(out.counts.completions, 0);
    EXPECT_GT(out.counts.restarts, 0);
}

TEST(Monkey, ASeedReplaysExactly) {
    const Outcome a = play(11, 3000), b = play(11, 3000);
    EXPECT_EQ(a.scenes, b.scenes);
    EXPECT_EQ(a.counts.targetedTaps, b.counts.targetedTaps);
    EXPECT_EQ(a.counts.backgrounds, b.counts.backgrounds);
    // A different seed has to give different scenes; otherwise the equalities above would also
    // hold for a monkey that ignored its seed.
    EXPECT_NE(a.scenes, play(12, 3000).scenes);
}

// Each broken invariant is caught and named, with the seed and the event number.
TEST(Monkey, NamesTheSeedTheEventAndTheBrokenInvariant) {
    struct Case {
        const char* name;
        std::function<void(LevelLayer&)> breakIt;
        const char* failure;
        int checks = 1;  // checks in a row before it counts
    };
    // Each entry plants one bad value in a fresh level. In objectState 100 means still in place
    // and 101 found, so 102 is neither. The foundTotal range case also sets groupFound to 1000, so
    // that the total itself is reported and not its mismatch with groupFound, as in the case after
    // it.
    const Case cases[] = {
        {"groupFound", [](LevelLayer& l) { l.groupFound = 6; }, "groupFound is 6"},
        {"foundTotal range", [](LevelLayer& l) { l.groupFound = 1000, l.foundTotal = 6; }, "foundTotal is 6"},
        {"foundTotal early", [](LevelLayer& l) { l.foundTotal = 1; }, "foundTotal is 1 while groupFound is 0"},
        {"objectState value", [](LevelLayer& l) { l.objectState[4] = 102; }, "objectState[4] is 102"},
        {"found but in place", [](LevelLayer& l) { l.objectState[2] = 101; },
         "objectState[2] is 101 but the object is still in the picture"},
        {"moved but not found", [](LevelLayer& l) { l.objectSprites[7]->setPosition(10000, 10000); },
         "objectState[7] is 100 but the object is at (10000, 10000)"},
        {"score", [](LevelLayer& l) { l.score = 10; }, "score is 10 after 0 finds and 0 misses"},
        {"secondsLeft", [](LevelLayer& l) { l.secondsLeft = 61; }, "secondsLeft is 61"},
        {"popup takes no touches",
         [](LevelLayer& l) {
             // The menu alone is not enough: the layer must be taking touches while it is up, and
             // for two checks in a row.
             l.popupMenu = l.addChild(engine::Menu::create(), 50);
             l.resumeListeners();
         },
         "a popup is up but the level layer takes touches", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessRun run;
        run.director().runWithScene(createLevelScene(3));
        run.frames(1);
        Monkey monkey(42, 100, [&](const engine::InputEvent& e) { run.input(e); });
        // The untouched level has to pass first, so that a later failure can only come from
        // breakIt.
        ASSERT_TRUE(monkey.check(run.director())) << monkey.failure();
        auto* level = run.director().runningScene()->layerAs<LevelLayer>();
        ASSERT_NE(level, nullptr);
        monkey.beforeFrame(run.director());
        // Read after beforeFrame, which may send events, because the message must carry this
        // number. No frame runs between the damage and the check, so the game can't change the
        // planted value.
        const long event = monkey.eventsSent();
        c.breakIt(*level);
        bool ok = true;
        // Only the last result counts; with two checks the first may still pass.
        for (int i = 0; i < c.checks; ++i) ok = monkey.check(run.director());
        EXPECT_FALSE(ok);
        EXPECT_EQ(monkey.failure(), "monkey: seed 42, event " + std::to_string(event) + ": " + c.failure);
    }
}

// A popup button that leaves the level resumes its touches one frame before the next
// scene starts; in the background that frame waits. Neither lets a touch through.
TEST(Monkey, APopupOnItsWayOutIsNoFault) {
    HeadlessRun run;
    run.director().runWithScene(createLevelScene(2));
    run.frames(1);
    auto* level = run.director().runningScene()->layerAs<LevelLayer>();
    ASSERT_NE(level, nullptr);
    Monkey monkey(3, 10, [&](const engine::InputEvent& e) { run.input(e); });
    level->popupMenu = level->addChild(engine::Menu::create(), 50);
    EXPECT_TRUE(monkey.check(run.director()));
    // The check above was the first to see the popup with touches on. While the animation is
    // stopped further checks don't add to that count, but they don't clear it either: the first
    // check after startAnimation is the second that counts, and it fails.
    run.director().stopAnimation();
    EXPECT_TRUE(monkey.check(run.director()));
    EXPECT_TRUE(monkey.check(run.director())) << monkey.failure();
    run.director().startAnimation();
    EXPECT_FALSE(monkey.check(run.director()));
}

TEST(Monkey, CatchesAStrangeSceneAndASceneThatStartsPaused) {
    HeadlessRun run;
    Monkey monkey(9, 10, [&](const engine::InputEvent& e) { run.input(e); });
    run.director().runWithScene(engine::Scene::create());
    run.frames(1);
    EXPECT_FALSE(monkey.check(run.director()));
    EXPECT_EQ(monkey.failure(), "monkey: seed 9, event 0: the running scene is Scene");

    // A fresh monkey, since the first has already failed. It is only asked to check, so it needs
    // no way to send events, and its event number stays 0.
    Monkey again(9, 10, {});
    run.director().replaceScene(createLevelScene(1));
    // Pausing after the request but before the frame that carries it out makes the new scene start
    // under a paused engine.
    run.director().pause();
    run.frames(1);
    EXPECT_FALSE(again.check(run.director()));
    EXPECT_EQ(again.failure(), "monkey: seed 9, event 0: scene LevelScreen_1 started with the engine paused");
}

}  // namespace
