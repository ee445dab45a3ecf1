// Two games in one process: each GameHost has its own director, trace, application,
// scenes and particle seeds, so a game run after another, or beside another with their
// frames interleaved, writes the same trace and draws the same pictures as a game run
// alone.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "engine/HeadlessBackend.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TestFiles.h"
#include "platform/host/GameHost.h"
#include "scenes/Layout.h"
#include "scenes/level/LevelLayer.h"
#include "support/FileText.h"

namespace {

using engine::InputEvent;
using engine::kFrameStep60Hz;

// One frame's worth of the plan: a touch at a design point (or at a hidden object of
// the running level), some frames of waiting, a state line, a trip to the background.
struct Step {
    enum Kind { Down, Up, DownOnObject, UpOnObject, Wait, State, Background, Foreground } kind;
    engine::Vec2 at{};
    int count = 1;  // frames to wait; the object's index
};

// The title's play button, the first level, a find, a miss, the hint, a pause and
// its resume, and the background: scene changes, host calls, log lines, sounds,
// particles, timers and actions.
const std::vector<Step> kPlan = {
    {Step::Wait, {}, 120},  // the play button slides in
    {Step::Down, layout::kTitlePlay},
    {Step::Up, layout::kTitlePlay},
    {Step::Wait, {}, 60},
    {Step::State},
    {Step::Down, layout::kSelectSlots[0]},
    {Step::Up, layout::kSelectSlots[0]},
    {Step::Wait, {}, 60},
    {Step::DownOnObject, {}, 0},
    {Step::UpOnObject, {}, 0},
    {Step::Wait, {}, 20},
    {Step::Down, {600, 700}},
    {Step::Up, {600, 700}},
    {Step::Down, layout::kLevelHintEye},
    {Step::Up, layout::kLevelHintEye},
    {Step::Wait, {}, 90},
    {Step::State},
    {Step::Background},
    {Step::Foreground},
    {Step::Down, layout::kLevelPause},
    {Step::Up, layout::kLevelPause},
    {Step::Wait, {}, 30},
    {Step::Down, layout::kPopupResume},
    {Step::Up, layout::kPopupResume},
    {Step::Wait, {}, 120},
    {Step::State},
};

// A game on its own headless frame, walking the plan one frame per call.
class Game {
public:
    Game(const std::string& storePath, const std::string& tracePath) : backend_({1024, 768}) {
        GameHost::Setup setup;
        setup.assetRoot = HIDDEN_TEN_ASSET_DIR;
        setup.storePath = storePath;
        setup.tracePath = tracePath;
        std::string error;
        EXPECT_TRUE(host_.bringUp(backend_, setup, error)) << error;
    }

    bool done() const { return next_ >= kPlan.size(); }

    // Runs the plan up to and including its next frame.
    void stepOnce() {
        while (!done()) {
            const Step& s = kPlan[next_];
            if (s.kind == Step::State) {
                host_.director().traceState();
                ++next_;
                continue;
            }
            if (s.kind == Step::Wait) {
                if (++waited_ >= s.count) {
                    waited_ = 0;
                    ++next_;
                }
            } else {
                host_.apply(event(s));
                ++next_;
            }
            backend_.advance(kFrameStep60Hz);
            host_.frame(kFrameStep60Hz);
            return;
        }
    }

    std::uint64_t drawnHash() const { return backend_.drawnVertexHash(); }

private:
    InputEvent event(const Step& s) {
        using T = InputEvent::Type;
        switch (s.kind) {
        case Step::Background: return {T::Background};
        case Step::Foreground: return {T::Foreground};
        default: break;
        }
        engine::Vec2 world = s.at;
        if (s.kind == Step::DownOnObject || s.kind == Step::UpOnObject) {
            auto* level = host_.director().runningScene()->layerAs<LevelLayer>();
            EXPECT_NE(level, nullptr) << "no level running";
            if (level != nullptr) {
                const engine::Rect box = level->objectSprites[s.count]->boundingBox();
                world = {box.x + box.width / 2, box.y + box.height / 2};
            }
        }
        const engine::Vec2 window = host_.director().worldToWindow(world);
        const bool down = s.kind == Step::Down || s.kind == Step::DownOnObject;
        return {down ? T::TouchDown : T::TouchUp, window.x, window.y};
    }

    engine::HeadlessBackend backend_;
    GameHost host_;
    std::size_t next_ = 0;
    int waited_ = 0;
};

class TwoGames : public testing::Test {
protected:
    TwoGames() {
        engine::setLogQuiet(true);
        MUSIC = 1;
        std::ofstream(store) << "get_Hints=4\n";
    }
    ~TwoGames() override { MUSIC = 1; }

    struct Outcome {
        std::string trace;
        std::uint64_t drawn;
    };
    Outcome alone(const std::string& name) {
        const std::string path = dir.file(name);
        std::uint64_t drawn = 0;
        {
            Game game(store, path);
            while (!game.done()) game.stepOnce();
            drawn = game.drawnHash();
        }
        return {readAll(path), drawn};
    }

    TempFolder dir;
    const std::string store = dir.file("store.txt");
};

TEST_F(TwoGames, OneAfterTheOtherAndSideBySideWriteTheTraceOfAGameAlone) {
    const Outcome first = alone("first.jsonl");
    const Outcome second = alone("second.jsonl");

    Outcome left, right;
    {
        Game a(store, dir.file("left.jsonl"));
        Game b(store, dir.file("right.jsonl"));
        while (!a.done() || !b.done()) {
            a.stepOnce();
            b.stepOnce();
        }
        left.drawn = a.drawnHash();
        right.drawn = b.drawnHash();
    }
    left.trace = readAll(dir.file("left.jsonl"));
    right.trace = readAll(dir.file("right.jsonl"));

    // The plan went where it was meant to: into level 1, a find, the hint, the pause.
    for (const char* part : {"\"scene\":\"Level_Screen\"", "\"scene\":\"LevelScreen_1\"", "\"event\":\"host\"",
                             "\"file\":\"Correct_tap.mp3\"", "\"file\":\"magical_stars.mp3\"", "\"objectState\":[101",
                             "\"op\":\"pauseAll\"", "x==>"})
        EXPECT_NE(first.trace.find(part), std::string::npos) << part << " missing from\n" << first.trace;
    EXPECT_EQ(second.trace, first.trace);
    EXPECT_EQ(left.trace, first.trace);
    EXPECT_EQ(right.trace, first.trace);
    EXPECT_EQ(second.drawn, first.drawn);
    EXPECT_EQ(left.drawn, first.drawn);
    EXPECT_EQ(right.drawn, first.drawn);
}

}  // namespace
