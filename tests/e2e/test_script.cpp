// The script reader: a table of good lines and what they mean, a table of bad lines
// and what the error says, and the order in which a script drives its host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Script.h"

namespace {

using K = ScriptCommand::Kind;

ScriptCommand resized(int width, int height) {
    ScriptCommand c;
    c.kind = K::Resize;
    c.line = 1;
    c.width = width;
    c.height = height;
    return c;
}

ScriptCommand cmd(K kind, long long frames = 0, float x = 0, float y = 0, int key = 0, std::string file = "") {
    ScriptCommand c;
    c.kind = kind;
    c.line = 1;
    c.frames = frames;
    c.x = x;
    c.y = y;
    c.key = key;
    c.file = std::move(file);
    return c;
}

struct GoodLine {
    const char* text;
    ScriptCommand expected;
};

TEST(ScriptParse, GoodLinesMeanWhatTheySay) {
    const GoodLine table[] = {
        {"wait 1", cmd(K::Wait, 60)},
        {"wait 0.5", cmd(K::Wait, 30)},
        {"wait 0", cmd(K::Wait, 0)},
        {"wait 0.0083", cmd(K::Wait, 0)},  // 0.498 frames rounds down
        {"wait 0.0084", cmd(K::Wait, 1)},  // 0.504 frames rounds up
        {"wait 61", cmd(K::Wait, 3660)},
        {"frames 14", cmd(K::Frames, 14)},
        {"tap 512 384", cmd(K::Tap, 0, 512, 384)},
        {"down 10.5 -3", cmd(K::Down, 0, 10.5f, -3)},
        {"move 1 2", cmd(K::Move, 0, 1, 2)},
        {"up 1366 768", cmd(K::Up, 0, 1366, 768)},
        {"cancel", cmd(K::Cancel)},
        {"key back", cmd(K::Key, 0, 0, 0, 6)},
        {"key 13", cmd(K::Key, 0, 0, 0, 13)},
        {"background", cmd(K::Background)},
        {"foreground", cmd(K::Foreground)},
        {"resize 800 600", resized(800, 600)},
        {"resize 1 16384", resized(1, 16384)},
        {"screenshot out/title.png", cmd(K::Screenshot, 0, 0, 0, 0, "out/title.png")},
        {"screenshot my shot.png", cmd(K::Screenshot, 0, 0, 0, 0, "my shot.png")},
        {"state", cmd(K::State)},
        {"quit", cmd(K::Quit)},
        {"  \ttap   1\t2   # trailing comment\r", cmd(K::Tap, 0, 1, 2)},
    };
    for (const auto& row : table) {
        std::vector<ScriptCommand> commands;
        std::string error;
        ASSERT_TRUE(parseScript(row.text, commands, error)) << row.text << ": " << error;
        ASSERT_EQ(commands.size(), 1u) << row.text;
        EXPECT_EQ(commands[0], row.expected) << row.text;
    }
}

TEST(ScriptParse, CommentsAndBlankLinesAreSkippedButCounted) {
    std::vector<ScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(parseScript("# a script\n\nwait 1\n   \n# more\ntap 1 2\n", commands, error)) << error;
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].line, 3);
    EXPECT_EQ(commands[1].line, 6);
    EXPECT_TRUE(parseScript("", commands, error));
    EXPECT_TRUE(commands.empty());
}

struct BadLine {
    const char* script;
    const char* error;
};

TEST(ScriptParse, BadLinesNameTheLineAndTheFault) {
    const BadLine table[] = {
        {"jump 1 2", "line 1: unknown command 'jump'"},
        {"wait", "line 1: wait takes one number of seconds"},
        {"wait -1", "line 1: wait wants seconds >= 0, got '-1'"},
        {"wait soon", "line 1: wait wants seconds >= 0, got 'soon'"},
        {"wait inf", "line 1: wait wants seconds >= 0, got 'inf'"},
        {"wait 1 2", "line 1: wait takes one number of seconds"},
        {"wait 1e300", "line 1: wait of 1e300 seconds is too long"},
        {"frames 1.5", "line 1: frames wants a whole number >= 0, got '1.5'"},
        {"frames -2", "line 1: frames wants a whole number >= 0, got '-2'"},
        {"tap 1", "line 1: tap takes X Y"},
        {"tap 1 2 3", "line 1: tap takes X Y"},
        {"down x 2", "line 1: down: X is not a number: 'x'"},
        {"move 1 nan", "line 1: move: Y is not a number: 'nan'"},
        {"up 1,2", "line 1: up takes X Y"},
        {"cancel now", "line 1: cancel takes no arguments"},
        {"quit 0", "line 1: quit takes no arguments"},
        {"key", "line 1: key takes 'back' or a key code"},
        {"key BACK", "line 1: key wants 'back' or a whole-number key code, got 'BACK'"},
        {"key 99999999999", "line 1: key wants 'back' or a whole-number key code, got '99999999999'"},
        {"screenshot", "line 1: screenshot takes a FILE.png"},
        {"screenshot shot.jpg", "line 1: screenshot wants a file ending in .png, got 'shot.jpg'"},
        {"resize 800", "line 1: resize takes W H"},
        {"resize 0 600", "line 1: resize wants W H, whole numbers from 1 to 16384, got '0' '600'"},
        {"resize 800 16385", "line 1: resize wants W H, whole numbers from 1 to 16384, got '800' '16385'"},
        {"resize 80.5 60", "line 1: resize wants W H, whole numbers from 1 to 16384, got '80.5' '60'"},
        {"Wait 1", "line 1: unknown command 'Wait'"},
        {"wait 1\n\n# fine so far\ntap 1", "line 4: tap takes X Y"},
    };
    for (const auto& row : table) {
        std::vector<ScriptCommand> commands;
        std::string error;
        EXPECT_FALSE(parseScript(row.script, commands, error)) << row.script;
        EXPECT_EQ(error, row.error) << row.script;
        EXPECT_TRUE(commands.empty()) << row.script;
    }
}

// Records what a script asks of its host, one word per call.
class Recorder : public ScriptHost {
public:
    std::vector<std::string> log;
    int stopAfterFrames = -1;
    int frames = 0;
    void frame(bool shown) override {
        ++frames;
        log.push_back(shown ? "frame*" : "frame");
    }
    void touch(Touch phase, float x, float y) override {
        static const char* names[] = {"down", "move", "up", "cancel"};
        log.push_back(std::string(names[static_cast<int>(phase)]) + " " + std::to_string(static_cast<int>(x)) + " " +
                      std::to_string(static_cast<int>(y)));
    }
    void key(int code) override { log.push_back("key " + std::to_string(code)); }
    void background() override { log.push_back("background"); }
    void foreground() override { log.push_back("foreground"); }
    void resize(int width, int height) override {
        log.push_back("resize " + std::to_string(width) + " " + std::to_string(height));
    }
    void screenshot(const std::string& file) override { log.push_back("screenshot " + file); }
    void state() override { log.push_back("state"); }
    bool stopRequested() override { return stopAfterFrames >= 0 && frames >= stopAfterFrames; }
};

std::vector<std::string> run(const char* script, int stopAfterFrames = -1) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_TRUE(parseScript(script, commands, error)) << error;
    Recorder host;
    host.stopAfterFrames = stopAfterFrames;
    runScript(commands, host);
    return host.log;
}

using Log = std::vector<std::string>;

TEST(ScriptRun, TapIsDownOneFrameUpAndCancelUsesTheLastTouch) {
    EXPECT_EQ(run("tap 5 6\nframes 1\ndown 1 2\nmove 3 4\ncancel\nkey back\nresize 800 600\nstate"),
              (Log{"down 5 6", "frame", "up 5 6", "frame", "down 1 2", "move 3 4", "cancel 3 4", "key 6",
                   "resize 800 600", "state"}));
}

TEST(ScriptRun, OnlyTheFrameBeforeAScreenshotIsShown) {
    EXPECT_EQ(run("frames 2\nbackground\nscreenshot a.png\ntap 1 1\nstate\nscreenshot b.png\nframes 1\nframes 0"),
              (Log{"frame", "frame*", "background", "screenshot a.png", "down 1 1", "frame*", "up 1 1", "state",
                   "screenshot b.png", "frame"}));
    // Nothing to show when another frame comes before the screenshot.
    EXPECT_EQ(run("frames 1\nframes 1\nscreenshot c.png"), (Log{"frame", "frame*", "screenshot c.png"}));
}

TEST(ScriptRun, QuitAndAStopRequestEndTheRun) {
    EXPECT_EQ(run("frames 1\nquit\nframes 5"), (Log{"frame"}));
    EXPECT_EQ(run("wait 10\nstate", 3), (Log{"frame", "frame", "frame"}));
}

}  // namespace
