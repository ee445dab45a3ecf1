#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "EasingReference.h"
#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Easing.h"
#include "engine/Listeners.h"
#include "engine/Scene.h"
#include "support/EngineRun.h"

namespace {

using engine::Node;

// A running scene with one node at a known start: position (10, -200), scale 1,
// rotation 0, opacity 255.
struct ActionTest : ::testing::Test {
    EngineRun run;
    Node* node = nullptr;
    void SetUp() override {
        auto scene = engine::Scene::create();
        node = scene->addChild(std::make_unique<Node>());
        node->setPosition(10, -200);
        run.director().runWithScene(std::move(scene));
    }
};

// A scene whose node starts the probe's actions where a case says: at set-up, on a
// touch, on a key, from a timer.
class StartScene : public engine::Scene {
public:
    using Start = std::function<void(Node*)>;
    explicit StartScene(const Start& atSetUp = {}) {
        node = addChild(std::make_unique<Node>());
        node->setContentSize(contentSize());
        auto touches = std::make_unique<engine::TouchListener>();
        touches->onBegan = [this](const engine::Touch&) {
            if (onTouch) onTouch(node);
            return true;
        };
        node->addTouchListener(std::move(touches));
        auto keys = std::make_unique<engine::KeyListener>();
        keys->onReleased = [this](int) {
            if (onKey) onKey(node);
        };
        node->addKeyListener(std::move(keys));
        if (atSetUp) atSetUp(node);
    }
    Node* node;
    Start onTouch, onKey;
};

// The probe: a 1 s bounce-out move of x from 0 to 100 and a 1 s back-in-out scale from
// 1 to 2, both started at once.
void startProbe(Node* n) {
    n->runAction(engine::bounceOut(engine::moveTo(1.0, {100, 0})));
    n->runAction(engine::backInOut(engine::scaleTo(1.0, 2, 2)));
}

TEST(ActionStart, EveryActionCountsFromTheFrameAfterTheOneThatStartsIt) {
    // Each case starts the probe and returns the node and the frame that started it,
    // once that frame has run.
    struct Started {
        Node* node;
        std::uint64_t frame;
    };
    struct Case {
        const char* name;
        std::function<Started(EngineRun&)> start;
    };
    auto running = [](EngineRun& run) -> StartScene& {
        return *static_cast<StartScene*>(run.director().runningScene());
    };
    const Case cases[] = {
        {"the first scene's set-up",
         [](EngineRun& run) {
             auto scene = std::make_unique<StartScene>(startProbe);
             Node* n = scene->node;
             run.director().runWithScene(std::move(scene));
             return Started{n, 0};  // the scene starts before the first frame
         }},
        {"the set-up of a scene that replaces another",
         [](EngineRun& run) {
             run.director().runWithScene(std::make_unique<StartScene>());
             run.frames(5);
             auto scene = std::make_unique<StartScene>(startProbe);
             Node* n = scene->node;
             run.director().replaceScene(std::move(scene));
             run.frames(1);  // the scene starts in the next frame
             return Started{n, 6};
         }},
        {"the set-up of a scene that fades in",
         [](EngineRun& run) {
             run.director().runWithScene(std::make_unique<StartScene>());
             run.frames(5);
             auto scene = std::make_unique<StartScene>(startProbe);
             Node* n = scene->node;
             run.director().replaceScene(std::move(scene), 0.5);
             run.frames(1);  // it runs from the start of its fade
             return Started{n, 6};
         }},
        {"a touch",
         [&](EngineRun& run) {
             run.director().runWithScene(std::make_unique<StartScene>());
             run.frames(3);
             std::uint64_t at = 0;
             running(run).onTouch = [&](Node* n) {
                 at = run.director().frameCount();
                 startProbe(n);
             };
             run.down(500, 300);
             run.frames(1);
             running(run).onTouch = nullptr;
             return Started{running(run).node, at};
         }},
        {"a key",
         [&](EngineRun& run) {
             run.director().runWithScene(std::make_unique<StartScene>());
             run.frames(7);
             std::uint64_t at = 0;
             running(run).onKey = [&](Node* n) {
                 at = run.director().frameCount();
                 startProbe(n);
             };
             run.key(engine::kKeyBack);
             run.frames(1);
             running(run).onKey = nullptr;
             return Started{running(run).node, at};
         }},
        {"a timer's callback",
         [&](EngineRun& run) {
             std::uint64_t at = 0;
             run.director().runWithScene(std::make_unique<StartScene>([&](Node* n) {
                 n->scheduleOnce("start", 0.5, [&run, &at, n](float) {
                     at = run.director().frameCount();
                     startProbe(n);
                 });
             }));
             run.frames(30);
             return Started{running(run).node, at};
         }},
        {"another action's end",
         [](EngineRun& run) {
             run.director().runWithScene(std::make_unique<StartScene>());
             run.frames(2);
             Node* n = static_cast<StartScene*>(run.director().runningScene())->node;
             // Half a second of standing still, then the probe: it starts in the frame
             // the first steps end in (30 frames on, with their 10 us left over).
             n->runAction(
                 engine::sequence(engine::moveTo(0.5, {0, 0}), engine::bounceOut(engine::moveTo(1.0, {100, 0}))));
             n->runAction(engine::sequence(engine::scaleTo(0.5, 1, 1), engine::backInOut(engine::scaleTo(1.0, 2, 2))));
             run.frames(30);
             return Started{n, 32};
         }},
        {"a host's call between frames",
         [](EngineRun& run) {
             run.director().runWithScene(std::make_unique<StartScene>());
             run.frames(4);
             Node* n = static_cast<StartScene*>(run.director().runningScene())->node;
             startProbe(n);
             return Started{n, 4};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRun run;
        const Started started = c.start(run);
        ASSERT_NE(started.node, nullptr);
        ASSERT_EQ(run.director().frameCount(), started.frame);
        const Node& n = *started.node;
        // k frames after the starting one; the start itself at k = 0. A case stops at
        // its first wrong frame.
        [&] {
            for (int k = 0; k <= 62; ++k) {
                SCOPED_TRACE(k);
                const double t = std::min(1.0, k * 16667 / 1e6);
                ASSERT_NEAR(n.position().x, 100 * easing_reference::bounceOut(t), 0.1);
                ASSERT_NEAR(n.scaleX(), 1 + easing_reference::backInOut(t), 1e-3);
                // Both run up to frame 59 and rest on their targets from frame 60 on.
                ASSERT_EQ(n.runningActionCount(), k < 60 ? 2u : 0u);
                if (k >= 60) {
                    ASSERT_EQ(n.position().x, 100.0f);
                    ASSERT_EQ(n.scaleX(), 2.0f);
                }
                run.frames(1);
            }
        }();
    }
}

TEST_F(ActionTest, FiniteActionsEndExactlyOnTheirTargetsOnTheirLastFrame) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<engine::Action>()> make;
        int lastFrame;  // first frame whose end time reaches the duration
        std::function<void(const Node&)> atTarget;
    };
    auto moved = [](const Node& n) { EXPECT_EQ(n.position(), (engine::Vec2{233, 52})); };
    const Case cases[] = {
        {"moveTo",
         [] {
             return engine::moveTo(1.0, {233, 52});
         },
         60, moved},
        {"bounceOut moveTo",
         [] {
             return engine::bounceOut(engine::moveTo(1.3, {233, 52}));
         },
         78, moved},
        {"backInOut moveTo",
         [] {
             return engine::backInOut(engine::moveTo(1.5, {233, 52}));
         },
         90, moved},
        {"scaleTo", [] { return engine::scaleTo(0.2, 1.1f * 0.7f, 1.1f); }, 12,
         [](const Node& n) {
             EXPECT_EQ(n.scaleX(), 1.1f * 0.7f);
             EXPECT_EQ(n.scaleY(), 1.1f);
         }},
        {"rotateTo", [] { return engine::rotateTo(0.5, -2); }, 30,
         [](const Node& n) { EXPECT_EQ(n.rotation(), -2.0f); }},
        {"fadeOut", [] { return engine::fadeOut(0.3); }, 18, [](const Node& n) { EXPECT_EQ(n.opacity(), 0); }},
        {"sequence move, fade 0",
         [] {
             return engine::sequence(engine::moveTo(0.5, {233, 52}), engine::fadeOut(0));
         },
         30,
         [](const Node& n) {
             EXPECT_EQ(n.position(), (engine::Vec2{233, 52}));
             EXPECT_EQ(n.opacity(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node->setPosition(10, -200);
        node->setScale(1);
        node->setRotation(0);
        node->setOpacity(255);
        node->runAction(c.make());
        run.frames(c.lastFrame - 1);
        EXPECT_EQ(node->runningActionCount(), 1u);
        run.frames(1);
        c.atTarget(*node);
        run.frames(1);  // finished actions are gone
        EXPECT_EQ(node->runningActionCount(), 0u);
    }
}

TEST_F(ActionTest, EasedActionsFollowTheirCurvesPastTheEndPoints) {
    // Sampled either side of the middle and where back-in-out leaves [0, 1]: before
    // the start early on, beyond the target late on (the title's and the play
    // button's moves overshoot there and come back).
    struct Case {
        const char* name;
        std::function<std::unique_ptr<engine::Action>()> make;
        double seconds;
        double (*curve)(double);
        float from, to;  // of the node's x (moves), scale x (scales) or rotation
        float (*read)(const Node&);
    };
    auto x = [](const Node& n) { return n.position().x; };
    auto sx = [](const Node& n) { return n.scaleX(); };
    auto angle = [](const Node& n) { return n.rotation(); };
    const Case cases[] = {
        {"backInOut moveTo",
         [] {
             return engine::backInOut(engine::moveTo(1.0, {100, 0}));
         },
         1.0, easing_reference::backInOut, 0, 100, x},
        {"title's backInOut moveTo",
         [] {
             return engine::backInOut(engine::moveTo(1.5, {303, 0}));
         },
         1.5, easing_reference::backInOut, 0, 303, x},
        {"backInOut scaleTo", [] { return engine::backInOut(engine::scaleTo(1.0, 2, 2)); }, 1.0,
         easing_reference::backInOut, 1, 2, sx},
        {"backInOut rotateTo", [] { return engine::backInOut(engine::rotateTo(1.0, 90)); }, 1.0,
         easing_reference::backInOut, 0, 90, angle},
        {"bounceOut moveTo",
         [] {
             return engine::bounceOut(engine::moveTo(1.0, {100, 0}));
         },
         1.0, easing_reference::bounceOut, 0, 100, x},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int total = static_cast<int>(std::lround(c.seconds * 60));
        bool below = false, beyond = false;
        for (double share : {0.1, 0.2, 0.45, 0.55, 0.8, 0.9, 0.95}) {
            node->setPosition(0, 0);
            node->setScale(1);
            node->setRotation(0);
            node->runAction(c.make());
            const int frames = static_cast<int>(share * total);
            run.frames(frames);
            const double t = frames * 16667 / (c.seconds * 1e6);
            const double expected = c.from + (c.to - c.from) * c.curve(t);
            EXPECT_NEAR(c.read(*node), expected, 2e-3 * std::abs(c.to - c.from)) << "at t = " << t;
            below |= c.read(*node) < std::min(c.from, c.to);
            beyond |= c.read(*node) > std::max(c.from, c.to);
            node->stopAllActions();
        }
        const bool overshoots = c.curve == easing_reference::backInOut;
        EXPECT_EQ(below, overshoots);
        EXPECT_EQ(beyond, overshoots);
    }
}

TEST_F(ActionTest, SequenceCarriesLeftoverTimeIntoTheNextStep) {
    // Ten 10 ms steps take 0.1 s, which six frames reach; a sequence that started
    // each step on a fresh frame would need ten.
    std::vector<std::unique_ptr<engine::Action>> steps;
    for (int i = 1; i <= 10; ++i) steps.push_back(engine::moveTo(0.01, {static_cast<float>(i), 0}));
    node->runAction(engine::sequence(std::move(steps)));
    run.frames(5);
    EXPECT_NE(node->position().x, 10.0f);
    run.frames(1);
    EXPECT_EQ(node->position(), (engine::Vec2{10, 0}));
    EXPECT_EQ(node->runningActionCount(), 0u);
}

TEST_F(ActionTest, ZeroLengthStepsFinishInTheSameStep) {
    node->runAction(engine::sequence(engine::fadeOut(0), engine::moveTo(0, {5, 5}), engine::scaleTo(0, 0, 0)));
    run.frames(1);
    EXPECT_EQ(node->opacity(), 0);
    EXPECT_EQ(node->position(), (engine::Vec2{5, 5}));
    EXPECT_EQ(node->scaleX(), 0.0f);
    EXPECT_EQ(node->runningActionCount(), 0u);

    // A repeat of nothing must not spin.
    node->runAction(engine::repeatForever(engine::fadeOut(0)));
    run.frames(2);
    EXPECT_EQ(node->runningActionCount(), 1u);
}

TEST_F(ActionTest, RepeatForeverHoldsItsPeriodOverManyCycles) {
    // The title's wobble: 2 degrees then -2, half a second each.
    node->runAction(engine::repeatForever(engine::sequence(engine::rotateTo(0.5, 2), engine::rotateTo(0.5, -2))));
    run.frames(30);
    // The first half ended on 2 with 10 us to spare, already spent on the way back.
    EXPECT_NEAR(node->rotation(), 2.0f - 4.0f * 10 / 500'000, 1e-5);
    // 36,000 frames end 12,000 us into a cycle (600.012 s), on the way from -2 to 2.
    // Dropping each half's 10-us leftover would land exactly on -2 instead.
    run.frames(36'000 - 30);
    EXPECT_NEAR(node->rotation(), -2.0f + 4.0f * 12'000 / 500'000, 1e-4);
    EXPECT_EQ(node->runningActionCount(), 1u);
}

TEST_F(ActionTest, ActionsWaitForARunningTargetAndGoWithTheirNode) {
    auto loose = std::make_unique<Node>();
    loose->runAction(engine::moveTo(0.1, {50, 50}));
    run.frames(60);
    EXPECT_EQ(loose->position(), (engine::Vec2{0, 0}));
    EXPECT_EQ(loose->runningActionCount(), 1u);

    const std::size_t before = run.director().actions().total();
    loose.reset();  // destroyed with its action pending
    EXPECT_EQ(run.director().actions().total(), before - 1);

    // Pausing the director freezes actions; they finish with the rest of their time.
    node->setPosition(0, 0);
    node->runAction(engine::moveTo(1.0, {60, 0}));
    run.frames(30);
    run.director().pause();
    run.frames(100);
    EXPECT_NEAR(node->position().x, 30.0f, 0.01f);
    run.director().resume();
    run.frames(30);
    EXPECT_EQ(node->position().x, 60.0f);

    node->runAction(engine::moveTo(1.0, {0, 0}));
    node->stopAllActions();
    run.frames(10);
    EXPECT_EQ(node->position().x, 60.0f);
}

}  // namespace
