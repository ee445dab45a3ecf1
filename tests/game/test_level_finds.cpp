#include "LevelPlay.h"

// --- finds and the groups of five ---------------------------------------------------------

TEST(LevelFinds, FirstGroupFindDimsItsThumbnailMovesTheObjectAwayAndScores) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    play.run.wait(3);  // thumbnails settled
    const engine::Vec2 objectAt = l.objectSprites[2]->position();
    const engine::Vec2 touch = HeadlessRun::centre(l.objectSprites[2]);
    play.find(2);

    EXPECT_EQ(l.objectState[2], 101);
    EXPECT_EQ(l.groupFound, 1);
    EXPECT_EQ(l.score, 10);
    EXPECT_EQ(l.scoreLabel->text(), "10");
    EXPECT_EQ(l.objectSprites[2]->position(), (engine::Vec2{10000, 10000}));
    EXPECT_EQ(l.thumbSprites[2]->opacity(), 50);
    EXPECT_EQ(play.countAudio("playEffect Correct_tap.mp3"), 1);

    const auto stars = play.particles("Star.plist");
    ASSERT_EQ(stars.size(), 1u);
    EXPECT_EQ(stars[0]->position(), objectAt);
    EXPECT_EQ(stars[0]->zOrder(), 5);
    const auto ticks = play.particles("right2.plist");
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0]->position(), l.thumbSprites[2]->position());
    EXPECT_EQ(ticks[0]->zOrder(), 2);

    // The floating "+10" rises h / 768 + 50 = 51 units from the touch in 0.5 s, then vanishes.
    ASSERT_NE(l.scorePopLabel, nullptr);
    EXPECT_EQ(l.scorePopLabel->text(), "+10");
    EXPECT_EQ(l.scorePopLabel->color(), (engine::Color{255, 255, 102}));
    EXPECT_EQ(l.scorePopLabel->zOrder(), 2);
    EXPECT_EQ(l.touchLocation, touch);
    // The rise counts from the frame after the touch's: 29 frames later it is still
    // on its way, at 30 (0.5 s) it is there and gone.
    play.run.frames(28);
    EXPECT_LT(l.scorePopLabel->position().y, touch.y + 51);
    EXPECT_EQ(l.scorePopLabel->opacity(), 255);
    play.run.frames(1);
    EXPECT_EQ(l.scorePopLabel->position(), (engine::Vec2{touch.x, touch.y + 51}));
    EXPECT_EQ(l.scorePopLabel->opacity(), 0);
}

TEST(LevelFinds, TwoQuickFindsLeaveTwoLabelsEachFromItsOwnTouch) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    const engine::Vec2 a = HeadlessRun::centre(l.objectSprites[0]);
    const engine::Vec2 b = HeadlessRun::centre(l.objectSprites[1]);
    play.find(0);
    play.find(1);
    play.run.wait(1);
    std::vector<engine::Vec2> ends;
    for (auto* label : play.children<engine::Label>())
        if (label->text() == "+10") ends.push_back(label->position());
    EXPECT_EQ(ends, (std::vector<engine::Vec2>{{a.x, a.y + 51}, {b.x, b.y + 51}}));
}

TEST(LevelFinds, FifthFirstGroupFindBringsInTheSecondGroupOneSecondLater) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    for (int k = 0; k < 4; ++k) play.find(k);
    play.pressAt(HeadlessRun::centre(l.objectSprites[4]));  // the fifth find's frame
    EXPECT_EQ(l.groupFound, 5);
    play.run.frames(59);  // ShowNextFour counts 60 frames from the next one
    EXPECT_EQ(l.groupFound, 5);
    EXPECT_EQ(play.countAudio("playEffect fire.mp3"), 0);
    play.run.frames(1);
    EXPECT_EQ(l.groupFound, 1000);
    EXPECT_EQ(play.countAudio("playEffect fire.mp3"), 1);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(l.thumbSprites[k]->opacity(), 0) << k;
    // In the frame fire.mp3 plays the second group stands where it waited, below the
    // panel; its moves count from the next frame.
    for (int k = 5; k < 10; ++k) EXPECT_EQ(l.thumbSprites[k]->position().y, -200) << k;

    const float slots[5] = {233, 343, 453, 562, 673};
    int settled[5] = {};
    for (int frame = 1; frame <= 140; ++frame) {
        play.run.frames(1);
        for (int k = 0; k < 5; ++k)
            if (l.thumbSprites[k + 5]->position() != engine::Vec2{slots[k], 52}) settled[k] = frame + 1;
    }
    // 1, 1.3, 1.6, 1.9 and 2.2 seconds of 60 Hz frames after the sound.
    EXPECT_EQ(std::vector<int>(settled, settled + 5), (std::vector<int>{60, 78, 96, 114, 132}));
    for (int k = 5; k < 10; ++k) EXPECT_EQ(l.thumbSprites[k]->opacity(), 255) << k;
}

// The completion popup comes exactly 1 s after the find that scheduled LevelCompleted:
// the tenth find itself, or an earlier one whose run was still pending.
class LevelCompletion : public testing::TestWithParam<int> {};

TEST_P(LevelCompletion, TenFindsGiveHundredAndTheCompletionPopup) {
    const int gapFrames = GetParam();  // frames between the ninth and the tenth find
    LevelPlay play;
    LevelLayer& l = play.layer();
    play.reachSecondGroup();
    for (int k = 5; k < 8; ++k) play.find(k);
    play.run.wait(2);  // their LevelCompleted run came and did nothing
    EXPECT_EQ(l.popupTitle, nullptr);
    EXPECT_TRUE(l.isScheduled("Timer"));

    // The ninth find's run comes 60 frames after its down frame; the tenth find's down
    // frame is 2 + gapFrames after it.
    play.find(8);
    play.run.frames(gapFrames);
    play.pressAt(HeadlessRun::centre(l.objectSprites[9]));
    EXPECT_EQ(l.foundTotal, 5);
    EXPECT_EQ(l.score, 100);
    const bool pending = 2 + gapFrames <= 60;
    const int expectedWait = pending ? 60 - (2 + gapFrames) : 60;
    int waited = 0;
    while (l.popupTitle == nullptr && waited < 200) {
        play.run.frames(1);
        ++waited;
    }
    EXPECT_EQ(waited, expectedWait);
    ASSERT_NE(l.popupTitle, nullptr);
    EXPECT_EQ(l.popupTitle->picture(), "Levle-Completed_po.png");
    EXPECT_EQ(l.popupTitle->zOrder(), 51);
    EXPECT_EQ(l.popupBackground->zOrder(), 50);
    EXPECT_EQ(l.popupMenu->zOrder(), 51);
    ASSERT_NE(l.continueItem, nullptr);
    EXPECT_EQ(l.continueItem->picture(), "continue.png");
    EXPECT_EQ(l.continueItem->position(), (engine::Vec2{512, 280}));
    EXPECT_EQ(l.continueItem->scaleX(), 1);
    EXPECT_EQ(play.countAudio("playEffect Level_Finish.mp3"), 1);

    // Timer stopped with its label kept; engine and layer paused.
    EXPECT_FALSE(l.isScheduled("Timer"));
    EXPECT_TRUE(play.run.director().isPaused());
    EXPECT_TRUE(l.listenersPaused());
    const std::string shown = l.timerLabel->text();
    play.run.wait(3);
    EXPECT_EQ(l.timerLabel->text(), shown);
    play.tapAt(play.blankPoint());  // under the popup: the layer takes no taps
    EXPECT_EQ(l.score, 100);

    play.tapButton(l.continueItem);
    EXPECT_FALSE(play.run.director().isPaused());
    play.run.wait(0.6);
    EXPECT_EQ(play.sceneName(), "Level_Screen");
}

INSTANTIATE_TEST_SUITE_P(GapsBeforeTheTenthFind, LevelCompletion, testing::Values(200, 58, 30, 0));

// --- misses -----------------------------------------------------------------------------

TEST(LevelMisses, EachMissCostsFiveWithARedLabel) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    const engine::Vec2 blank = play.blankPoint();
    for (int i = 0; i < 3; ++i) play.tapAt(blank);
    EXPECT_EQ(l.score, -15);
    EXPECT_EQ(l.scoreLabel->text(), "-15");
    EXPECT_EQ(play.countAudio("playEffect Wrong_tap.wav"), 3);
    int labels = 0;
    for (auto* label : play.children<engine::Label>()) labels += label->text() == "-5";
    EXPECT_EQ(labels, 3);
    ASSERT_NE(l.minusPopLabel, nullptr);
    EXPECT_EQ(l.minusPopLabel->color(), (engine::Color{255, 51, 51}));
    EXPECT_EQ(l.minusPopLabel->zOrder(), 2);
}

TEST(LevelMisses, PanelStripAndScreenEdgesNeverCostPoints) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    play.run.wait(3);
    const engine::Vec2 taps[] = {
        {300, 100}, {512, 5}, {150, 110}, HeadlessRun::centre(l.thumbSprites[1]), {0, 400}, {520, 768},
    };
    for (const engine::Vec2& at : taps) play.tapAt(at);
    EXPECT_EQ(l.score, 0);
    EXPECT_EQ(play.countAudio("playEffect Wrong_tap.wav"), 0);
}

TEST(LevelMisses, SecondGroupObjectsAreMissesUntilTheSecondGroupIsIn) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    play.find(6);  // first group active
    EXPECT_EQ(l.score, -5);
    play.findFirstGroup();
    EXPECT_EQ(l.score, 45);
    play.find(6);  // in the second before the second group comes in
    play.tapAt(play.blankPoint());
    EXPECT_EQ(l.score, 35);
    EXPECT_EQ(l.objectState[6], 100);
    play.run.wait(1);
    play.find(6);
    EXPECT_EQ(l.objectState[6], 101);
    EXPECT_EQ(l.score, 45);
}

TEST(LevelMisses, TheEdgesOfAnObjectsRectangleFindIt) {
    const int corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& c : corners) {
        LevelPlay play;
        LevelLayer& l = play.layer();
        const engine::Rect box = l.objectSprites[0]->boundingBox();
        play.tapAt({box.x + c[0] * box.width, box.y + c[1] * box.height});
        EXPECT_EQ(l.objectState[0], 101) << c[0] << "," << c[1];
        EXPECT_EQ(l.score, 10);
    }
}

TEST(LevelMisses, OfTwoOverlappingObjectsTheLowerNumberIsFoundAndAFoundPlaceIsAMiss) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    // Lay object 4 over object 2 (a fixture: the level table keeps them apart).
    l.objectSprites[3]->setPosition(l.objectSprites[1]->position());
    const engine::Vec2 at = HeadlessRun::centre(l.objectSprites[1]);
    play.tapAt(at);
    EXPECT_EQ(l.objectState[1], 101);
    EXPECT_EQ(l.objectState[3], 100);
    play.tapAt(at);
    EXPECT_EQ(l.objectState[3], 101);
    play.tapAt(at);  // both found: their place is now empty picture
    EXPECT_EQ(l.score, 15);
}
