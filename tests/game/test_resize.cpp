// A window resized while a scene runs: the scene keeps the space it was built in (the
// director fits it to the new frame with borders), so its hit tests and placements
// stay where its pictures are; scenes built after the resize fill the new frame.
#include <gtest/gtest.h>

#include <string>

#include "LevelPlay.h"
#include "MenuScene.h"
#include "platform/play/Autoplay.h"
#include "platform/play/WindowOfDesign.h"
#include "scenes/menu/HelloWorld.h"
#include "scenes/menu/Level_Screen.h"

namespace {

struct Resize {
    engine::Size built, resized;
    engine::Size builtVisible, resizedVisible;
};
// Narrowed (leaving full screen), from full screen, and widened.
const Resize kResizes[] = {
    {{1366, 768}, {1024, 768}, {1366, 768}, {1024, 768}},
    {{1920, 1080}, {1024, 768}, {1366, 768}, {1024, 768}},
    {{1024, 768}, {1366, 768}, {1024, 768}, {1366, 768}},
};

std::string named(const Resize& r) {
    auto text = [](engine::Size s) {
        return std::to_string(static_cast<int>(s.width)) + "x" + std::to_string(static_cast<int>(s.height));
    };
    return text(r.built) + " -> " + text(r.resized);
}

// The level and first-group object that lie furthest right in the design space.
std::pair<int, int> rightmostFirstGroupObject() {
    std::pair<int, int> best{1, 0};
    float bestX = -1;
    for (int level = 1; level <= kLevelCount; ++level)
        for (int k = 0; k < 5; ++k)
            if (levelContent(level).objects[k].designX > bestX) {
                bestX = levelContent(level).objects[k].designX;
                best = {level, k};
            }
    return best;
}

// A point of the picture near its right edge that no object covers.
engine::Vec2 blankPointOnTheRight(LevelLayer& l) {
    const engine::Size built = l.builtVisibleSize();
    for (float y = 400; y < 700; y += 7)
        for (float x = built.width - 20; x > built.width / 2; x -= 11) {
            bool covered = false;
            for (const engine::Sprite* o : l.objectSprites) covered = covered || o->boundingBox().contains({x, y});
            if (!covered) return {x, y};
        }
    ADD_FAILURE() << "no blank point";
    return {};
}

TEST(Resize, ALevelKeepsTakingTapsAndPlacingPopupsInTheSpaceItWasBuiltIn) {
    const auto [level, k] = rightmostFirstGroupObject();
    for (const Resize& r : kResizes) {
        SCOPED_TRACE(named(r));
        LevelPlay play(level, r.built);
        LevelLayer& l = play.layer();
        ASSERT_EQ(l.builtVisibleSize(), r.builtVisible);
        play.run.wait(0.5);
        play.run.resize(r.resized);
        play.run.frames(1);
        ASSERT_EQ(play.run.director().visibleSize(), r.resizedVisible);
        EXPECT_EQ(l.builtVisibleSize(), r.builtVisible);

        // The object furthest right is found, and a tap beside it is a miss.
        if (r.builtVisible.width > r.resizedVisible.width) {
            EXPECT_GT(HeadlessRun::centre(l.objectSprites[k]).x, r.resizedVisible.width);
        }
        play.find(k);
        EXPECT_EQ(l.objectState[k], 101);
        EXPECT_EQ(l.score, 10);
        EXPECT_EQ(play.countAudio("playEffect Correct_tap.mp3"), 1);
        play.tapAt(blankPointOnTheRight(l));
        EXPECT_EQ(l.score, 5);
        EXPECT_EQ(play.countAudio("playEffect Wrong_tap.wav"), 1);

        // A popup opened after the resize is centred on the scene's own picture.
        play.tapNode(l.pauseButton);
        ASSERT_NE(l.popupFirstItem, nullptr);
        EXPECT_EQ(l.popupBackground->position(), (engine::Vec2{r.builtVisible.width / 2, 384}));
        EXPECT_EQ(l.pauseTitle->position(), l.popupBackground->position());
        EXPECT_EQ(l.popupFirstItem->position(), (engine::Vec2{r.builtVisible.width / 1024 * 512, 250}));
        play.tapButton(l.popupFirstItem);
        EXPECT_FALSE(play.run.director().isPaused());

        // The next scene is built for the new frame.
        play.tapNode(l.homeButton);
        play.run.wait(0.6);
        ASSERT_EQ(play.sceneName(), "HelloWorld");
        EXPECT_EQ(play.run.director().runningScene()->layerAs<HelloWorld>()->visibleSize, r.resizedVisible);
    }
}

using ResizeTitle = MenuScene<HelloWorld>;

TEST_F(ResizeTitle, ThePlayButtonIsHitWhereItIsAfterAResize) {
    for (const Resize& r : kResizes) {
        SCOPED_TRACE(named(r));
        start(r.built);
        run->wait(1.5);
        run->resize(r.resized);
        run->frames(1);
        tapNode(screen().playButton);
        EXPECT_EQ(effects("Button Tap.wav"), 1);
        run->wait(0.6);
        EXPECT_EQ(sceneName(), "Level_Screen");
    }
}

using ResizeLevelSelect = MenuScene<Level_Screen>;

TEST_F(ResizeLevelSelect, ButtonsOnTheRightStillTakeTapsAfterAResize) {
    for (const Resize& r : kResizes) {
        SCOPED_TRACE(named(r));
        start(r.built);
        run->resize(r.resized);
        run->frames(1);
        tapNode(screen().pageNextButton);
        EXPECT_EQ(screen().currentPage, 2);
        tapNode(screen().levelButtons[7]);  // slot 3, the rightmost: level 8
        run->wait(0.6);
        EXPECT_EQ(sceneName(), "LevelScreen_8");
    }
}

// The demo and the monkey aim at design points of the running scene: after a resize
// they still land on the scene's own pictures, not where a scene built now would be.
TEST(Resize, PlayersAimAtTheSpaceTheRunningSceneWasBuiltIn) {
    for (const Resize& r : kResizes) {
        SCOPED_TRACE(named(r));
        LevelPlay play(1, r.built);
        play.run.wait(0.5);
        play.run.resize(r.resized);
        play.run.frames(1);
        for (int k = 0; k < 5; ++k) {
            const HiddenObject& o = levelContent(1).objects[static_cast<std::size_t>(k)];
            const engine::Vec2 at = windowOfDesign(play.run.director(), {o.designX, o.designY});
            play.run.tap(at.x, at.y);
            EXPECT_EQ(play.layer().objectState[k], 101) << "object " << k;
        }
    }
}

TEST(Resize, TheDemoCompletesALevelResizedWhileItPlays) {
    for (const Resize& r : kResizes) {
        SCOPED_TRACE(named(r));
        MUSIC = 0;
        HeadlessRun run(r.built);
        Autoplay::Options options;
        options.levels = 1;
        options.input = [&](const engine::InputEvent& e) { run.input(e); };
        Autoplay demo(options);
        int levelFrames = 0;
        while (demo.beforeFrame(run.director())) {
            run.frames(1);
            if (run.director().runningScene()->className() == "LevelScreen_1" && ++levelFrames == 150)
                run.resize(r.resized);
        }
        EXPECT_GE(levelFrames, 150);
        EXPECT_EQ(demo.failure(), "");
        EXPECT_EQ(demo.levelsCompleted(), 1);
        MUSIC = 1;
    }
}

}  // namespace
