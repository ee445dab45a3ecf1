#include "LevelPlay.h"

// 60 Hz frames: tick n of the countdown comes on frame 60 n, GameOver one second after the
// last tick, on frame 3660.
constexpr std::uint64_t kLastTick = 3600;
constexpr std::uint64_t kGameOver = 3660;

TEST(LevelCountdown, TicksOncePerSecondFromOneMinuteAndStopsAtZero) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    struct Step {
        std::uint64_t frame;
        const char* label;
        int secondsLeft;
    };
    const Step steps[] = {
        {59, "01:00", 60},  {60, "00:59", 59},           {119, "00:59", 59},      {120, "00:58", 58},
        {3540, "00:01", 1}, {kLastTick - 1, "00:01", 1}, {kLastTick, "00:00", 0}, {kLastTick + 600, "00:00", 0},
    };
    for (const Step& s : steps) {
        play.untilFrame(s.frame);
        EXPECT_EQ(l.timerLabel->text(), s.label) << "frame " << s.frame;
        EXPECT_EQ(l.secondsLeft, s.secondsLeft) << "frame " << s.frame;
        if (s.frame >= kLastTick) {
            EXPECT_FALSE(l.isScheduled("Timer"));
        }
    }
}

TEST(LevelCountdown, GameOverComesOneSecondAfterZeroAndLeavesTheEngineRunning) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    play.untilFrame(kGameOver - 1);
    EXPECT_EQ(l.popupTitle, nullptr);
    EXPECT_FALSE(l.listenersPaused());
    play.run.backend().clearAudioLog();
    play.untilFrame(kGameOver);
    ASSERT_NE(l.popupTitle, nullptr);
    EXPECT_EQ(l.popupTitle->picture(), "Game-Over_po.png");
    EXPECT_EQ(l.popupTitle->zOrder(), 50);
    EXPECT_EQ(l.popupBackground->zOrder(), 50);
    EXPECT_EQ(l.popupMenu->zOrder(), 50);
    ASSERT_NE(l.popupSecondItem, nullptr);
    EXPECT_EQ(l.popupSecondItem->picture(), "restart.png");
    EXPECT_EQ(l.popupSecondItem->position(), (engine::Vec2{512, 300}));
    EXPECT_TRUE(play.audio().empty());  // no sound for game over
    EXPECT_FALSE(play.run.director().isPaused());
    EXPECT_TRUE(l.listenersPaused());

    // Taps on the picture and the buttons do nothing behind the popup.
    play.tapAt(play.blankPoint());
    play.tapNode(l.soundButton);
    EXPECT_EQ(l.score, 0);
    EXPECT_EQ(MUSIC, 1);
}

TEST(LevelCountdown, FindsAndMissesInTheLastSecondStillScore) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    play.untilFrame(kLastTick);
    play.find(0);
    play.tapAt(play.blankPoint());
    EXPECT_EQ(l.score, 5);
    EXPECT_EQ(l.objectState[0], 101);
    play.untilFrame(kGameOver);
    EXPECT_NE(l.popupTitle, nullptr);
}

TEST(LevelCountdown, RestartGivesAFreshLevel) {
    LevelPlay play(6);
    LevelLayer* old = &play.layer();
    play.find(0);
    play.untilFrame(kGameOver);
    play.tapButton(old->popupSecondItem);
    EXPECT_EQ(play.countAudio("playEffect Button Tap.wav"), 1);
    play.run.wait(0.5);
    EXPECT_FALSE(play.run.director().inTransition());
    LevelLayer& l = play.layer();
    EXPECT_NE(&l, old);
    EXPECT_EQ(play.sceneName(), "LevelScreen_6");
    EXPECT_EQ(l.score, 0);
    EXPECT_EQ(l.objectState[0], 100);
    EXPECT_EQ(l.popupTitle, nullptr);
    EXPECT_FALSE(l.listenersPaused());
    EXPECT_FALSE(play.run.director().isPaused());
    // The new scene started running in the fade's first frame, the one after the tap's
    // up frame; its countdown ticks 60 frames after that.
    play.run.frames(30);
    EXPECT_EQ(l.timerLabel->text(), "01:00");
    play.run.frames(1);
    EXPECT_EQ(l.timerLabel->text(), "00:59");
}

// The fifth second-group find in the second after 00:00: the game-over popup comes first,
// the completion popup over it a moment later, and the engine is paused. Restart must still
// give a running level.
TEST(LevelCountdown, RestartBehindTheCompletionPopupStartsTheNewLevelUnpaused) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    play.reachSecondGroup();
    for (int k = 5; k < 9; ++k) play.find(k);
    play.untilFrame(kLastTick + 10);
    play.find(9);  // its down frame is kLastTick + 11
    play.untilFrame(kGameOver);
    ASSERT_NE(l.popupSecondItem, nullptr);
    engine::ImageButton* restart = l.popupSecondItem;
    play.untilFrame(kLastTick + 11 + 60);
    ASSERT_NE(l.continueItem, nullptr);
    EXPECT_EQ(l.popupTitle->picture(), "Levle-Completed_po.png");
    EXPECT_TRUE(play.run.director().isPaused());
    EXPECT_EQ(l.score, 100);

    // The part of the restart button that the continue button does not cover.
    const engine::Rect r = restart->boundingBox();
    const engine::Rect c = l.continueItem->boundingBox();
    engine::Vec2 at{r.x + r.width / 2, r.y + r.height - 1};
    ASSERT_FALSE(c.contains(at)) << "the restart button lies wholly under the continue button";
    play.tapAt(at);
    play.run.wait(0.6);
    EXPECT_EQ(play.sceneName(), "LevelScreen_1");
    LevelLayer& fresh = play.layer();
    EXPECT_NE(&fresh, &l);
    EXPECT_FALSE(play.run.director().isPaused());
    EXPECT_FALSE(fresh.listenersPaused());
    EXPECT_EQ(fresh.score, 0);
    play.run.wait(1);
    EXPECT_EQ(fresh.secondsLeft, 59);
    EXPECT_NE(fresh.thumbSprites[0]->position().y, -200);
}
