#include "LevelPlay.h"

namespace {
engine::Vec2 eyeAt() { return {76.717323f, 55.540611f}; }
}  // namespace

TEST(LevelHint, MarksTheFirstUnfoundObjectWithTheStarSoundAndNoClick) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    play.find(0);
    play.run.backend().clearAudioLog();
    play.tapAt(eyeAt());
    const auto marks = play.particles("right.plist");
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->position(), l.objectSprites[1]->position());
    EXPECT_EQ(marks[0]->zOrder(), 2);
    EXPECT_EQ(play.audio(), std::vector<std::string>{"playEffect magical_stars.mp3"});
    EXPECT_EQ(l.score, 10);            // the eye stands in the panel strip
    EXPECT_EQ(l.objectState[1], 100);  // a hint changes no state

    EXPECT_TRUE(l.hintEyeOpen->visible());
    EXPECT_TRUE(l.hintEyeFrames->visible());
    EXPECT_EQ(l.hintEyeBack->scaleX(), 1);
    EXPECT_EQ(l.hintEyeIdle->scaleX(), 0);
    EXPECT_EQ(l.hintEyeIdle->position(), (engine::Vec2{2000, 2000}));
}

TEST(LevelHint, InTheSecondAfterTheFirstGroupItMarksObjectSix) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    play.findFirstGroup();
    play.tapAt(eyeAt());
    ASSERT_EQ(play.particles("right.plist").size(), 1u);
    EXPECT_EQ(play.particles("right.plist")[0]->position(), l.objectSprites[5]->position());
    play.find(5);  // not findable yet
    EXPECT_EQ(l.objectState[5], 100);
}

TEST(LevelHint, MarksTheSameObjectAgainWithoutAFindAndNothingWhenAllAreFound) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    play.tapAt(eyeAt());
    play.run.wait(15);
    play.tapAt(eyeAt());
    auto marks = play.particles("right.plist");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0]->position(), marks[1]->position());
    EXPECT_EQ(marks[1]->position(), l.objectSprites[0]->position());

    play.run.wait(15);
    play.reachSecondGroup();
    for (int k = 5; k < 10; ++k) play.find(k);
    play.run.backend().clearAudioLog();
    play.tapAt(eyeAt());  // in the second before the completion popup
    EXPECT_EQ(play.particles("right.plist").size(), 2u);
    EXPECT_EQ(play.audio(), std::vector<std::string>{"playEffect magical_stars.mp3"});
}

TEST(LevelHint, RechargeStepsEverySecondAndTheEyeIsReadyAt15Seconds) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    play.pressAt(eyeAt());  // frame 1 of the recharge
    play.releaseAt(eyeAt());
    EXPECT_EQ(l.hintEyeFrames->picture(), "hint_01.png");
    // The recharge counts from the frame after the tap's down frame.
    const std::uint64_t start = play.run.director().frameCount() - 1;
    for (int s = 1; s <= 14; ++s) {
        char want[32];
        std::snprintf(want, sizeof want, "hint_%02d.png", s + 1);
        play.untilFrame(start + 60 * s - 1);
        EXPECT_NE(l.hintEyeFrames->picture(), want) << s;
        play.untilFrame(start + 60 * s);
        EXPECT_EQ(l.hintEyeFrames->picture(), want) << s;
    }
    // A tap on the eye's place during the recharge starts nothing.
    play.untilFrame(start + 880);
    play.tapAt(eyeAt());
    EXPECT_EQ(play.particles("right.plist").size(), 1u);
    EXPECT_EQ(play.countAudio("playEffect magical_stars.mp3"), 1);

    play.untilFrame(start + 899);
    EXPECT_EQ(l.hintEyeIdle->position(), (engine::Vec2{2000, 2000}));
    play.untilFrame(start + 900);
    EXPECT_EQ(l.hintEyeIdle->position(), eyeAt());
    EXPECT_FALSE(l.hintEyeOpen->visible());
    EXPECT_FALSE(l.hintEyeFrames->visible());
    EXPECT_EQ(l.hintEyeBack->scaleX(), 0);
    // The pulse (0.2 s up to 1.1, 0.2 s back) shows its start at 15 s and ends on the
    // design scale at 15.4 s, frame 924.
    EXPECT_EQ(l.hintEyeIdle->scaleX(), l.designScaleX);
    play.untilFrame(start + 923);
    EXPECT_NE(l.hintEyeIdle->scaleX(), l.designScaleX);
    EXPECT_EQ(l.hintEyeIdle->runningActionCount(), 1u);
    play.untilFrame(start + 924);
    EXPECT_EQ(l.hintEyeIdle->scaleX(), l.designScaleX);
    EXPECT_EQ(l.hintEyeIdle->runningActionCount(), 0u);
    play.tapAt(eyeAt());
    EXPECT_EQ(play.particles("right.plist").size(), 2u);
}

TEST(LevelHint, RechargeStandsStillWhilePaused) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    play.tapAt(eyeAt());  // 1 running frame of the recharge (its up frame)
    play.run.wait(3);     // 180 more: "hint_04.png" is up
    EXPECT_EQ(l.hintEyeFrames->picture(), "hint_04.png");
    play.tapNode(l.pauseButton);  // paused from its down frame on
    play.run.wait(5);
    EXPECT_EQ(l.hintEyeFrames->picture(), "hint_04.png");
    play.tapButton(l.popupFirstItem);  // resumed within its up frame: 1 running frame
    // 900 running frames in all make the 15 s of the recharge.
    play.run.frames(900 - 182 - 1);
    EXPECT_EQ(l.hintEyeIdle->position(), (engine::Vec2{2000, 2000}));
    play.run.frames(1);
    EXPECT_EQ(l.hintEyeIdle->position(), eyeAt());
}

TEST(LevelHint, RechargeRunsOnBehindTheGameOverPopup) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    play.untilFrame(3300);
    play.tapAt(eyeAt());  // its down frame is 3301
    play.untilFrame(3700);
    ASSERT_NE(l.popupSecondItem, nullptr);
    EXPECT_EQ(l.hintEyeFrames->picture(), "hint_07.png");
    play.untilFrame(3301 + 900);
    EXPECT_EQ(l.hintEyeIdle->position(), eyeAt());
    play.tapAt(eyeAt());  // ready, but the popup takes every tap
    EXPECT_EQ(play.particles("right.plist").size(), 1u);
}
