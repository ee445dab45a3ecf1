// The one loop (platform/host/Run.h) with a script: a budget that every command counts
// against, and a quit in the platform's events before a screenshot's own frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/HeadlessBackend.h"
#include "engine/Log.h"
#include "engine/TestFiles.h"
#include "platform/host/GameHost.h"
#include "platform/host/Run.h"
#include "support/TraceCapture.h"

namespace {

// A headless backend that keeps pixels (its screenshots are counted, not written) and
// whose event queue gives Quit when told.
class ScreenBackend : public engine::HeadlessBackend {
public:
    bool quitNext = false;
    std::vector<std::string> saved;
    bool pollEvent(engine::InputEvent& e) override {
        if (!quitNext) return HeadlessBackend::pollEvent(e);
        quitNext = false;
        e = {engine::InputEvent::Type::Quit};
        return true;
    }
    bool saveScreenshot(const std::string& path, std::string&) override {
        saved.push_back(path);
        return true;
    }
};

class RunTest : public testing::Test {
protected:
    RunTest() {
        engine::setLogQuiet(true);
        GameHost::Setup setup;
        setup.assetRoot = HIDDEN_TEN_ASSET_DIR;
        setup.storePath = dir.file("store");
        std::string error;
        EXPECT_TRUE(host.bringUp(backend, setup, error)) << error;
        trace.attach(host.director());
    }
    std::vector<ScriptCommand> script(const std::string& text) {
        std::vector<ScriptCommand> commands;
        std::string error;
        EXPECT_TRUE(parseScript(text, commands, error)) << error;
        return commands;
    }
    TempFolder dir;
    ScreenBackend backend;
    TraceCapture trace;  // outlives the host's director
    GameHost host;
    Options options;
};

// Commands that run no frame count against the budget as frames do: a turn ends once it
// is spent, whatever the lines are, and the next turn goes on where it stopped.
TEST_F(RunTest, EveryCommandCountsAgainstATurnsBudget) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "state\n";
    text += "frames 1\n";
    const auto commands = script(text);
    options.mode = Options::Mode::Offscreen;
    ::Run run(options, backend, host);
    Scripted driver(run, commands);
    int turns = 0;
    std::optional<int> status;
    while (!status) {
        int asked = 0;
        driver.startTurn([&asked] { return ++asked > 10; });  // ten items a turn
        status = run.loop(driver);
        ++turns;
        ASSERT_LE(turns, 200);
    }
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(trace.lines("state").size(), 1000u);
    EXPECT_EQ(host.director().frameCount(), 1u);
    EXPECT_GE(turns, 90) << "a turn ran far more than its budget";
}

// A turn never ends between a frame and the screenshot that needs it.
TEST_F(RunTest, ATurnDoesNotEndBetweenAFrameAndItsScreenshot) {
    const auto commands = script("frames 1\nstate\nscreenshot a.png\nframes 1\n");
    options.mode = Options::Mode::Offscreen;
    ::Run run(options, backend, host);
    run.hasPixels = true;
    Scripted driver(run, commands);
    driver.startTurn([] { return true; });  // spent from the first item on
    EXPECT_FALSE(run.loop(driver).has_value());
    EXPECT_EQ(backend.saved, std::vector<std::string>{"a.png"});
    EXPECT_EQ(host.director().frameCount(), 1u);
}

// A window-mode script that starts with a screenshot runs one frame to draw it; a quit
// that arrives in the events before that frame ends the run with neither.
TEST_F(RunTest, AQuitBeforeAScreenshotsOwnFrameRunsNoFrame) {
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "no quit");
        backend.saved.clear();
        const std::uint64_t before = host.director().frameCount();
        const auto commands = script("screenshot a.png\nframes 3\n");
        options.mode = Options::Mode::Window;
        ::Run run(options, backend, host);
        run.hasPixels = true;
        Scripted driver(run, commands);
        backend.quitNext = quit;
        EXPECT_EQ(run.loop(driver), 0);
        EXPECT_EQ(host.director().frameCount() - before, quit ? 0u : 4u);
        EXPECT_EQ(backend.saved.size(), quit ? 0u : 1u);
    }
}

}  // namespace
