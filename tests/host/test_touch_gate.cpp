// Touches on a game whose files are still coming in, as the browser host brings them:
// the real game over in-memory files, the level select's files or a level's held
// back. The touch that opens the scene waits for its files and then opens it; touches
// begun meanwhile reach no screen; touches that open nothing missing pass at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "engine/HeadlessBackend.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "platform/host/GameHost.h"
#include "platform/host/TouchGate.h"
#include "scenes/menu/HelloWorld.h"
#include "scenes/menu/Level_Screen.h"
#include "support/HeadlessRun.h"
#include "support/MemoryFiles.h"

namespace {

namespace fs = std::filesystem;
using engine::InputEvent;

class TouchGateTest : public testing::Test {
protected:
    TouchGateTest() {
        engine::setLogQuiet(true);
        MUSIC = 1;
        for (const auto& entry : fs::directory_iterator(HIDDEN_TEN_ASSET_DIR))
            if (entry.is_regular_file()) files.addAsset("mem", entry.path().filename().string());
        GameHost::Setup setup;
        setup.assetRoot = "mem";
        std::string error;
        EXPECT_TRUE(host.bringUp(backend, setup, error)) << error;
        host.watch({[this](const InputEvent& e) { delivered.push_back(e); }, {}});
    }

    // A level's files are the ones named after it ("L3_bg.png"), as the page groups them.
    bool levelIn(int level) const { return files.files.count("mem/L" + std::to_string(level) + "_bg.png") != 0; }
    void holdBackLevel(int level) {
        const std::string prefix = "mem/L" + std::to_string(level) + "_";
        std::erase_if(files.files, [&](const auto& f) { return f.first.rfind(prefix, 0) == 0; });
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            gate.release(host);
            backend.advance(engine::kFrameStep60Hz);
            host.frame(engine::kFrameStep60Hz);
        }
    }
    void touch(InputEvent::Type type, engine::Vec2 window, int id = 0) {
        InputEvent e{type};
        e.x = window.x;
        e.y = window.y;
        e.touchId = id;
        gate.touch(e, host);
    }
    // A tap on what the running scene shows: down, a frame, up, a frame.
    void tap(const engine::Node* node, int id = 0) {
        const engine::Vec2 at = host.director().worldToWindow(HeadlessRun::centre(node));
        touch(InputEvent::Type::TouchDown, at, id);
        frames(1);
        touch(InputEvent::Type::TouchUp, at, id);
        frames(1);
    }
    std::string scene() { return host.director().runningScene()->className(); }
    template <class T>
    T& layer() {
        return *host.director().runningScene()->layerAs<T>();
    }

    MemoryFiles files;
    engine::HeadlessBackend backend{{1024, 768}, files};
    GameHost host;
    bool menuIn = true;
    std::vector<NextScene> asked;
    TouchGate gate{[this](const NextScene& next) {
        asked.push_back(next);
        return next.kind == NextScene::Kind::LevelSelect ? menuIn : levelIn(next.level);
    }};
    std::vector<InputEvent> delivered;
};

TEST_F(TouchGateTest, PlayTappedAgainWhileTheLevelSelectWaitsOpensItOnceAndNoLevel) {
    menuIn = false;
    frames(120);  // the play button has slid in
    HelloWorld& title = layer<HelloWorld>();
    tap(title.playButton);
    EXPECT_TRUE(gate.holding());
    tap(title.playButton);
    tap(title.playButton, 1);
    frames(30);
    EXPECT_EQ(scene(), "HelloWorld");
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(asked.back(), NextScene{NextScene::Kind::LevelSelect});

    menuIn = true;
    frames(60);
    EXPECT_FALSE(gate.holding());
    EXPECT_EQ(scene(), "Level_Screen");
    // Only the first tap's down and up reached the game; the level select got nothing.
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].type, InputEvent::Type::TouchDown);
    EXPECT_EQ(delivered[1].type, InputEvent::Type::TouchUp);
    frames(120);
    EXPECT_EQ(scene(), "Level_Screen");
}

TEST_F(TouchGateTest, ALevelWithoutItsFilesWaitsForThemWhileOtherButtonsStillAnswer) {
    holdBackLevel(3);
    frames(120);
    tap(layer<HelloWorld>().playButton);
    frames(60);
    ASSERT_EQ(scene(), "Level_Screen");

    // The next page's button opens nothing: it answers at once.
    Level_Screen& select = layer<Level_Screen>();
    delivered.clear();
    tap(select.pageNextButton);
    EXPECT_EQ(delivered.size(), 2u);
    EXPECT_EQ(select.currentPage, 2);
    tap(select.pageBackButton);
    frames(60);
    ASSERT_EQ(select.currentPage, 1);

    // Level 3 waits; level 1 tapped meanwhile is dropped, not opened after it.
    delivered.clear();
    tap(select.levelButtons[2]);
    EXPECT_EQ(asked.back(), (NextScene{NextScene::Kind::Level, 3}));
    tap(select.levelButtons[0]);
    frames(30);
    EXPECT_TRUE(gate.holding());
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(scene(), "Level_Screen");

    for (const auto& entry : fs::directory_iterator(HIDDEN_TEN_ASSET_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("L3_", 0) == 0) files.addAsset("mem", name);
    }
    frames(60);
    EXPECT_EQ(scene(), "LevelScreen_3");
    EXPECT_EQ(delivered.size(), 2u);
}

// Input is off during a transition: a level's button tapped while the level select
// fades in is not held for later, where it would open the level after all.
TEST_F(TouchGateTest, ATouchDuringATransitionIsNeverHeld) {
    holdBackLevel(3);
    frames(120);
    tap(layer<HelloWorld>().playButton);
    ASSERT_TRUE(host.director().inTransition());
    tap(layer<Level_Screen>().levelButtons[2]);
    EXPECT_FALSE(gate.holding());
    for (const auto& entry : fs::directory_iterator(HIDDEN_TEN_ASSET_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("L3_", 0) == 0) files.addAsset("mem", name);
    }
    frames(120);
    EXPECT_EQ(scene(), "Level_Screen");
}

TEST_F(TouchGateTest, AFingerDownBeforeTheHoldStillEndsAndOneBegunDuringItNeverArrives) {
    menuIn = false;
    frames(120);
    HelloWorld& title = layer<HelloWorld>();
    const engine::Vec2 elsewhere{20, 20};  // the title's background: opens nothing
    touch(InputEvent::Type::TouchDown, elsewhere, 1);
    frames(1);
    tap(title.playButton);  // held
    touch(InputEvent::Type::TouchDown, elsewhere, 2);
    touch(InputEvent::Type::TouchMove, elsewhere, 2);
    touch(InputEvent::Type::TouchUp, elsewhere, 1);
    frames(1);
    menuIn = true;
    frames(2);
    touch(InputEvent::Type::TouchUp, elsewhere, 2);
    frames(60);
    std::vector<std::pair<InputEvent::Type, int>> got;
    for (const InputEvent& e : delivered) got.emplace_back(e.type, e.touchId);
    using T = InputEvent::Type;
    const std::vector<std::pair<T, int>> want{{T::TouchDown, 1}, {T::TouchUp, 1}, {T::TouchDown, 0}, {T::TouchUp, 0}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(scene(), "Level_Screen");
}

}  // namespace
