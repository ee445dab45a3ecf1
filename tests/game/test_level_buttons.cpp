/*
 * Presses the level's pause, sound and home buttons through simulated touches and checks what
 * stops, what goes on and what is left behind. LevelPlay supplies the scene, the taps and the
 * audio log; most steps clear that log first, so a comparison sees the calls of one action alone.
 * A pause stops the director and the layer's listeners, yet test frames can still be run, which is
 * how the tests show that level time stands still. References to the layer hold only until its
 * scene is replaced.
 */
#include "LevelPlay.h"

TEST(LevelPause, PausesUnderAPopupThatOnlyItsPlayButtonGetsThrough) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    play.run.wait(2.5);
    play.run.backend().clearAudioLog();
    play.tapNode(l.pauseButton);
    EXPECT_EQ(play.audio(), (std::vector<std::string>{"playEffect Button Tap.wav", "playEffect Button Tap.wav"}));
    EXPECT_TRUE(play.run.director().isPaused());
    EXPECT_TRUE(l.listenersPaused());
    ASSERT_NE(l.pauseTitle, nullptr);
    EXPECT_EQ(l.pauseTitle->picture(), "Pause_po.png");
    EXPECT_EQ(l.pauseTitle->zOrder(), 51);
    EXPECT_EQ(l.popupBackground->picture(), "popup_background.png");
    EXPECT_EQ(l.popupBackground->zOrder(), 50);
    EXPECT_EQ(l.popupMenu->zOrder(), 51);
    ASSERT_NE(l.popupFirstItem, nullptr);
    EXPECT_EQ(l.popupFirstItem->picture(), "play.png");
    EXPECT_EQ(l.popupFirstItem->position(), (engine::Vec2{512, 250}));
    // The pulse waits with the rest of the engine.
    EXPECT_EQ(l.pauseButton->scaleX(), 1);

    play.run.backend().clearAudioLog();
    const engine::Vec2 eye{76.717323f, 55.540611f};
    // In a running level these taps would be a miss, a find, the eye, the sound switch and the way
    // home. Score, object state, MUSIC and scene name are checked below to show that none got
    // through.
    for (engine::Vec2 at : {play.blankPoint(), HeadlessRun::centre(l.objectSprites[0]), eye,
                            HeadlessRun::centre(l.soundButton), HeadlessRun::centre(l.homeButton)})
        play.tapAt(at);
    // Two seconds would take the countdown below 00:58 if it were still running.
    play.run.wait(2);
    EXPECT_TRUE(play.audio().empty());
    EXPECT_EQ(l.score, 0);
    EXPECT_EQ(l.objectState[0], 100);
    EXPECT_EQ(MUSIC, 1);
    EXPECT_EQ(play.sceneName(), "LevelScreen_1");
    EXPECT_EQ(l.timerLabel->text(), "00:58");

    play.tapButton(l.popupFirstItem);
    EXPECT_EQ(play.audio(), std::vector<std::string>{"playEffect Button Tap.wav"});
    EXPECT_FALSE(play.run.director().isPaused());
    EXPECT_FALSE(l.listenersPaused());
    // Closing a popup shrinks its parts to scale 0 and leaves the nodes in place, so they can
    // still be read here.
    EXPECT_EQ(l.popupBackground->scaleX(), 0);
    EXPECT_EQ(l.pauseTitle->scaleX(), 0);
    EXPECT_EQ(l.popupMenu->scaleX(), 0);
    // The pulse that stood at scale 1 during the pause moves again.
    play.run.wait(0.2);
    EXPECT_GT(l.pauseButton->scaleX(), 1.05f);
}

TEST(LevelPause, PendingTimersResumeWithTheRestOfTheirTime) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    for (int k = 0; k < 4; ++k) play.find(k);
    play.pressAt(HeadlessRun::centre(l.objectSprites[4]));  // ShowNextFour: 60 running frames after this
    play.releaseAt(HeadlessRun::centre(l.objectSprites[4]));
    play.run.frames(20);  // 21 running frames
    const int countdownBefore = l.secondsLeft;
    play.tapNode(l.pauseButton);
    // At 60 frames a second this is 240 frames, far more than the 39 the timer still needs, so a
    // timer that ran on during the pause would show.
    play.run.wait(4);
    EXPECT_EQ(l.groupFound, 5);
    EXPECT_EQ(l.secondsLeft, countdownBefore);
    play.tapButton(l.popupFirstItem);  // 22 running frames
    // 37 more frames make 59, one short of the timer's 60; the single frame after that completes
    // it and groupFound becomes 1000.
    play.run.frames(60 - 22 - 1);
    EXPECT_EQ(l.groupFound, 5);
    play.run.frames(1);
    EXPECT_EQ(l.groupFound, 1000);
}

TEST(LevelPause, SeveralPausesEachWorkAndClosedPopupsTakeNoTaps) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    // Each round opens a new popup, and popupFirstItem is read again each time to reach the
    // current button.
    for (int round = 0; round < 3; ++round) {
        play.tapNode(l.pauseButton);
        ASSERT_TRUE(play.run.director().isPaused()) << round;
        play.run.wait(1);
        play.tapButton(l.popupFirstItem);
        ASSERT_FALSE(play.run.director().isPaused()) << round;
        ASSERT_FALSE(l.listenersPaused()) << round;
        play.run.wait(0.5);
    }
    // Closed popups stay children of the layer: three rounds leave three backgrounds and three
    // titles, six sprites at scale 0.
    int shrunk = 0;
    for (auto* s : play.children<engine::Sprite>())
        shrunk += (s->picture() == "popup_background.png" || s->picture() == "Pause_po.png") && s->scaleX() == 0;
    EXPECT_EQ(shrunk, 6);

    // Where the play buttons were, the tap reaches the level picture: a miss, not a resume.
    play.run.backend().clearAudioLog();
    play.tapAt({512, 250});
    EXPECT_EQ(play.audio(), std::vector<std::string>{"playEffect Wrong_tap.wav"});
    // A single miss costs five, so the tap was handled once, however many closed popups lie there.
    EXPECT_EQ(l.score, -5);
}

TEST(LevelSound, SwitchingOffStopsEverythingAndOnRestartsTheMusic) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    play.run.backend().clearAudioLog();
    play.tapNode(l.soundButton);
    EXPECT_EQ(MUSIC, 0);
    EXPECT_EQ(l.soundButton->picture(), "sound_off_btn.png");
    // The tap sound is asked for while sound is still on, and only then is everything stopped.
    EXPECT_EQ(play.audio(), (std::vector<std::string>{"playEffect Button Tap.wav", "stopAllEffects", "stopMusic"}));

    play.run.backend().clearAudioLog();
    // A miss, a find, a pause and a resume each make a sound when MUSIC is 1; with it at 0 none
    // may reach the log.
    play.tapAt(play.blankPoint());
    play.find(0);
    play.tapNode(l.pauseButton);
    play.tapButton(l.popupFirstItem);
    EXPECT_TRUE(play.audio().empty());

    play.run.wait(0.5);
    play.tapNode(l.soundButton);
    EXPECT_EQ(MUSIC, 1);
    EXPECT_EQ(l.soundButton->picture(), "sound_on_btn.png");
    // Switching on makes no tap sound. Effects and music are resumed first, then the music is
    // started again from its file.
    EXPECT_EQ(play.audio(), (std::vector<std::string>{"resumeAllEffects", "resumeMusic", "playMusic news_intro.mp3"}));
    // The last call is that playMusic, and it must loop as it does at launch.
    EXPECT_TRUE(play.run.backend().audioLog().back().loop);
}

TEST(LevelSound, TheSwitchHoldsIntoTheNextScenes) {
    LevelPlay play;
    play.tapNode(play.layer().soundButton);
    play.run.backend().clearAudioLog();
    play.tapNode(play.layer().homeButton);
    // Longer than the half second the change to the title scene takes.
    play.run.wait(0.6);
    EXPECT_EQ(play.sceneName(), "HelloWorld");
    play.run.director().replaceScene(createLevelScene(2));
    play.run.frames(1);
    // layer() is asked again because this is the new level's layer; the first one went with its
    // scene.
    EXPECT_EQ(play.layer().soundButton->picture(), "sound_off_btn.png");
    // rfind from position 0 tests the start of the string, so only playEffect and playMusic calls
    // are ruled out and other operations may appear.
    for (const std::string& call : play.audio())
        EXPECT_TRUE(call.rfind("playEffect", 0) != 0 && call.rfind("playMusic", 0) != 0) << call;
}

// Marks its own destruction, so a test can see the node tree it was added to go.
class DestructionFlag : public engine::Node {
public:
    // Keeps a reference, so the destructor writes to the test's own variable, which can be read
    // after the node is gone.
    explicit DestructionFlag(bool& gone) : gone_(gone) {}
    ~DestructionFlag() override { gone_ = true; }

private:
    bool& gone_;
};

TEST(LevelHome, LeavesForTheTitleSceneAndNothingOfTheLevelRunsAfterwards) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    play.find(0);                          // particles and a rising label
    play.tapAt({76.717323f, 55.540611f});  // the eye's recharge
    play.tapAt(play.blankPoint());
    bool layerGone = false;
    // The layer takes ownership, so the flag is set only when the layer's children are destroyed.
    l.addChild(std::make_unique<DestructionFlag>(layerGone));
    // Pending as home is tapped: the countdown, the eye's next frame and the miss's rise.
    const engine::Node* level = &l;
    engine::Scheduler& timers = play.run.director().scheduler();
    const std::vector<std::string> levelTimers{"Timer", "Eye_Anim_2"};
    // These timers must be pending now, or finding them absent after the change of scene would
    // prove nothing.
    for (const std::string& key : levelTimers) ASSERT_TRUE(timers.isScheduled(level, key)) << key;
    const engine::Node* miss = l.minusPopLabel;  // still rising
    ASSERT_GT(play.run.director().actions().countFor(miss), 0u);

    play.run.backend().clearAudioLog();
    play.tapNode(l.homeButton);
    EXPECT_EQ(play.audio(), std::vector<std::string>{"playEffect Button Tap.wav"});
    // After one frame the title scene already counts as the running one, although the transition
    // is still under way.
    play.run.frames(1);
    EXPECT_TRUE(play.run.director().inTransition());
    EXPECT_EQ(play.sceneName(), "HelloWorld");
    play.run.wait(0.5);
    EXPECT_FALSE(play.run.director().inTransition());

    // The old layer, its children and every timer and action it had are gone.
    EXPECT_TRUE(layerGone);
    // The layer and its label no longer exist here; their old addresses serve only as keys to look
    // up.
    for (const std::string& key : levelTimers) EXPECT_FALSE(timers.isScheduled(level, key)) << key;
    EXPECT_EQ(play.run.director().actions().countFor(miss), 0u);
    play.run.backend().clearAudioLog();
    play.run.wait(70);  // long past the level's countdown, game over and recharge
    // The title scene may make sounds of its own, so only the level's finishing sound is ruled
    // out.
    for (const std::string& call : play.audio()) EXPECT_EQ(call.find("Level_Finish"), std::string::npos) << call;
}

TEST(LevelTouches, TouchEndAndCancelAreLogged) {
    LevelPlay play;
    std::vector<std::string> lines;
    // The observer is global and writes into a local vector, so it is removed below before that
    // vector goes.
    engine::setLogObserver([&](const std::string& tag, const std::string& text) {
        if (tag == "level") lines.push_back(text);
    });
    play.tapAt({512, 384});
    // This touch ends in a cancel instead of a lift, so it logs its own line, without coordinates.
    play.run.down(100, 100);
    play.run.frames(1);
    play.run.cancel();
    play.run.frames(1);
    engine::setLogObserver({});
    // Two lines for two touches: the touch-downs add nothing under this tag. At this frame size
    // one pixel is one unit, so 512, 384 comes back unchanged.
    EXPECT_EQ(lines, (std::vector<std::string>{"x==>512.000000,y==>384.000000", "touch cancelled"}));
}
