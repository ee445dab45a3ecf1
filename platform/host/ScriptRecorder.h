#pragma once
// Recordings: a run written down as a script that replays it exactly. Needs no SDL
// and no file system, so every host can record (the desktop's --record writes the
// lines to a file, the browser host keeps them in memory).
//
// A recording starts with a header comment naming the program's version and the
// options that change what the run does, then holds every input as it reached the
// game and every frame's time step:
//
//   # hidden-ten recording, version 1.0.0: --size 1366x768 --level 3 --shape keep
//   frames 92             runs of 16,667 us frames
//   down 512 300 0        touch phases with the touch id
//   step 16702            one frame of 16,702 us; "step 16650 4" for four
//   up 512 300 0
//   quit                  the run ended here (a cut-off recording has no quit)
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Script.h"
#include "engine/Backend.h"
#include "engine/Time.h"
#include "engine/View.h"

// The options a recording's header may name; a replay takes them unless its own
// command line gives them.
inline constexpr std::string_view kRecordedOptions[] = {"--size", "--level", "--shape"};

// The header line (with its newline) for `options`, given as "--name", "value" pairs.
std::string recordingHeader(std::string_view version, const std::vector<std::string>& options);

// The options a recording's header names for a run on a `frame` of that size, opening
// `level` at launch (0: none) with pictures of `shape`: what its replay must match.
std::vector<std::string> recordedOptions(engine::Size frame, int level, engine::PictureShape shape);

// What a script's first line says when it is a recording's header.
struct RecordingHeader {
    std::string version;
    std::vector<std::string> options;  // "--name", "value" pairs, names from kRecordedOptions
};

// Reads the header from the first line of `script`. False with `error` empty when
// the script has none (a hand-written script); false with `error` = "line 1: ..."
// when the line starts as a header but is damaged or names another option.
bool readRecordingHeader(std::string_view script, RecordingHeader& header, std::string& error);

// Writes script lines as a run happens. Every call maps to one command, except
// frame(): equal steps in a row are gathered into one line, which grows until something
// else comes or finish().
//
// Each call hands `sink` two texts, both whole lines: `done`, to append to what was
// done before, and `pending`, the frames gathered since, which the next call's texts
// replace (they are never shorter). A file rewritten from where `pending` began, or a
// string kept beside the done text, is always a complete recording up to the last
// frame, so a run that crashes loses none of it.
class ScriptRecorder {
public:
    using Sink = std::function<void(const std::string& done, const std::string& pending)>;
    explicit ScriptRecorder(Sink sink) : sink_(std::move(sink)) {}
    ~ScriptRecorder() = default;
    ScriptRecorder(const ScriptRecorder&) = delete;
    ScriptRecorder& operator=(const ScriptRecorder&) = delete;

    void frame(engine::Micros dt);
    // A platform event as the game gets it: a touch phase (with its id), a key, the
    // background and foreground, a resize. Quit is left to finish().
    void input(const engine::InputEvent& event);
    // A script's `state` command, so the replay writes its state line at the same moment.
    void state();
    // Writes the pending frames and `quit`; nothing is written after it.
    void finish();

private:
    void line(const std::string& text);
    std::string framesLine() const;
    Sink sink_;
    engine::Micros step_ = 0;
    long long pending_ = 0;  // frames of step_ in the pending line
    bool finished_ = false;
};
