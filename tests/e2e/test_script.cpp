// The script reader: a table of good lines and what they mean, a table of bad lines
// and what the error says, the files it refuses, the order in which a script drives
// its host, and recordings that read back as the run they wrote down.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Script.h"
#include "ScriptRecorder.h"

namespace {

using K = ScriptCommand::Kind;

// Checks scripts in three directions: text to commands, commands to what a host is asked to do,
// and a host's calls back to text. Small builders make the commands that good lines should parse
// to, while bad lines are held against the exact error. For runs, run() parses a script,
// logItems() pulls items from a ScriptCursor until the end or a frame limit, and describe() turns
// them into strings that compare as a list. The recorder test closes the circle by feeding
// recorded text to parseScript() and logItems(). Script files and recording headers are tested
// separately.
ScriptCommand resized(int width, int height) {
    ScriptCommand c;
    c.kind = K::Resize;
    c.line = 1;
    c.width = width;
    c.height = height;
    return c;
}

// The arguments run the other way round from the script line, which gives the microseconds first:
// "step 0 3" is stepped(3, 0), three frames of no time. A line without a count means one frame, so
// "step 16702" is stepped(1, 16702).
ScriptCommand stepped(long long frames, engine::Micros step) {
    ScriptCommand c;
    c.kind = K::Step;
    c.line = 1;
    c.frames = frames;
    c.step = step;
    return c;
}

// For rows about the touch id, which cmd() leaves at its default. An id left out of the line reads
// as 0, so "cancel 7 8" and "cancel 7 8 0" mean the same touch.
ScriptCommand touched(K kind, float x, float y, int id) {
    ScriptCommand c;
    c.kind = kind;
    c.line = 1;
    c.x = x;
    c.y = y;
    c.touchId = id;
    return c;
}

// The order of the defaults decides how a row is written: a touch passes 0 frames before its x and
// y, a key code comes after three zeros, and a file after four. A wait has no field of its own; it
// is expected as frames at 60 a second.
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

// Several rows sit right on a limit. 8192 x 4096 is 33,554,432 pixels, exactly the most a frame
// may have, and 60000000 is the longest step; the bad table holds the values just past such
// limits. "wait 61" shows the conversion to frames: 61 x 60 = 3660.
TEST(ScriptParse, GoodLinesMeanWhatTheySay) {
    const GoodLine table[] = {
        {"wait 1", cmd(K::Wait, 60)},
        {"wait 0.5", cmd(K::Wait, 30)},
        {"wait 0", cmd(K::Wait, 0)},
        {"wait 0.0083", cmd(K::Wait, 0)},  // 0.498 frames rounds down
        {"wait 0.0084", cmd(K::Wait, 1)},  // 0.504 frames rounds up
        {"wait 61", cmd(K::Wait, 3660)},
        {"frames 14", cmd(K::Frames, 14)},
        {"step 16702", stepped(1, 16702)},
        {"step 0 3", stepped(3, 0)},
        {"step 60000000 0", stepped(0, 60000000)},
        {"tap 512 384", cmd(K::Tap, 0, 512, 384)},
        {"down 10.5 -3", cmd(K::Down, 0, 10.5f, -3)},
        {"move 1 2", cmd(K::Move, 0, 1, 2)},
        {"up 1366 768", cmd(K::Up, 0, 1366, 768)},
        {"down 1 2 3", touched(K::Down, 1, 2, 3)},
        {"up 0.100000001 2 0", touched(K::Up, 0.1f, 2, 0)},
        {"cancel 7 8 2", touched(K::Cancel, 7, 8, 2)},
        {"cancel 7 8", touched(K::Cancel, 7, 8, 0)},
        {"key back", cmd(K::Key, 0, 0, 0, 6)},
        {"key 13", cmd(K::Key, 0, 0, 0, 13)},
        {"background", cmd(K::Background)},
        {"foreground", cmd(K::Foreground)},
        {"resize 800 600", resized(800, 600)},
        {"resize 1 8192", resized(1, 8192)},
        {"resize 8192 4096", resized(8192, 4096)},
        {"screenshot out/title.png", cmd(K::Screenshot, 0, 0, 0, 0, "out/title.png")},
        {"screenshot my shot.png", cmd(K::Screenshot, 0, 0, 0, 0, "my shot.png")},
        {"screenshot a..b/..c.png", cmd(K::Screenshot, 0, 0, 0, 0, "a..b/..c.png")},
        // A byte-order mark, as an editor saves it (before: "unknown command '\ufeffwait'").
        {"\xef\xbb\xbfwait 1", cmd(K::Wait, 60)},
        {"state", cmd(K::State)},
        {"quit", cmd(K::Quit)},
        {"  \ttap   1\t2   # trailing comment\r", cmd(K::Tap, 0, 1, 2)},
    };
    ScriptCommand lastTouch = cmd(K::Cancel);
    // A bare "cancel" names no place, so the parser marks it with this flag and the cursor fills
    // in the touch when the script runs. cmd() has no parameter for the flag, which keeps this
    // case out of the table.
    lastTouch.lastTouch = true;
    std::vector<ScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(parseScript("cancel", commands, error)) << error;
    EXPECT_EQ(commands.at(0), lastTouch);
    for (const auto& row : table) {
        // A failed parse leaves no commands, so the test has to stop here rather than go on to
        // read commands[0].
        ASSERT_TRUE(parseScript(row.text, commands, error)) << row.text << ": " << error;
        // The vector is shared by the rows, so this also shows that a parse replaces the commands
        // of the one before instead of adding to them.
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
    // An empty script is a good one that does nothing. The vector still holds the two commands
    // from above, so the parse has to clear it.
    EXPECT_TRUE(parseScript("", commands, error));
    EXPECT_TRUE(commands.empty());
}

struct BadLine {
    // A std::string with a given length, because some rows hold a zero byte; a plain C string
    // would end there and the parser would not see it.
    std::string script;
    std::string error;
};

// The whole message is compared, so rewording one in the parser means changing it here. 8000 x
// 8000 passes the limit on a side but makes 64,000,000 pixels, over the 33,554,432 allowed. A
// quoted word is cut after 60 characters: "Wait" and 56 of the 100 x's, then three dots.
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
        {"step", "line 1: step takes MICROS and an optional number of frames"},
        {"step 1 2 3", "line 1: step takes MICROS and an optional number of frames"},
        {"step -1", "line 1: step wants microseconds from 0 to 60000000, got '-1'"},
        {"step 60000001", "line 1: step wants microseconds from 0 to 60000000, got '60000001'"},
        {"step 16.5", "line 1: step wants microseconds from 0 to 60000000, got '16.5'"},
        {"step 16667 -1", "line 1: step wants a whole number of frames >= 0, got '-1'"},
        {"step 16667 2147483648", "line 1: step wants a whole number of frames >= 0, got '2147483648'"},
        {"tap 1", "line 1: tap takes X Y"},
        {"tap 1 2 3", "line 1: tap takes X Y"},
        {"down 1 2 3 4", "line 1: down takes X Y and an optional touch id"},
        {"down 1 2 -1", "line 1: down: the touch id is not a whole number >= 0: '-1'"},
        {"move 1 2 one", "line 1: move: the touch id is not a whole number >= 0: 'one'"},
        {"up 1e39 2", "line 1: up: X is not a number: '1e39'"},
        {"down x 2", "line 1: down: X is not a number: 'x'"},
        {"move 1 nan", "line 1: move: Y is not a number: 'nan'"},
        {"up 1,2", "line 1: up takes X Y and an optional touch id"},
        {"cancel now", "line 1: cancel takes no arguments, or X Y and an optional touch id"},
        {"quit 0", "line 1: quit takes no arguments"},
        {"key", "line 1: key takes 'back' or a key code"},
        {"key BACK", "line 1: key wants 'back' or a whole-number key code, got 'BACK'"},
        {"key 99999999999", "line 1: key wants 'back' or a whole-number key code, got '99999999999'"},
        {"screenshot", "line 1: screenshot takes a FILE.png"},
        {"screenshot shot.jpg", "line 1: screenshot wants a file ending in .png, got 'shot.jpg'"},
        {"resize 800", "line 1: resize takes W H"},
        {"resize 0 600", "line 1: resize wants W H, whole numbers from 1 to 8192, got '0' '600'"},
        {"resize 800 8193",
         "line 1: resize: 800x8193 is beyond the largest frame (8192 on a side, 33554432 pixels in all)"},
        {"resize 16384 16384",
         "line 1: resize: 16384x16384 is beyond the largest frame (8192 on a side, 33554432 pixels in all)"},
        {"resize 8000 8000",
         "line 1: resize: 8000x8000 is beyond the largest frame (8192 on a side, 33554432 pixels in all)"},
        {"resize 80.5 60", "line 1: resize wants W H, whole numbers from 1 to 8192, got '80.5' '60'"},
        // Not text: a binary file says so at the byte, instead of "unknown command '".
        {std::string("wait 1\n\x7f"
                     "ELF\0\1",
                     12),
         "line 2: not text (it holds the byte \\x7f)"},
        {std::string("tap 1 2\0", 8), "line 1: not text (it holds the byte \\x00)"},
        {"frames 1\n\x1b[31mtap 1 2", "line 2: not text (it holds the byte \\x1b)"},
        // Quoted words: control characters escaped, long ones cut.
        // Bytes of no UTF-8 character and the C1 controls too (U+009B starts a terminal
        // command as ESC [ does); before, only C0 controls and DEL were escaped.
        {"tap \xff\xfe 2", "line 1: tap: X is not a number: '\\xff\\xfe'"},
        {"tap \xc2\x9b"
         "31m 2",
         "line 1: tap: X is not a number: '\\xc2\\x9b31m'"},
        {"tap \x9b"
         "31m 2",
         "line 1: tap: X is not a number: '\\x9b31m'"},
        // A screenshot goes inside the screenshots folder, whoever wrote the script;
        // before, any path was written.
        {"screenshot ../victim/photos/holiday.png",
         "line 1: screenshot wants a path inside the screenshots folder (relative, without '..'), got "
         "'../victim/photos/holiday.png'"},
        {"screenshot shots/../../x.png",
         "line 1: screenshot wants a path inside the screenshots folder (relative, without '..'), got "
         "'shots/../../x.png'"},
        {"screenshot /home/someone/x.png",
         "line 1: screenshot wants a path inside the screenshots folder (relative, without '..'), got "
         "'/home/someone/x.png'"},
        // A recording takes none at all: the recorder never writes one.
        {"# hidden-ten recording, version 1: --size 800x600\nframes 2\nscreenshot title.png\n",
         "line 3: a recording takes no screenshots (the recorder never writes one)"},
        {"Wait" + std::string(100, 'x'), "line 1: unknown command 'Wait" + std::string(56, 'x') + "...'"},
        // Only a recording must end with a newline; a hand-written script may not.
        {"# hidden-ten recording, version 1: --size 800x600\nframes 2\ndown 512 30", "line 3: cut short"},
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

// Writes down what a script's items ask of its host, one line per item. Frames of
// other than 16,667 us show their step. A host that stops after `stopAfterFrames`
// frames takes no item but a tap's after that, as the loop does.
std::string describe(const ScriptItem& item) {
    using K = ScriptItem::Kind;
    using T = engine::InputEvent::Type;
    // The event matters for a resize as well as for input, since the new width and height travel
    // in its x and y.
    const engine::InputEvent& e = item.event;
    switch (item.kind) {
    case K::Frame: {
        std::string line = item.shown ? "frame*" : "frame";
        // A step is printed when it differs from the usual one, and it follows the star: a shown
        // frame of 5 microseconds reads "frame* 5".
        if (item.step != engine::kFrameStep60Hz) line.append(" ").append(std::to_string(item.step));
        return line;
    }
    case K::Resize:
        return "resize " + std::to_string(static_cast<int>(e.x)) + " " + std::to_string(static_cast<int>(e.y));
    case K::Screenshot: return "screenshot " + item.file;
    case K::State: return "state";
    case K::End: return "end";
    case K::Input: break;
    }
    switch (e.type) {
    case T::KeyUp: return "key " + std::to_string(e.key);
    case T::Background: return "background";
    case T::Foreground: return "foreground";
    default: break;
    }
    // Indexed by the numeric value of the event type, so the touch types must keep the values 0 to
    // 3 in this order. Other input types have to be answered in the switch above, before this
    // point is reached.
    static const char* names[] = {"down", "move", "up", "cancel"};
    // The casts drop the fraction, so 511.5 is logged as 511 and 0.1 as 0. A test that cares about
    // exact positions must compare the commands themselves.
    std::string line = std::string(names[static_cast<int>(e.type)]) + " " + std::to_string(static_cast<int>(e.x)) +
                       " " + std::to_string(static_cast<int>(e.y));
    // Touch 0 is left unmarked, so "down 1 2" in a log means id 0 and "down 1 2 #3" means id 3.
    if (e.touchId != 0) line.append(" #").append(std::to_string(e.touchId));
    return line;
}

// A negative limit means no limit: the run then goes on until the cursor gives End.
std::vector<std::string> logItems(const std::vector<ScriptCommand>& commands, int stopAfterFrames = -1) {
    ScriptCursor cursor(commands);
    std::vector<std::string> log;
    int frames = 0;
    for (;;) {
        // Asked before next(), so that no item is taken from the cursor and then lost. A tap gives
        // a down, a frame and an up; if its frame reaches the limit, midTap() keeps the loop going
        // until the up is out, as otherwise the touch would stay down.
        if (!cursor.midTap() && stopAfterFrames >= 0 && frames >= stopAfterFrames) break;
        const ScriptItem item = cursor.next();
        if (item.kind == ScriptItem::Kind::End) break;
        frames += item.kind == ScriptItem::Kind::Frame;
        log.push_back(describe(item));
    }
    // A run stopped by the limit may have items left, so the check that End repeats makes sense
    // just for a run without one.
    if (stopAfterFrames < 0) {
        EXPECT_EQ(cursor.next().kind, ScriptItem::Kind::End) << "End, and End ever after";
    }
    return log;
}

std::vector<std::string> run(const char* script, int stopAfterFrames = -1) {
    std::vector<ScriptCommand> commands;
    std::string error;
    // EXPECT rather than ASSERT, because googletest's fatal assertions cannot be used in a
    // function that returns a value. After a failed parse the list is empty, and so is the log.
    EXPECT_TRUE(parseScript(script, commands, error)) << error;
    return logItems(commands, stopAfterFrames);
}

using Log = std::vector<std::string>;

TEST(ScriptRun, TapIsDownOneFrameUpAndCancelUsesTheLastTouch) {
    // The bare cancel comes out as "cancel 3 4": the cursor follows the touch through its move,
    // and does not go back to where it went down at 1 2.
    EXPECT_EQ(run("tap 5 6\nframes 1\ndown 1 2\nmove 3 4\ncancel\nkey back\nresize 800 600\nstate"),
              (Log{"down 5 6", "frame", "up 5 6", "frame", "down 1 2", "move 3 4", "cancel 3 4", "key 6",
                   "resize 800 600", "state"}));
}

TEST(ScriptRun, StepsAndTouchIdsReachTheHost) {
    // The bare cancel follows touches with two ids. It takes the last one mentioned, id 0 at 6 7,
    // though touch 3 is also still down. "step 9" runs one frame, and "step 0 0" runs none and
    // leaves no trace in the log.
    EXPECT_EQ(run("step 20000 2\ndown 1 2 3\nstep 9\nmove 4 5 3\ndown 6 7\ncancel\nstep 0 0\ncancel 8 9 1"),
              (Log{"frame 20000", "frame 20000", "down 1 2 #3", "frame 9", "move 4 5 #3", "down 6 7", "cancel 6 7",
                   "cancel 8 9 #1"}));
    // A touch still down at the end: the run just ends.
    EXPECT_EQ(run("down 1 2 1\nstep 16667"), (Log{"down 1 2 #1", "frame"}));
}

// The cursor's progress: the commands begun of all, the whole once it is over.
TEST(ScriptRun, TheCursorCountsCommandsBegunAndEndsDone) {
    // Mixes commands that give several items, such as the tap and "step 9 2", with "frames 0",
    // which gives none. The wait of 0.05 seconds is 0.05 x 60 = 3 frames.
    const char* script = "key back\ntap 5 6\nwait 0.05\nframes 0\nstate\nscreenshot a.png\nstep 9 2\ndown 1 2\n";
    std::vector<ScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(parseScript(script, commands, error)) << error;
    ScriptCursor cursor(commands);
    std::size_t last = 0;
    int frames = 0;
    for (ScriptItem item = cursor.next(); item.kind != ScriptItem::Kind::End; item = cursor.next()) {
        // The position may stand still, since one command can give several items, but it must not
        // go back.
        EXPECT_GE(cursor.position(), last);
        last = cursor.position();
        frames += item.kind == ScriptItem::Kind::Frame;
        // Holds even for the last item, the down: the cursor counts as done once it has given End,
        // not when the last command has begun.
        EXPECT_FALSE(cursor.done());
    }
    EXPECT_EQ(frames, 6);  // the tap's frame, three of the wait, two steps
    EXPECT_TRUE(cursor.done());
    EXPECT_EQ(cursor.position(), cursor.size());
}

TEST(ScriptRun, OnlyTheFrameBeforeAScreenshotIsShown) {
    // A frame is shown when a screenshot follows before any other frame does, so the cursor has to
    // look ahead. The background between the second frame and a.png does not matter, nor do the up
    // and the state before b.png; the tap's own frame is the one shown for b.png.
    EXPECT_EQ(run("frames 2\nbackground\nscreenshot a.png\ntap 1 1\nstate\nscreenshot b.png\nframes 1\nframes 0"),
              (Log{"frame", "frame*", "background", "screenshot a.png", "down 1 1", "frame*", "up 1 1", "state",
                   "screenshot b.png", "frame"}));
    // Nothing to show when another frame comes before the screenshot.
    EXPECT_EQ(run("frames 1\nframes 1\nscreenshot c.png"), (Log{"frame", "frame*", "screenshot c.png"}));
    // Across commands that run no frame, and after a step.
    EXPECT_EQ(run("step 5 2\nframes 0\nwait 0\nstep 9 0\nkey 1\nscreenshot d.png"),
              (Log{"frame 5", "frame* 5", "key 1", "screenshot d.png"}));
}

TEST(ScriptRun, QuitAndAStopRequestEndTheRun) {
    // Quit leaves no line of its own in the log: the cursor answers it with End, and the five
    // frames after it are not run.
    EXPECT_EQ(run("frames 1\nquit\nframes 5"), (Log{"frame"}));
    // The wait is 600 frames long. The limit ends it after three, so the state command is not
    // reached.
    EXPECT_EQ(run("wait 10\nstate", 3), (Log{"frame", "frame", "frame"}));
}

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed at the end.
class ScriptFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps apart test processes that run at the same time, and the test's name
        // keeps apart the tests within one process.
        dir_ = fs::temp_directory_path() / ("script_files_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that crashed may have left under the same name; a folder that does not
        // exist is no error here.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(ScriptFiles, OnlyRegularFilesUpToTheLimitAreRead) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read below.
    std::ofstream(dir_ / "good.txt") << "wait 1\n";
    // A plain open of a pipe for reading waits for a writer, and none comes here. A reader that
    // opened it that way before checking its kind would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    std::ofstream(dir_ / "big.txt").close();
    fs::resize_file(dir_ / "big.txt", kMaxScriptBytes + 1);  // sparse: costs no disk
    std::ofstream(dir_ / "limit.txt").close();
    // Exactly at the limit, so it must be read, while big.txt is one byte over. The file is all
    // zero bytes, which shows that readScriptFile() does not judge the contents; parseScript() is
    // what refuses a zero byte.
    fs::resize_file(dir_ / "limit.txt", kMaxScriptBytes);

    // An empty reason marks a file that must be read. The name "." leads to the test's own folder.
    const std::pair<const char*, const char*> table[] = {
        {"good.txt", ""},
        {"limit.txt", ""},
        {".", "a folder, not a file"},
        {"fifo", "not a regular file (a device, a pipe or a socket)"},
        {"big.txt", "larger than 16 MB"},
        {"missing.txt", "No such file or directory"},
    };
    for (const auto& [name, why] : table) {
        // The text starts out filled so that a refusal has to clear it, and a caller cannot go on
        // with the script it read before.
        std::string text = "stale", error;
        EXPECT_EQ(readScriptFile((dir_ / name).string(), text, error), *why == 0) << name;
        EXPECT_EQ(error, why) << name;
        if (*why) {
            EXPECT_TRUE(text.empty()) << name;
        }
    }
    std::string text, error;
    ASSERT_TRUE(readScriptFile((dir_ / "good.txt").string(), text, error));
    EXPECT_EQ(text, "wait 1\n");
    // Reading /dev/zero never comes to an end, so it has to be refused for its kind and not by
    // counting what was read.
    EXPECT_FALSE(readScriptFile("/dev/zero", text, error));
    EXPECT_EQ(error, "not a regular file (a device, a pipe or a socket)");
}

// A recording of the calls a run made, read back and run: the same calls in the same
// order, with equal steps gathered into one line.
TEST(ScriptRecorderTest, ARecordingReplaysTheCallsItWroteDown) {
    // Together, text and pending are the whole recording at any moment: text is settled, and
    // pending is the last line, which may still change.
    std::string text = recordingHeader("1.2.3", {"--size", "1366x768", "--level", "3"}), pending;
    ScriptRecorder recorder([&](const std::string& done, const std::string& tail) {
        // Never shorter than the pending line it replaces, so a file can be rewritten in place.
        EXPECT_GE(done.size() + tail.size(), pending.size()) << done << tail;
        text += done;
        // Replaced, not appended, because the tail is a new version of the same line. Appending it
        // would leave earlier frame counts in the recording beside the final one.
        pending = tail;
    });
    using T = engine::InputEvent::Type;
    const auto touch = [](T type, float x, float y, int id) {
        engine::InputEvent e{type, x, y};
        e.touchId = id;
        return e;
    };
    const auto key = [](int code) {
        engine::InputEvent e{T::KeyUp};
        e.key = code;
        return e;
    };
    for (int i = 0; i < 90; ++i) recorder.frame(engine::kFrameStep60Hz);
    // Frames are still being gathered, so the count stays in the tail. The touch that follows ends
    // the group, and the line moves into the settled text.
    EXPECT_EQ(pending, "frames 90\n");  // up to the last frame, even if the run ends here
    recorder.input(touch(T::TouchDown, 512, 300, 0));
    recorder.frame(16702);
    recorder.input(touch(T::TouchMove, 0.1f, 1366.3333f, 2));
    recorder.frame(16650);
    // Equal to the step before, so both become "step 16650 2". The single frame of 16702 is
    // written without a count.
    recorder.frame(16650);
    recorder.input(key(6));
    recorder.input({T::Background});
    // A frame of no time is still a frame and is written as "step 0"; dropping it would make the
    // replay one frame short.
    recorder.frame(0);
    recorder.input({T::Foreground});
    recorder.input({T::Resize, 800, 600});
    recorder.state();
    recorder.input(touch(T::TouchUp, 511.5f, 300, 0));
    recorder.input(touch(T::TouchCancel, 3, 4, 2));
    recorder.input({T::Quit});  // left to finish()
    // This frame comes after the quit input but is written before the "quit" line. Had the line
    // been written at once, a replay would end one frame early.
    recorder.frame(engine::kFrameStep60Hz);
    recorder.finish();
    recorder.frame(5);  // after finish: nothing
    recorder.input(key(1));
    // finish() settles the last line too, so nothing is left that could be lost or rewritten.
    EXPECT_EQ(pending, "");

    EXPECT_EQ(text,
              "# hidden-ten recording, version 1.2.3: --size 1366x768 --level 3\n"
              "frames 90\ndown 512 300 0\nstep 16702\nmove 0.1 1366.3333 2\nstep 16650 2\nkey 6\nbackground\n"
              "step 0\nforeground\nresize 800 600\nstate\nup 511.5 300 0\ncancel 3 4 2\nframes 1\nquit\n");

    std::vector<ScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(parseScript(text, commands, error)) << error;
    // The 90 frames written as one line come back as 90 separate items. The closing "quit" adds
    // nothing to the list, as it ends the run.
    std::vector<std::string> expected(90, "frame");
    for (const char* line :
         {"down 512 300", "frame 16702", "move 0 1366 #2", "frame 16650", "frame 16650", "key 6", "background",
          "frame 0", "foreground", "resize 800 600", "state", "up 511 300", "cancel 3 4 #2", "frame"})
        expected.emplace_back(line);
    EXPECT_EQ(logItems(commands), expected);
    // The pixels read back as exactly the floats written.
    EXPECT_EQ(commands[3].x, 0.1f);
    // Index 3 is the move: "frames 90", the down and "step 16702" come before it, and the header
    // is a comment that gives no command. The log compared above cuts off fractions, so it could
    // not show a loss here.
    EXPECT_EQ(commands[3].y, 1366.3333f);
}

TEST(ScriptRecorderTest, HeadersReadBackAndDamagedOnesNameTheFault) {
    RecordingHeader header;
    std::string error;
    ASSERT_TRUE(readRecordingHeader("# hidden-ten recording, version 1.0.0: --size 844x390 --shape keep\r\nframes 1",
                                    header, error))
        << error;
    EXPECT_EQ(header.version, "1.0.0");
    // The header line ends in a carriage return and a newline, and neither may stick to the last
    // option, "keep".
    EXPECT_EQ(header.options, (std::vector<std::string>{"--size", "844x390", "--shape", "keep"}));
    ASSERT_TRUE(readRecordingHeader("# hidden-ten recording, version 2:", header, error));
    // The header still held four options from the reading before, so a new reading has to replace
    // them.
    EXPECT_TRUE(header.options.empty());

    // A hand-written script has no header, and that is no fault.
    for (const char* script : {"", "wait 1", "# hidden ten recording", "frames 1\n# hidden-ten recording, version"}) {
        EXPECT_FALSE(readRecordingHeader(script, header, error)) << script;
        // The error tells two kinds of false apart: empty means there is no header, and a message
        // means there is a damaged one. The last script shows that a header below the first line
        // counts as an ordinary comment.
        EXPECT_EQ(error, "") << script;
    }
    // These rows start with the exact opening words of a header, which is what turns a mismatch
    // into a fault. "# hidden ten recording" above lacks the hyphen and passes as a plain comment.
    const std::pair<const char*, const char*> damaged[] = {
        {"# hidden-ten recording", "line 1: a recording's header reads '# hidden-ten recording, version V: OPTIONS'"},
        {"# hidden-ten recording, version : --level 2",
         "line 1: a recording's header reads '# hidden-ten recording, version V: OPTIONS'"},
        {"# hidden-ten recording version 1: --level 2",
         "line 1: a recording's header reads '# hidden-ten recording, version V: OPTIONS'"},
        {"# hidden-ten recording, version 1: --store s.txt",
         "line 1: a recording's header names only --size, --level and --shape, not '--store'"},
        {"# hidden-ten recording, version 1: --level", "line 1: --level has no value"},
    };
    for (const auto& [script, why] : damaged) {
        EXPECT_FALSE(readRecordingHeader(script, header, error)) << script;
        EXPECT_EQ(error, why) << script;
    }
}

}  // namespace
