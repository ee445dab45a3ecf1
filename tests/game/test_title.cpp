// The title scene on the headless backend: its entry animation, the play button's
// taps, and the back key to the host.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "MenuScene.h"
#include "engine/Easing.h"
#include "engine/Listeners.h"
#include "engine/Sprite.h"
#include "scenes/menu/HelloWorld.h"

namespace {

using TitleScene = MenuScene<HelloWorld>;

void expectAt(const engine::Node* node, engine::Vec2 at) {
    EXPECT_NEAR(node->position().x, at.x, 0.01f);
    EXPECT_NEAR(node->position().y, at.y, 0.01f);
}

TEST_F(TitleScene, TitleFallsInAndPlayButtonRisesAfterHalfASecondAtEveryFrameSize) {
    for (engine::Size frame : {engine::Size{1024, 768}, engine::Size{1920, 1080}}) {
        SCOPED_TRACE(frame.width);
        start(frame);
        HelloWorld& layer = screen();
        const float screenTop = run->director().visibleSize().height;

        EXPECT_GT(layer.titleSprite->boundingBox().y, screenTop) << "title starts above the screen";
        expectAt(layer.titleSprite, design(303, 1249));
        expectAt(layer.playButton, design(170, -200));
        EXPECT_EQ(layer.characterSprite->zOrder(), 1);
        EXPECT_EQ(layer.playButton->zOrder(), 2);

        // load_btn_2 fires in frame 30 (0.5 s): the rise shows its start there, below
        // the screen, and its second counts from frame 31.
        run->frames(30);
        const engine::Rect play = layer.playButton->boundingBox();
        EXPECT_LT(play.y + play.height, 0) << "play button still below the screen at 0.5 s";
        expectAt(layer.playButton, design(170, -200));
        EXPECT_EQ(layer.playButton->runningActionCount(), 1u);

        run->frames(59);  // frame 89: a step short of the end of the rise
        EXPECT_GT(std::abs(layer.playButton->position().y - design(170, 227).y), 0.01f);
        EXPECT_EQ(layer.playButton->runningActionCount(), 1u);
        run->frames(1);  // frame 90, 1.5 s: both at rest
        expectAt(layer.titleSprite, design(303, 481));
        expectAt(layer.playButton, design(170, 227));
        EXPECT_EQ(layer.playButton->runningActionCount(), 0u);
        run->wait(2.0);
        expectAt(layer.titleSprite, design(303, 481));
        expectAt(layer.playButton, design(170, 227));
    }
}

// The pulse (0.9 and back, 2 s each way) and the wobble (2 and -2 degrees, 0.5 s
// each) start with the scene and repeat for as long as it lives.
TEST_F(TitleScene, TitlePulsesOverFourSecondsAndWobblesOverOne) {
    start();
    const engine::Sprite* t = screen().titleSprite;
    struct Point {
        int frames;  // since the scene started
        float scale;
        float rotation;
    };
    const Point points[] = {{15, 0.9875f, 1.0f}, {30, 0.975f, 2.0f}, {45, 0.9625f, 0.0f}, {60, 0.95f, -2.0f},
                            {90, 0.925f, 2.0f},  {120, 0.9f, -2.0f}, {180, 0.95f, -2.0f}, {240, 1.0f, -2.0f},
                            {270, 0.975f, 2.0f}, {360, 0.9f, -2.0f}, {480, 1.0f, -2.0f}};
    int at = 0;
    for (const Point& p : points) {
        SCOPED_TRACE(p.frames);
        run->frames(p.frames - at);
        at = p.frames;
        EXPECT_NEAR(t->scaleX(), p.scale, 2e-3f);
        EXPECT_NEAR(t->scaleY(), p.scale, 2e-3f);
        EXPECT_NEAR(t->rotation(), p.rotation, 0.01f);
    }
}

// Where the button is at the moment of the tap decides: on it mid-flight, a hit;
// at its resting place before it has arrived, a miss.
TEST_F(TitleScene, PlayButtonIsHitWhereItIsWhileMovingIn) {
    start();
    HelloWorld& layer = screen();
    run->frames(15);  // still below the screen
    run->tapWorld(design(170, 227));
    run->tapWorld(design(170, 1));  // the bottom row of the screen, right above it
    EXPECT_EQ(effects(), 0);
    EXPECT_EQ(layer.playButton->runningActionCount(), 0u);

    run->frames(45);  // 1.0 s: half-way up
    const engine::Vec2 now = layer.playButton->position();
    ASSERT_GT(now.y, design(0, -200).y + 100);
    ASSERT_LT(now.y, design(0, 227).y - 50);
    tapNode(layer.playButton);
    EXPECT_EQ(effects(), 1);
    run->wait(0.6);
    EXPECT_EQ(sceneName(), "Level_Screen");
}

TEST_F(TitleScene, PlayButtonIsHitWhereItsOvershootPutsIt) {
    start();
    HelloWorld& layer = screen();
    // load_btn_2 starts the 1 s back-in-out rise in frame 30; after frame 75 it has run
    // 45 steps (t = 0.75), near the top of the curve's overshoot: the button stands
    // about 43 units higher than where it comes to rest.
    run->frames(75);
    const float t = 45 * 16667 / 1e6f;
    const float y = -200 + (227 + 200) * engine::easeBackInOut(t);
    ASSERT_GT(y, 265);
    EXPECT_NEAR(layer.playButton->position().y, y, 0.01);
    // Just inside its top edge now, which is above the top edge it has at rest.
    const float top = y + layer.playButton->boundingBox().height / 2;
    run->tapWorld({layer.playButton->position().x, top - 2});
    EXPECT_EQ(effects(), 1);
}

TEST_F(TitleScene, MissedTapIsClaimedSilentAndLogsItsEnd) {
    start();
    HelloWorld& layer = screen();
    run->wait(1.5);
    run->down(900, 100);
    run->frames(1);
    EXPECT_EQ(layer.touchLocation, (engine::Vec2{900, 668}));
    run->move(880, 120);
    run->frames(1);
    EXPECT_EQ(layer.touchLocation, (engine::Vec2{880, 648}));
    run->up(860, 140);
    run->frames(1);
    EXPECT_EQ(layer.touchLocation, (engine::Vec2{860, 628}));

    EXPECT_EQ(trace.count({"\"event\":\"log\"", "x==>"}), 1);
    EXPECT_EQ(trace.count({"\"event\":\"log\"", "\"text\":\"x==>860.000000,y==>628.000000\""}), 1);
    EXPECT_EQ(effects(), 0);
    EXPECT_EQ(layer.playButton->runningActionCount(), 0u);
    run->wait(1.0);
    EXPECT_EQ(sceneName(), "HelloWorld");
}

TEST_F(TitleScene, PlayButtonPulsesAndFadesToLevelSelectWithSoundOnlyWhenMusicIsOn) {
    for (int music : {1, 0}) {
        SCOPED_TRACE(music);
        MUSIC = music;
        start();
        HelloWorld& layer = screen();
        run->wait(1.5);
        tapNode(layer.playButton);
        EXPECT_EQ(effects(), music);
        if (music) {
            EXPECT_EQ(run->backend().audioLog().back().file, "Button Tap.wav");
        }
        // One step into the 0.2 s grow to 1.1 (the tap's frame showed its start).
        EXPECT_GT(layer.playButton->scaleX(), 1.0f);
        EXPECT_TRUE(run->director().inTransition());
        // The pulse plays under the fade's first half: at 0.2 s it has grown to 1.1.
        run->frames(11);
        EXPECT_NEAR(layer.playButton->scaleX(), 1.1f * layer.designScaleX, 1e-3);
        run->frames(19);
        EXPECT_FALSE(run->director().inTransition());
        EXPECT_EQ(sceneName(), "Level_Screen");
    }
}

TEST_F(TitleScene, EachBackKeyReleaseCallsTheHostOnceAndOtherKeysNothing) {
    start();
    const std::initializer_list<std::string> backCall{"\"event\":\"host\"", "\"method\":\"BackButtonClicked\""};
    for (int code : {0, 1, 5, 7, 27}) run->key(code);
    run->frames(1);
    EXPECT_EQ(trace.count({"\"event\":\"host\""}), 0);

    for (int i = 1; i <= 3; ++i) {
        run->key(engine::kKeyBack);
        run->frames(1);
        EXPECT_EQ(trace.count(backCall), i);
    }
    // No VM on the desktop: the lookup fails and the scene carries on.
    EXPECT_EQ(trace.count({"\"event\":\"host\"", "\"found\":false"}), 3);
    EXPECT_EQ(sceneName(), "HelloWorld");
}

}  // namespace
