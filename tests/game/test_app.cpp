/*
 * Checks what the application does to a director at launch and when it moves to and from the
 * background, all on a headless backend. Tests that need an application build a Launch, call the
 * application's hooks on its director, then read back the view, the scene, the audio log or the
 * globals. MUSIC and HINTS are shared by the whole process and Launch's constructor overwrites
 * them, so a test that wants another value sets it after building Launch.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/Globals.h"
#include "engine/Director.h"
#include "engine/HeadlessBackend.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/TestFiles.h"

namespace {

// A director with no view yet, as the platform hands it to the application.
struct Launch {
    explicit Launch(engine::Size frame = {1024, 768}) : backend(frame), director(backend) {
        engine::setLogQuiet(true);
        director.assets().setRoot(HIDDEN_TEN_ASSET_DIR);
        MUSIC = 1;
        // Differs from each count the store test expects (0 and 7), so that test passes only if
        // launch itself writes HINTS.
        HINTS = 10;
    }
    ~Launch() { MUSIC = 1; }
    std::vector<std::string> audio() const {
        std::vector<std::string> out;
        // A call without a file gives just its op, such as "pauseMusic"; one with a file gives
        // "playMusic news_intro.mp3".
        for (const auto& c : backend.audioLog()) out.push_back(c.file.empty() ? c.op : c.op + " " + c.file);
        return out;
    }
    // The backend must stay declared before the director, which is constructed from it and so is
    // also destroyed first.
    engine::HeadlessBackend backend;
    engine::Director director;
    GameApplication app;
};

}  // namespace

TEST(GameApplication, SurfaceAttributesAreRgba8WithDepth24AndStencil8) {
    Launch launch;
    // Starts from values that all differ from the expected ones, so a channel left unset shows up.
    launch.director.setNextSurfaceAttributes({1, 1, 1, 1, 1, 1});
    launch.app.initSurfaceAttributes(launch.director);
    const engine::SurfaceAttributes& a = launch.director.nextSurfaceAttributes();
    EXPECT_EQ(std::vector<int>({a.red, a.green, a.blue, a.alpha, a.depth, a.stencil}),
              std::vector<int>({8, 8, 8, 8, 24, 8}));
}

TEST(GameApplication, LaunchStartsMusicMakesTheViewAndRunsTheTitleScene) {
    Launch launch({1920, 1080});
    ASSERT_EQ(launch.director.view(), nullptr);
    EXPECT_TRUE(launch.app.launchFinished(launch.director));

    ASSERT_NE(launch.director.view(), nullptr);
    EXPECT_EQ(launch.director.view()->name(), "Tutorial");
    EXPECT_EQ(launch.director.view()->policy(), engine::ResolutionPolicy::FixedHeight);
    // The height is fixed at 768, so the width is 1920 * 768 / 1080 = 1365.33, rounded up to 1366.
    EXPECT_EQ(launch.director.visibleSize(), (engine::Size{1366, 768}));
    ASSERT_FALSE(launch.backend.audioLog().empty());
    EXPECT_EQ(launch.audio().front(), "playMusic news_intro.mp3");
    EXPECT_TRUE(launch.backend.audioLog().front().loop);
    ASSERT_NE(launch.director.runningScene(), nullptr);
    EXPECT_EQ(launch.director.runningScene()->className(), "HelloWorld");
    EXPECT_FALSE(launch.director.inTransition());
}

TEST(GameApplication, LaunchWithSoundOffStartsNoMusic) {
    Launch launch;
    MUSIC = 0;
    launch.app.launchFinished(launch.director);
    for (const std::string& call : launch.audio()) EXPECT_NE(call, "playMusic news_intro.mp3");
}

TEST(GameApplication, HintsComeFromTheStoreAndAreZeroWhenNeverStored) {
    struct Case {
        const char* name;
        const char* contents;  // null: no store file at all
        int hints;
    };
    const Case cases[] = {
        {"no_file", nullptr, 0},
        {"seven", "get_Hints=7\n", 7},
        {"other_key", "something_else=3\n", 0},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        Launch launch;
        const std::string path = dir.file(std::string("store_") + c.name);
        // For a null entry nothing is written, so load() gets the path of a file that does not
        // exist.
        if (c.contents) dir.write(std::string("store_") + c.name, c.contents);
        launch.director.store().load(path);
        launch.app.launchFinished(launch.director);
        EXPECT_EQ(HINTS, c.hints) << c.name;
    }
}

TEST(GameApplication, BackgroundAndForegroundPauseAndResumeSoundOnlyWhenItIsOn) {
    struct Case {
        int music;
        std::vector<std::string> background, foreground;
    };
    const Case cases[] = {
        {1, {"pauseMusic", "pauseAllEffects"}, {"resumeMusic", "resumeAllEffects"}},
        {0, {}, {}},
    };
    for (const Case& c : cases) {
        Launch launch;
        launch.app.launchFinished(launch.director);
        // Set only after launch, so both cases launch with sound on; clearing the log then drops
        // the launch's own calls.
        MUSIC = c.music;
        launch.backend.clearAudioLog();

        launch.app.enteredBackground(launch.director);
        EXPECT_FALSE(launch.director.isAnimating());
        EXPECT_EQ(launch.audio(), c.background) << "MUSIC " << c.music;
        launch.backend.clearAudioLog();

        launch.app.enteringForeground(launch.director);
        EXPECT_TRUE(launch.director.isAnimating());
        EXPECT_EQ(launch.audio(), c.foreground) << "MUSIC " << c.music;
    }
}

TEST(GameApplication, GlobalsAreExportedUnderTheirPlainNames) {
    struct Case {
        const char* name;
        int* address;
    };
    const Case cases[] = {
        {"MUSIC", &MUSIC},
        {"HINTS", &HINTS},
        {"SCORE", &SCORE},
        {"HOUR", &HOUR},
        {"MINUTE", &MINUTE},
        {"SECOUND", &SECOUND},
        {"LEVELSELECT", &LEVELSELECT},
        {"COMPLTEDLEVEL", &COMPLTEDLEVEL},
        {"LCMPLT", &LCMPLT},
    };
    for (const Case& c : cases) {
        // The lookup by plain string needs the symbols in the program's dynamic table, and
        // comparing addresses proves the name leads to the very variable the code uses.
        EXPECT_EQ(dlsym(RTLD_DEFAULT, c.name), static_cast<void*>(c.address)) << c.name;
        EXPECT_EQ(sizeof *c.address, 4u);
    }
}
