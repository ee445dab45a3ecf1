// The level select scene on the headless backend: its layout, the two pages, the
// level buttons, the return button and the host's advertisement request.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "MenuScene.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "scenes/menu/HelloWorld.h"
#include "scenes/menu/Level_Screen.h"

namespace {

// The pieces of text that pick an advertisement request out of the trace. Being at namespace
// scope, the list keeps its strings alive for the whole program.
const std::initializer_list<std::string> kAdRequest{"\"event\":\"host\"", "\"method\":\"showInterstitial\""};

// Design positions shared by both pages: slot 0 holds level 1 or level 6, slot 4 level 5 or level
// 10.
constexpr engine::Vec2 kSlots[5] = {{210, 513}, {541, 399}, {840, 494}, {239, 224}, {839, 203}};

// Where a group of five level buttons stands.
enum class Place { Slots, LeftOfScreen, RightOfScreen };

// Adds to the menu fixture a click count for this screen's button sound and a check on where a
// group of five level buttons stands.
class LevelSelectScene : public MenuScene<Level_Screen> {
protected:
    // Button clicks played so far.
    int effects() const { return MenuScene::effects("Button Tap.wav"); }
    // Levels first+1 .. first+5 stand at `place`.
    void expectLevels(int first, Place place) {
        for (int s = 0; s < 5; ++s) {
            SCOPED_TRACE("level " + std::to_string(first + s + 1));
            // Left of the screen each button stands at its slot's mirrored x, so 210 becomes -210;
            // on the right all five share x 1500, beyond the 1024 design width. The y stays the
            // slot's own in each case.
            const float x = place == Place::Slots ? kSlots[s].x : place == Place::LeftOfScreen ? -kSlots[s].x : 1500;
            const engine::Vec2 want = design(x, kSlots[s].y);
            const engine::Vec2 got = screen().levelButtons[first + s]->position();
            EXPECT_NEAR(got.x, want.x, 0.01f);
            EXPECT_NEAR(got.y, want.y, 0.01f);
        }
    }
};

TEST_F(LevelSelectScene, FreshSceneShowsLevelsOneToFiveWithBackDimmedAtEveryFrameSize) {
    for (engine::Size frame : {engine::Size{1024, 768}, engine::Size{1920, 1080}}) {
        SCOPED_TRACE(frame.width);
        // Builds a new scene for this frame size, so the screen reference has to be fetched after
        // it.
        start(frame);
        Level_Screen& s = screen();
        EXPECT_EQ(s.currentPage, 1);
        expectLevels(0, Place::Slots);
        // Levels 6 to 10 start on the left, although paging back later parks them on the right.
        expectLevels(5, Place::LeftOfScreen);
        EXPECT_EQ(s.pageBackButton->opacity(), 120);
        EXPECT_EQ(s.pageNextButton->opacity(), 255);
        EXPECT_EQ(s.returnButton->opacity(), 255);
        EXPECT_EQ(s.returnButton->position(), design(539, 112));
        EXPECT_EQ(s.pageBackButton->position(), design(445, 112));
        EXPECT_EQ(s.pageNextButton->position(), design(632, 112));
        EXPECT_EQ(s.pageNextButton->zOrder(), 5);
        EXPECT_EQ(s.levelButtons[0]->zOrder(), 3);
        EXPECT_EQ(s.levelButtons[4]->scaleX(), s.designScaleX);
    }
}

// Each tap of a page button clicks and pulses it, dimmed or not; the page changes
// only where the state table says.
TEST_F(LevelSelectScene, PageButtonsFollowTheStateTable) {
    start();
    Level_Screen& s = screen();
    // One tap and the state expected after it. The rows run on one scene, so each starts from the
    // state the row before it left.
    struct Step {
        const char* tap;  // "next" or "back"
        int page;
        int nextOpacity, backOpacity;
        Place first, second;  // levels 1-5, levels 6-10
    };
    const Step steps[] = {
        {"next", 2, 120, 255, Place::LeftOfScreen, Place::Slots},   // page 1 -> 2
        {"next", 2, 120, 255, Place::LeftOfScreen, Place::Slots},   // stays on 2
        {"back", 1, 255, 120, Place::Slots, Place::RightOfScreen},  // page 2 -> 1
        {"back", 1, 255, 120, Place::Slots, Place::RightOfScreen},  // stays on 1
        {"next", 2, 120, 255, Place::LeftOfScreen, Place::Slots},   // and back to 2
    };
    int clicks = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.tap) + " to page " + std::to_string(step.page));
        engine::Sprite* button = std::string(step.tap) == "next" ? s.pageNextButton : s.pageBackButton;
        tapNode(button);
        // The count rises on each row, including the second and fourth, where the button is dimmed
        // and the page stays put.
        EXPECT_EQ(effects(), ++clicks);
        EXPECT_LT(button->scaleX(), s.designScaleX) << "the pulse shrinks the button first";
        EXPECT_EQ(s.currentPage, step.page);
        EXPECT_EQ(s.pageNextButton->opacity(), step.nextOpacity);
        EXPECT_EQ(s.pageBackButton->opacity(), step.backOpacity);
        // No wait comes between the tap and this check, so the groups must already stand at their
        // new places: they jump there, they do not slide.
        expectLevels(0, step.first);
        expectLevels(5, step.second);
        // Lets the pulse end, so that the scale is back to normal here and the next row's shrink
        // check starts from full size.
        run->wait(0.5);
        EXPECT_EQ(button->scaleX(), s.designScaleX);
        EXPECT_EQ(sceneName(), "Level_Screen");
    }
    // Asks for a state record at the end of the table, when the last row has left the scene on
    // page 2.
    run->director().traceState();
    EXPECT_EQ(trace.count({"\"event\":\"state\"", "\"layer\":{\"currentPage\":2}"}), 1);
}

// Levels alternate between a 4:3 and a 16:9 frame, so the slots are hit where the
// wide screen puts them too.
TEST_F(LevelSelectScene, EveryLevelOpensItsOwnScene) {
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE(level);
        start(level % 2 ? engine::Size{1024, 768} : engine::Size{1920, 1080});
        Level_Screen& s = screen();  // lives on until the fade ends
        // Levels 6 to 10 are off the screen until the page is turned. That tap clicks too, hence
        // two effects for them and one for levels 1 to 5.
        if (level > 5) tapNode(s.pageNextButton);
        tapNode(s.levelButtons[level - 1]);
        EXPECT_EQ(effects(), level > 5 ? 2 : 1);
        EXPECT_LT(s.levelButtons[level - 1]->scaleX(), s.designScaleX);
        // The fade starts with the tap itself, while the button is still pulsing, and is over half
        // a second later.
        EXPECT_TRUE(run->director().inTransition());
        run->wait(0.5);
        EXPECT_FALSE(run->director().inTransition());
        EXPECT_EQ(sceneName(), "LevelScreen_" + std::to_string(level));
    }
}

TEST_F(LevelSelectScene, ReturnButtonFadesToANewTitleSceneThatEntersAgain) {
    start();
    tapNode(screen().returnButton);
    EXPECT_EQ(effects(), 1);
    ASSERT_EQ(sceneName(), "HelloWorld");  // the incoming scene, from the fade's start
    auto* title = run->director().runningScene()->layerAs<HelloWorld>();
    ASSERT_NE(title, nullptr);
    // The title is back above the 768-high screen and the play button back below it, so this is a
    // new scene about to play its entry, not one already at rest.
    EXPECT_GT(title->titleSprite->position().y, 1000);
    EXPECT_EQ(title->playButton->position().y, -200);
    run->wait(0.5);
    EXPECT_FALSE(run->director().inTransition());
    EXPECT_EQ(sceneName(), "HelloWorld");
}

TEST_F(LevelSelectScene, MusicOffSilencesTapsButPagesAndLevelsStillWork) {
    MUSIC = 0;
    start();
    Level_Screen& s = screen();
    tapNode(s.pageNextButton);
    EXPECT_EQ(s.currentPage, 2);
    // Index 6 is level 7, which can be reached only because the page turned with the sound off.
    tapNode(s.levelButtons[6]);
    run->wait(0.5);
    EXPECT_EQ(sceneName(), "LevelScreen_7");
    // Checked last so that it covers both the page tap and the level tap.
    EXPECT_EQ(effects(), 0);
}

TEST_F(LevelSelectScene, MissedTapIsClaimedChangesNothingAndLogsItsEnd) {
    start();
    Level_Screen& s = screen();
    run->tap(700, 20);  // top edge, between the slots
    // Window y counts down from the top and scene y up from the bottom, so 20 becomes 768 - 20 =
    // 748.
    EXPECT_EQ(s.touchLocation, (engine::Vec2{700, 748}));
    EXPECT_EQ(trace.count({"\"event\":\"log\"", "\"text\":\"x==>700.000000,y==>748.000000\""}), 1);
    // Together with the count above, this shows that the tap's end is the only thing logged: a
    // line for its start would make two.
    EXPECT_EQ(trace.count({"\"event\":\"log\"", "x==>"}), 1);
    EXPECT_EQ(effects(), 0);
    EXPECT_EQ(s.currentPage, 1);
    expectLevels(0, Place::Slots);
    run->wait(0.5);
    EXPECT_EQ(sceneName(), "Level_Screen");
}

TEST_F(LevelSelectScene, BackKeyDoesNothingHere) {
    start();
    // On the title scene the same key calls the host's BackButtonClicked; here it must add no host
    // call and leave the scene in place.
    run->key(engine::kKeyBack);
    run->frames(2);
    EXPECT_EQ(trace.count({"\"event\":\"host\""}), 1);  // only the build's ad request
    EXPECT_EQ(sceneName(), "Level_Screen");
}

TEST_F(LevelSelectScene, EachBuildAsksTheHostForOneFullScreenAd) {
    start();
    EXPECT_EQ(trace.count(kAdRequest), 1);
    // Starts at 2 because start() has already made the first build and its request.
    for (int builds = 2; builds <= 3; ++builds) {
        run->director().replaceScene(Level_Screen::createScene(), 0.5);
        // Counted before another frame runs, so the request must come from building or replacing
        // the scene, not from the end of the fade.
        EXPECT_EQ(trace.count(kAdRequest), builds);
        // Longer than the 0.5 s fade, so each replacement is finished before the next one begins.
        run->wait(0.6);
    }
    // Counts host calls of any method: three in all means the builds asked for nothing but the
    // three ads.
    EXPECT_EQ(trace.count({"\"event\":\"host\""}), 3);
}

}  // namespace
