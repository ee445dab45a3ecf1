#include "LevelPlay.h"
#include "engine/PictureCache.h"

// Where a picture's pixels come some frames after it is loaded (the browser decodes off
// its main thread), a picture first loaded when it shows draws empty until they come. So
// the level loads ahead every picture it shows later, a few a frame from its start (its
// build loads no more than where pixels come at once): played through its pause popup,
// the sound switch, a whole hint, a miss, the finds and either end, it loads none, and
// the ones only it held leave with it.
TEST(LevelPictures, WherePixelsComeLaterTheLevelLoadsWhatItShowsLaterAheadOfIt) {
    struct Case {
        const char* name;
        bool complete;  // every object found, else the countdown runs out
    };
    for (const Case& c : {Case{"completion", true}, Case{"game over", false}}) {
        SCOPED_TRACE(c.name);
        // Level 2 over level 1, as a level select would bring it: the pictures it loads.
        auto built = [](LevelPlay& p) {
            const std::size_t before = p.run.director().pictures().loadCount();
            p.run.director().runWithScene(createLevelScene(2));
            return p.run.director().pictures().loadCount() - before;
        };
        std::size_t visible = 0;
        {
            LevelPlay atOnce;
            visible = built(atOnce);
        }
        LevelPlay play;
        play.run.backend().setPicturesDecodeLater(true);
        engine::PictureCache& cache = play.run.director().pictures();
        const std::size_t before = cache.loadCount();
        EXPECT_EQ(built(play), visible);
        // Four more in its first frame, and all of them by the eighth.
        play.run.frames(1);
        EXPECT_EQ(cache.loadCount() - before, visible + engine::PictureCache::kAheadPerFrame);
        play.run.frames(7);
        const std::size_t loads = cache.loadCount();
        LevelLayer& l = play.layer();

        play.tapNode(l.pauseButton);
        play.tapButton(l.popupFirstItem);
        play.tapNode(l.soundButton);
        play.tapNode(l.soundButton);
        play.tapAt(play.blankPoint());
        play.tapNode(l.hintEyeIdle);
        play.run.wait(16);  // every frame of the eye, and back
        if (c.complete) {
            play.reachSecondGroup();
            for (int k = 5; k < 10; ++k) play.find(k);
            play.run.wait(1);
            ASSERT_NE(l.popupTitle, nullptr);
            EXPECT_EQ(l.popupTitle->picture(), "Levle-Completed_po.png");
        } else {
            play.run.wait(46);
            ASSERT_NE(l.popupTitle, nullptr);
            EXPECT_EQ(l.popupTitle->picture(), "Game-Over_po.png");
        }
        EXPECT_EQ(cache.loadCount(), loads);

        play.tapButton(c.complete ? l.continueItem : l.popupSecondItem);
        play.run.wait(0.6);
        ASSERT_EQ(play.sceneName(), c.complete ? "Level_Screen" : "LevelScreen_2");
        const std::size_t after = cache.loadCount();
        cache.get("Game-Over_po.png");
        // Level select loads it again; the restarted level still holds it.
        EXPECT_EQ(cache.loadCount(), after + (c.complete ? 1 : 0));
    }
}

// Where pixels come at once (the desktop), a level loads no picture ahead: the pause
// popup's three are read when it opens.
TEST(LevelPictures, WherePixelsComeAtOnceNothingIsLoadedAhead) {
    LevelPlay play;
    engine::PictureCache& cache = play.run.director().pictures();
    const std::size_t loads = cache.loadCount();
    play.tapNode(play.layer().pauseButton);
    EXPECT_EQ(cache.loadCount(), loads + 3);
}
