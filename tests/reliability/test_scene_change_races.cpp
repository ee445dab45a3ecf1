// Found by the monkey: a touch or a timer in the same frame as a request for a new
// scene paused the engine under the new scene, which then never ran its timers.
#include <gtest/gtest.h>

#include "AssetCopy.h"
#include "app/Globals.h"
#include "engine/Scene.h"
#include "platform/play/WindowOfDesign.h"
#include "scenes/Layout.h"
#include "scenes/level/LevelScreens.h"
#include "scenes/level/content/LevelContent.h"
#include "support/HeadlessRun.h"

namespace {

using engine::Vec2;

constexpr Vec2 kHome = layout::kLevelHome, kPause = layout::kLevelPause;

void queueTap(HeadlessRun& run, Vec2 design) {
    const Vec2 at = windowOfDesign(run.director(), design);
    run.down(at.x, at.y);
    run.up(at.x, at.y);
}

TEST(SceneChangeRace, HomeAndPauseInOneFrameLeaveTheTitleRunning) {
    HeadlessRun run;
    MUSIC = 1;
    run.director().runWithScene(createLevelScene(4));
    run.wait(2.5);
    queueTap(run, kHome);
    queueTap(run, kPause);
    run.frames(2);
    ASSERT_EQ(run.director().runningScene()->className(), "HelloWorld");
    EXPECT_FALSE(run.director().isPaused());
}

// Home tapped around the frame in which the completion popup opens (one second after
// the tenth find), on each frame of that window.
TEST(SceneChangeRace, HomeAsTheLevelCompletesLeavesTheTitleRunning) {
    int homeFirst = 0;
    for (int offset = 55; offset <= 65; ++offset) {
        SCOPED_TRACE(offset);
        HeadlessRun run;
        MUSIC = 1;
        run.director().runWithScene(createLevelScene(1));
        run.wait(2.5);
        const LevelContent& content = levelContent(1);
        for (int i = 0; i < 10; ++i) {
            if (i == 5) run.wait(1.5);  // the second group comes in
            queueTap(run, {content.objects[i].designX, content.objects[i].designY});
            run.frames(1);
        }
        run.frames(offset - 1);
        queueTap(run, kHome);
        run.frames(2);
        if (run.director().runningScene()->className() != "HelloWorld") continue;  // the popup came first
        ++homeFirst;
        EXPECT_FALSE(run.director().isPaused());
    }
    EXPECT_GT(homeFirst, 0);
}

}  // namespace
