#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "engine/Action.h"
#include "engine/Layer.h"
#include "engine/Listeners.h"
#include "engine/ParticleEffect.h"
#include "engine/Scene.h"
#include "engine/Trace.h"
#include "support/EngineRun.h"
#include "support/TraceCapture.h"

using namespace engine;

namespace {

// A scene that reports its destruction and counts the touches and ticks its
// full-screen node receives.
struct Probe {
    int began = 0;
    int ticks = 0;
    bool destroyed = false;
};

class ProbeScene : public Scene {
public:
    explicit ProbeScene(Probe& probe) : probe_(probe) {
        Node* pad = addChild(std::make_unique<Node>());
        pad->setContentSize(contentSize());
        pad_ = pad;
        auto listener = std::make_unique<TouchListener>();
        listener->onBegan = [this](const Touch&) {
            ++probe_.began;
            if (onBegan) onBegan();
            return true;
        };
        pad->addTouchListener(std::move(listener));
        pad->schedule("tick", 0.1, [this](float) { ++probe_.ticks; });
    }
    ~ProbeScene() override { probe_.destroyed = true; }
    Node* pad() const { return pad_; }
    std::function<void()> onBegan;

private:
    Probe& probe_;
    Node* pad_;
};

std::unique_ptr<ProbeScene> probeScene(Probe& p) { return std::make_unique<ProbeScene>(p); }

// An effect that emits 60 particles a second for ever, each living `lifespanSeconds`,
// with its 4 x 4 picture "dot.png".
void writeEndlessEmitter(const TempFolder& dir, const std::string& plist, int maxParticles, int lifespanSeconds) {
    dir.writePng("dot.png", 4, 4);
    dir.write(plist,
              "<plist><dict><key>textureFileName</key><string>dot.png</string>"
              "<key>maxParticles</key><integer>" +
                  std::to_string(maxParticles) +
                  "</integer><key>duration</key><real>-1</real>"
                  "<key>emissionRate</key><real>60</real><key>particleLifespan</key><real>" +
                  std::to_string(lifespanSeconds) +
                  "</real><key>startParticleSize</key><real>4</real><key>startColorAlpha</key><real>1</real>"
                  "<key>finishColorAlpha</key><real>1</real></dict></plist>");
}

TEST(Director, ReplaceInsideAHandlerTakesEffectAtTheNextFrame) {
    EngineRun run;
    Director& d = run.director();
    Probe a, b;
    auto first = probeScene(a);
    ProbeScene* firstRaw = first.get();
    d.runWithScene(std::move(first));
    Scene* seenInHandler = nullptr;
    firstRaw->onBegan = [&] {
        d.replaceScene(probeScene(b));
        // The handler's own scene is still the running one and still usable.
        seenInHandler = d.runningScene();
        firstRaw->pad()->setPosition(1, 1);
    };
    run.down(10, 10);
    run.frames(1);
    EXPECT_EQ(seenInHandler, firstRaw);
    EXPECT_EQ(d.runningScene(), firstRaw);
    EXPECT_FALSE(a.destroyed);
    run.frames(1);
    EXPECT_NE(d.runningScene(), firstRaw);
    EXPECT_TRUE(a.destroyed);
    EXPECT_FALSE(b.destroyed);
}

TEST(Director, TheLastRequestOfAFrameWinsAndTheOtherSceneIsReleased) {
    EngineRun run;
    Director& d = run.director();
    Probe a, b, c;
    d.runWithScene(probeScene(a));
    auto second = probeScene(b);
    auto third = probeScene(c);
    Scene* thirdRaw = third.get();
    d.replaceScene(std::move(second), 0.5);
    d.replaceScene(std::move(third));
    EXPECT_TRUE(b.destroyed);
    run.frames(1);
    EXPECT_EQ(d.runningScene(), thirdRaw);
    EXPECT_FALSE(d.inTransition());  // the winner's own (lack of) fade applies
    EXPECT_TRUE(a.destroyed);
    EXPECT_EQ(b.ticks, 0);
}

TEST(Director, FadeRunsTheIncomingSceneAtOnceAndDropsInput) {
    EngineRun run;
    Director& d = run.director();
    Probe out, in;
    d.runWithScene(probeScene(out));
    run.frames(6);  // out ticks once per 0.1 s
    const int outTicks = out.ticks;
    EXPECT_EQ(outTicks, 1);

    auto incoming = probeScene(in);
    int incomingTimerFrame = -1;
    ProbeScene* incomingRaw = incoming.get();
    incoming->pad()->scheduleOnce("early", 0.25, [&](float) { incomingTimerFrame = static_cast<int>(d.frameCount()); });
    d.replaceScene(std::move(incoming), 0.5);
    const auto startFrame = d.frameCount();

    run.frames(1);  // the fade begins in this frame
    EXPECT_TRUE(d.inTransition());
    EXPECT_EQ(d.runningScene(), incomingRaw);
    EXPECT_FALSE(out.destroyed);

    run.tap(512, 384);  // during the fade: dropped (frames 2 and 3)
    run.frames(13);
    EXPECT_EQ(in.began, 0);
    EXPECT_EQ(out.began, 0);
    // The incoming scene starts running in the fade's first frame; its timers count
    // from the frame after.
    EXPECT_EQ(incomingTimerFrame, static_cast<int>(startFrame) + 1 + 15);
    EXPECT_EQ(out.ticks, outTicks);  // nothing of the outgoing scene runs

    run.frames(13);
    EXPECT_TRUE(d.inTransition());
    EXPECT_FALSE(out.destroyed);
    run.frames(1);  // frame 30 of the fade ends it
    EXPECT_FALSE(d.inTransition());
    EXPECT_TRUE(out.destroyed);
    EXPECT_EQ(out.ticks, outTicks);

    run.tap(512, 384);
    EXPECT_EQ(in.began, 1);
}

TEST(Director, FadeDrawsOutgoingThenIncomingUnderBlack) {
    EngineRun run;
    Director& d = run.director();
    Probe a, b;
    d.runWithScene(probeScene(a));
    d.replaceScene(probeScene(b), 1.0);
    std::vector<double> progress;
    for (int i = 0; i < 60; ++i) {
        run.frames(1);
        progress.push_back(d.transitionProgress());
    }
    EXPECT_FALSE(d.inTransition());
    for (std::size_t i = 1; i + 1 < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]);
    // The overlay is drawn in every fade frame (one quad), except at full clearance.
    EXPECT_GE(run.backend().trianglesDrawn(), 2u * 58);
}

TEST(Director, PauseFreezesTimersActionsAndParticlesButNotDrawingOrInput) {
    TempFolder dir;
    writeEndlessEmitter(dir, "burst.plist", 100, 10);
    EngineRun run({1024, 768}, dir.str());
    Director& d = run.director();
    Probe p;
    auto scene = probeScene(p);
    Node* pad = scene->pad();
    auto* sprite = pad->addChild(std::make_unique<Node>());
    auto* effect = pad->addChild(ParticleEffect::create("burst.plist"));
    ASSERT_TRUE(effect->valid());
    d.runWithScene(std::move(scene));

    int fired = -1;
    pad->scheduleOnce("once", 1.0, [&](float) { fired = static_cast<int>(d.frameCount()); });
    sprite->runAction(moveTo(1.0, {100, 0}));
    run.frames(30);
    const float xAtPause = sprite->position().x;
    const std::size_t particlesAtPause = effect->liveParticles();
    const int ticksAtPause = p.ticks;
    EXPECT_GT(particlesAtPause, 0u);

    d.pause();
    const auto presented = run.backend().framesPresented();
    run.frames(120);
    EXPECT_EQ(fired, -1);
    EXPECT_EQ(sprite->position().x, xAtPause);
    EXPECT_EQ(effect->liveParticles(), particlesAtPause);
    EXPECT_EQ(p.ticks, ticksAtPause);
    EXPECT_EQ(run.backend().framesPresented(), presented + 120);
    run.tap(500, 300);
    EXPECT_EQ(p.began, 1);

    d.resume();
    const auto resumedAt = d.frameCount();
    run.frames(29);
    EXPECT_EQ(fired, -1);
    EXPECT_LT(sprite->position().x, 100);
    run.frames(1);
    EXPECT_EQ(fired, static_cast<int>(resumedAt) + 30);
    EXPECT_FLOAT_EQ(sprite->position().x, 100);
    EXPECT_GT(effect->liveParticles(), particlesAtPause);
}

TEST(Director, StoppedAnimationRunsNothingButTimeGoesOn) {
    EngineRun run;
    Director& d = run.director();
    Probe p;
    d.runWithScene(probeScene(p));
    d.stopAnimation();
    const auto presented = run.backend().framesPresented();
    run.frames(60);
    EXPECT_EQ(p.ticks, 0);
    EXPECT_EQ(run.backend().framesPresented(), presented);
    EXPECT_EQ(d.time(), 60 * kFrameStep60Hz);
    d.startAnimation();
    run.frames(6);
    EXPECT_EQ(p.ticks, 1);
}

TEST(Director, DestroyingTheDirectorReleasesItsScenes) {
    Probe running, pending;
    {
        EngineRun run;
        run.director().runWithScene(probeScene(running));
        run.director().replaceScene(probeScene(pending), 0.5);
    }
    EXPECT_TRUE(running.destroyed);
    EXPECT_TRUE(pending.destroyed);
}

// Window pixels (y down) to design coordinates (y up) through the fixed-height view.
TEST(Director, TouchConversionFromWindowToDesign) {
    struct Case {
        Size frame;
        Vec2 window;
        Vec2 world;
    };
    const Case cases[] = {
        {{1024, 768}, {0, 0}, {0, 768}},       {{1024, 768}, {512, 384}, {512, 384}},
        {{1024, 768}, {1024, 768}, {1024, 0}}, {{2048, 1536}, {200, 1536}, {100, 0}},
        {{1366, 768}, {1366, 0}, {1366, 768}}, {{1920, 1080}, {960, 540}, {683, 384}},
        {{768, 1024}, {384, 1024}, {288, 0}},
    };
    for (const Case& c : cases) {
        EngineRun run(c.frame);
        run.director().runWithScene(Scene::create());
        const Vec2 w = run.director().windowToWorld(c.window);
        EXPECT_NEAR(w.x, c.world.x, 0.5f) << c.frame.width << "x" << c.frame.height;
        EXPECT_NEAR(w.y, c.world.y, 0.5f) << c.frame.width << "x" << c.frame.height;
        const Vec2 back = run.windowOf(w);
        EXPECT_NEAR(back.x, c.window.x, 1e-2f);
        EXPECT_NEAR(back.y, c.window.y, 1e-2f);
    }
}

// Keep at 19.5:9: the 1024 x 768 design at 0.9375 between bars of 300 px; a touch in
// a bar lands outside the design.
TEST(Director, KeepShapeMapsTouchesIntoTheDesignBetweenTheBars) {
    EngineRun run({1560, 720});
    Director& d = run.director();
    d.setPictureShape(PictureShape::Keep);
    d.runWithScene(Scene::create());
    EXPECT_EQ(d.visibleSize(), (Size{1024, 768}));
    const std::pair<Vec2, Vec2> cases[] = {
        {{300, 720}, {0, 0}}, {{780, 360}, {512, 384}}, {{1260, 0}, {1024, 768}}, {{150, 360}, {-160, 384}}};
    for (const auto& [window, world] : cases) {
        const Vec2 w = d.windowToWorld(window);
        EXPECT_NEAR(w.x, world.x, 1e-3) << window.x;
        EXPECT_NEAR(w.y, world.y, 1e-3) << window.x;
    }
}

TEST(Director, AResizedWindowShowsTheRunningSceneWithBordersAndNewScenesFillIt) {
    EngineRun run({1024, 768});
    Director& d = run.director();
    d.runWithScene(Scene::create());
    run.resize({2048, 768});
    // The 1024 x 768 scene sits in the middle, unstretched: borders of 512 each side.
    Vec2 w = d.windowToWorld({512, 384});
    EXPECT_NEAR(w.x, 0, 1e-3);
    EXPECT_NEAR(w.y, 384, 1e-3);
    w = d.windowToWorld({1536, 0});
    EXPECT_NEAR(w.x, 1024, 1e-3);
    EXPECT_NEAR(w.y, 768, 1e-3);

    EXPECT_EQ(d.visibleSize(), (Size{2048, 768}));
    d.replaceScene(Scene::create());
    run.frames(1);
    EXPECT_EQ(d.runningScene()->contentSize(), (Size{2048, 768}));
    w = d.windowToWorld({2048, 384});
    EXPECT_NEAR(w.x, 2048, 1e-3);
}

TEST(Director, TouchesReachTheSceneInDesignCoordinates) {
    EngineRun run({1920, 1080});
    Director& d = run.director();
    auto scene = Scene::create();
    std::vector<std::pair<TouchPhase, Vec2>> seen;
    auto listener = std::make_unique<TouchListener>();
    listener->onBegan = [&](const Touch& t) {
        seen.push_back({TouchPhase::Began, t.location});
        return true;
    };
    listener->onMoved = [&](const Touch& t) { seen.push_back({TouchPhase::Moved, t.location}); };
    listener->onEnded = [&](const Touch& t) { seen.push_back({TouchPhase::Ended, t.location}); };
    scene->addTouchListener(std::move(listener));
    d.runWithScene(std::move(scene));
    run.down(0, 1080);
    run.move(960, 540);
    run.frames(1);
    EXPECT_EQ(seen.size(), 2u);  // both in one frame, in order
    run.up(1920, 0);
    run.frames(1);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].first, TouchPhase::Ended);
    EXPECT_NEAR(seen[0].second.x, 0, 0.5f);
    EXPECT_NEAR(seen[0].second.y, 0, 0.5f);
    EXPECT_NEAR(seen[1].second.x, 683, 0.5f);
    EXPECT_NEAR(seen[2].second.x, 1366, 0.5f);
    EXPECT_NEAR(seen[2].second.y, 768, 0.5f);
}

}  // namespace

namespace {

class Named : public engine::Layer {
public:
    std::string className() const override { return "Named"; }
};

TEST(Director, TracesSceneStartsAndDeliveredTouches) {
    TempFolder dir;
    const std::string path = dir.file("trace.jsonl");
    Trace trace;
    ASSERT_TRUE(trace.open(path));
    {
        EngineRun run;
        Director& d = run.director();
        d.setTrace(&trace);
        auto first = Scene::create();
        first->addChild(createLayer<Named>());
        d.runWithScene(std::move(first));
        run.tap(512, 384);
        d.replaceScene(Scene::create(), 0.5);
        run.frames(1);
        run.tap(100, 100);  // dropped during the fade: not traced
    }
    trace.close();
    std::ifstream in(path);
    std::string line, text;
    while (std::getline(in, line))
        if (line.find("\"scene\"") != std::string::npos || line.find("\"touch\"") != std::string::npos)
            text += line + "\n";
    EXPECT_EQ(text,
              "{\"t\":0,\"event\":\"scene\",\"scene\":\"Named\"}\n"
              "{\"t\":0.016667,\"event\":\"touch\",\"phase\":\"began\",\"x\":512,\"y\":384}\n"
              "{\"t\":0.033334,\"event\":\"touch\",\"phase\":\"ended\",\"x\":512,\"y\":384}\n"
              "{\"t\":0.050001,\"event\":\"scene\",\"scene\":\"Scene\"}\n");
}

}  // namespace

// Particle seeds start afresh with each director, so two identical runs in one process
// (tests, benchmarks, a host restarting the game) draw the same particles.
TEST(Director, TwoRunsInOneProcessRepeatExactly) {
    struct Outcome {
        std::uint64_t vertices;
        std::vector<std::string> states;
    };
    auto runOnce = [] {
        TraceCapture trace;
        EngineRun run;
        trace.attach(run.director());
        auto scene = Scene::create();
        for (const char* file : {"Star.plist", "star_color_bg.plist", "right2.plist"})
            scene->addChild(ParticleEffect::create(file))->setPosition(300, 400);
        run.director().runWithScene(std::move(scene));
        for (int i = 0; i < 3; ++i) {
            run.frames(20);
            run.director().traceState();
        }
        return Outcome{run.backend().drawnVertexHash(), trace.lines("state")};
    };
    const Outcome first = runOnce();
    const Outcome second = runOnce();
    EXPECT_NE(first.vertices, HeadlessBackend().drawnVertexHash());  // particles were drawn
    EXPECT_EQ(first.vertices, second.vertices);
    EXPECT_EQ(first.states.size(), 3u);
    EXPECT_EQ(first.states, second.states);
}

// A button's pulse plays under the fade that the button started: the outgoing scene's
// actions and particles go on while it is drawn (the first half of the fade), while
// from the request on its timers and key listeners run no more. No engine action calls
// into game code, so nothing of the game runs for the outgoing scene.
TEST(Director, TheOutgoingSceneAnimatesWhileDrawnButRunsNoTimersOrInput) {
    TempFolder dir;
    writeEndlessEmitter(dir, "stream.plist", 1000, 100);
    EngineRun run({1024, 768}, dir.str());
    Director& d = run.director();
    Probe out, in;
    auto scene = probeScene(out);
    ProbeScene* outgoing = scene.get();
    Node* pad = scene->pad();
    Node* button = pad->addChild(std::make_unique<Node>());
    auto* effect = pad->addChild(ParticleEffect::create("stream.plist"));
    int keys = 0, lateFired = 0;
    auto key = std::make_unique<KeyListener>();
    key->onReleased = [&](int) { ++keys; };
    pad->addKeyListener(std::move(key));
    d.runWithScene(std::move(scene));
    run.frames(10);

    outgoing->onBegan = [&] {
        button->runAction(scaleTo(1.0, 2, 2));  // the pulse, started with the request
        pad->scheduleOnce("late", 1.0 / 60, [&](float) { ++lateFired; });
        d.replaceScene(probeScene(in), 1.0);
    };
    run.down(500, 300);
    run.frames(1);  // the request's frame: the pulse shows its start
    const int ticks = out.ticks;
    run.key(6);
    float scale = button->scaleX();
    std::size_t particles = effect->liveParticles();
    EXPECT_EQ(scale, 1.0f);
    for (int f = 1; f < 30; ++f) {  // the first half of the fade: the outgoing scene is drawn
        run.frames(1);
        ASSERT_TRUE(d.inTransition());
        EXPECT_GT(button->scaleX(), scale) << f;
        EXPECT_GT(effect->liveParticles(), particles) << f;
        scale = button->scaleX();
        particles = effect->liveParticles();
    }
    EXPECT_EQ(out.ticks, ticks);
    EXPECT_EQ(lateFired, 0);
    EXPECT_EQ(keys, 0);

    run.frames(1);  // the middle: the incoming scene is drawn and the outgoing one stops
    scale = button->scaleX();
    particles = effect->liveParticles();
    run.frames(20);
    EXPECT_FALSE(out.destroyed);
    EXPECT_EQ(button->scaleX(), scale);
    EXPECT_EQ(effect->liveParticles(), particles);
    run.frames(10);
    EXPECT_TRUE(out.destroyed);
    EXPECT_EQ(out.ticks, ticks);
    EXPECT_EQ(lateFired, 0);
}

// Directors side by side: a node belongs to the director in effect when it is built,
// and its timers run in that director's frames only; a node built with none takes the
// director of the scene it joins; one that outlives its director goes quietly.
TEST(Director, NodesBelongToTheDirectorInEffectWhenBuilt) {
    EngineRun a;
    EngineRun b;
    EXPECT_EQ(Director::current(), &a.director()) << "the first made stays in effect";
    int ticksA = 0, ticksB = 0;
    auto sceneA = Scene::create();
    sceneA->schedule("tick", 0, [&](float) { ++ticksA; });
    std::unique_ptr<Scene> sceneB;
    {
        const Director::Use use(b.director());
        sceneB = Scene::create();
        sceneB->schedule("tick", 0, [&](float) { ++ticksB; });
    }
    EXPECT_EQ(Director::current(), &a.director()) << "restored after the scope";
    EXPECT_EQ(sceneA->director(), &a.director());
    EXPECT_EQ(sceneB->director(), &b.director());
    a.director().runWithScene(std::move(sceneA));
    b.director().runWithScene(std::move(sceneB));
    a.frames(3);
    b.frames(1);
    // A zero-interval timer ticks once a frame of its own director's.
    EXPECT_EQ(ticksA, 3);
    EXPECT_EQ(ticksB, 1);

    std::unique_ptr<Node> orphan;
    {
        EngineRun gone;
        const Director::Use use(gone.director());
        orphan = std::make_unique<Node>();
        orphan->schedule("never", 1, [](float) {});
    }
    orphan.reset();  // its director went first: nothing to remove it from

    Director* const none = nullptr;
    auto bare = [&] {
        // Built with no director in effect (a thread of its own has none).
        std::unique_ptr<Node> node;
        std::thread([&] { node = std::make_unique<Node>(); }).join();
        return node;
    }();
    EXPECT_EQ(bare->director(), none);
    auto scene = Scene::create();
    Node* joined = scene->addChild(std::move(bare));
    EXPECT_EQ(joined->director(), &a.director());
}
