#pragma once
// Scripts: the text that drives a run, read whole and then run command by command.
// Needs no SDL and no file system beyond readScriptFile, so every host can use it
// (the desktop program, the browser host, tests).
//
// One command a line, '#' starts a comment. Coordinates are window pixels, y down.
//   wait SECONDS       round(SECONDS x 60) frames of 16,667 us
//   frames N           N frames of 16,667 us
//   step MICROS [N]    N frames (default 1) of MICROS microseconds each
//   tap X Y            down X Y, one frame, up X Y (touch id 0)
//   down|move|up X Y [ID]   one touch phase of touch ID (default 0)
//   cancel [X Y [ID]]  cancel a touch; bare, the last touch at its last position
//   key back | key CODE, background, foreground, resize W H,
//   screenshot FILE.png (a path inside the screenshots folder), state, quit
// A UTF-8 byte-order mark at the start is skipped.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Backend.h"
#include "engine/Time.h"

struct ScriptCommand {
    enum class Kind {
        Wait,
        Frames,
        Step,
        Tap,
        Down,
        Move,
        Up,
        Cancel,
        Key,
        Background,
        Foreground,
        Resize,
        Screenshot,
        State,
        Quit
    };
    Kind kind = Kind::Quit;
    int line = 0;
    long long frames = 0;                          // Wait (round(seconds * 60)), Frames, Step
    engine::Micros step = engine::kFrameStep60Hz;  // Wait, Frames, Step: each frame's time step
    float x = 0, y = 0;                            // Tap, Down, Move, Up, Cancel
    int touchId = 0;                               // Down, Move, Up, Cancel
    bool lastTouch = false;                        // Cancel: the last touch, where it was
    int key = 0;                                   // Key: an engine key code ("back" is the back key)
    int width = 0, height = 0;                     // Resize: the new window or frame size in pixels
    std::string file;                              // Screenshot: relative to the screenshots folder
    friend bool operator==(const ScriptCommand&, const ScriptCommand&) = default;
};

// Largest step of one frame and largest script file. A recording of an hour of play
// on a real clock (one step line a frame) is about 3 MB.
inline constexpr engine::Micros kMaxScriptStep = 60'000'000;
inline constexpr std::size_t kMaxScriptBytes = 16u << 20;

// Reads a script file of at most kMaxScriptBytes through the engine's one read path
// (engine::diskFiles()). False with `error` (what is wrong, without the path) for a
// missing or unreadable file, a folder, anything but a regular file (a FIFO or a
// device is never opened for a blocking read) and a larger file.
bool readScriptFile(const std::string& path, std::string& text, std::string& error);

// `text` without the UTF-8 byte-order mark an editor may have put at its start.
std::string_view withoutByteOrderMark(std::string_view text);

// The words of a script line: what lies between spaces and tabs.
std::vector<std::string_view> splitWords(std::string_view line);

// How a recording's first line starts.
inline constexpr std::string_view kRecordingHeaderStart = "# hidden-ten recording";

// Parses a whole script. False with `error` = "line N: <what is wrong>" at the first
// malformed line: "not text" for a control character (a binary file), a screenshot
// path that is absolute or holds "..", and for a recording (a script that starts
// with its header) any screenshot and "cut short" for a last line without its newline.
bool parseScript(std::string_view text, std::vector<ScriptCommand>& commands, std::string& error);

// What a script asks of its host next. A host takes one at a time, so it can count
// each against a time budget (the browser's animation frame).
struct ScriptItem {
    enum class Kind { End, Frame, Input, Resize, Screenshot, State };
    Kind kind = Kind::End;
    engine::Micros step = 0;  // Frame: its time step
    bool shown = false;       // Frame: a screenshot follows it with no frame between
    // Input: a touch, a key, background or foreground as the platform gives them;
    // Resize: the window or frame's new size in x and y, as a user's resize gives it.
    engine::InputEvent event;
    std::string file;  // Screenshot
};

// A script read one item at a time: the input and the other commands before each
// frame, then the frame. A script that ends with a touch still down just ends (as a
// recording of a window closed mid-drag does); nothing is sent for it.
class ScriptCursor {
public:
    explicit ScriptCursor(const std::vector<ScriptCommand>& commands);
    // The next item; End, and End ever after, once the script is over (its end or `quit`).
    ScriptItem next();
    // Inside a tap: its frame and its up follow its down even in a run that is ending.
    bool midTap() const { return tapStage_ != 0; }
    bool done() const { return done_; }
    // How far it has come: the commands begun of all, for a progress bar.
    std::size_t position() const { return next_; }
    std::size_t size() const { return commands_.size(); }

private:
    const std::vector<ScriptCommand>& commands_;
    std::vector<bool> shownAfter_;  // a screenshot follows command i with no frame between
    std::size_t next_ = 0;          // the command running or next to run
    long long framesDone_ = 0;      // frames run of commands_[next_] (Wait, Frames, Step)
    int tapStage_ = 0;              // commands_[next_] is a tap: 1 its down given, 2 its frame too
    bool done_ = false;
    float lastX_ = 0, lastY_ = 0;
    int lastId_ = 0;
};
