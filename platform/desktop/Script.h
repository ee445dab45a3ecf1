#pragma once
#include <string>
#include <string_view>
#include <vector>

// One line of a script. Coordinates are window pixels, y down.
struct ScriptCommand {
    enum class Kind {
        Wait, Frames, Tap, Down, Move, Up, Cancel, Key, Background, Foreground, Resize, Screenshot, State, Quit
    };
    Kind kind = Kind::Quit;
    int line = 0;
    long long frames = 0;  // Wait (round(seconds * 60)) and Frames
    float x = 0, y = 0;    // Tap, Down, Move, Up
    int key = 0;           // Key: an engine key code ("back" is the back key)
    int width = 0, height = 0;  // Resize: the new window or frame size in pixels
    std::string file;      // Screenshot
    friend bool operator==(const ScriptCommand&, const ScriptCommand&) = default;
};

// Parses a whole script: one command a line, '#' starts a comment. False with
// `error` = "line N: <what is wrong>" at the first malformed line.
bool parseScript(std::string_view text, std::vector<ScriptCommand>& commands, std::string& error);

// What a script drives. Input and app hooks act at once; a queued touch or key takes
// effect in the next frame the host runs.
class ScriptHost {
public:
    enum class Touch { Down, Move, Up, Cancel };
    virtual ~ScriptHost() = default;
    // One 60 Hz frame of virtual time; `shown` when a screenshot follows it with no
    // frame between, so its picture is needed.
    virtual void frame(bool shown) = 0;
    virtual void touch(Touch phase, float x, float y) = 0;
    virtual void key(int code) = 0;
    virtual void background() = 0;
    virtual void foreground() = 0;
    // The window or frame takes this size, as when a user resizes the window.
    virtual void resize(int width, int height) = 0;
    virtual void screenshot(const std::string& file) = 0;
    virtual void state() = 0;
    // True when the run must end early (the window was closed).
    virtual bool stopRequested() { return false; }
};

// Runs the commands in order until `quit`, the end, or the host asks to stop.
// `tap X Y` is down, one frame, up; `cancel` cancels at the last touch's position.
void runScript(const std::vector<ScriptCommand>& commands, ScriptHost& host);
