/*
 * Writes a run as script lines that parseScript can read back, and builds and reads the header
 * line that marks such a script as a recording. Frames of equal length are counted rather than
 * written one by one; the count becomes a line when the step changes or another command comes. The
 * sink is called with two texts: lines that are final, and the frame line still growing, which the
 * next call replaces or makes final. finish() ends the recording, and later calls write nothing.
 */
#include "ScriptRecorder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/Numbers.h"
#include "engine/Readable.h"

namespace {

constexpr std::string_view kHeaderStart = kRecordingHeaderStart;

// The shortest text that the script reader turns back into exactly `v` (it reads a
// double and narrows it to float): the float's own shortest text, in every locale.
std::string pixelText(float v) {
    std::string text;
    engine::appendShortest(text, v);
    return text;
}

}  // namespace

// The line starts with '#', so parseScript skips it as a comment. The version must hold no colon,
// because the reader ends it at the first one, and an option must hold no space, because the
// reader splits there.
std::string recordingHeader(std::string_view version, const std::vector<std::string>& options) {
    std::string text(kHeaderStart);
    text += ", version ";
    text += version;
    text += ":";
    for (const auto& o : options) text += " " + o;
    return text + "\n";
}

// A frame of 1280 by 720, level 3 and Keep give "--size 1280x720 --level 3 --shape keep". A level
// of 0 or less is left out; fractions of the size are cut off.
std::vector<std::string> recordedOptions(engine::Size frame, int level, engine::PictureShape shape) {
    std::vector<std::string> options = {
        "--size", std::to_string(static_cast<int>(frame.width)) + "x" + std::to_string(static_cast<int>(frame.height))};
    if (level > 0) options.insert(options.end(), {"--level", std::to_string(level)});
    options.insert(options.end(), {"--shape", shape == engine::PictureShape::Keep ? "keep" : "stretch"});
    return options;
}

// False has two meanings: with an empty `error` the text is no recording, otherwise its header is
// malformed. After a malformed header `header` may hold the part read so far, so it counts only
// when the result is true.
bool readRecordingHeader(std::string_view script, RecordingHeader& header, std::string& error) {
    error.clear();
    header = {};
    script = withoutByteOrderMark(script);
    std::string_view line = script.substr(0, script.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, kHeaderStart.size()) != kHeaderStart) return false;
    const auto fail = [&](const std::string& what) {
        error = "line 1: " + what;
        return false;
    };
    std::string_view rest = line.substr(kHeaderStart.size());
    constexpr std::string_view kVersion = ", version ";
    const auto colon = rest.find(':');
    // A colon right behind the prefix would mean an empty version. Past this test the colon lies
    // beyond the prefix, so the length taken below cannot wrap around.
    if (rest.substr(0, kVersion.size()) != kVersion || colon == std::string_view::npos || colon == kVersion.size())
        return fail("a recording's header reads '# hidden-ten recording, version V: OPTIONS'");
    header.version = std::string(rest.substr(kVersion.size(), colon - kVersion.size()));
    const auto options = splitWords(rest.substr(colon + 1));
    // Options come in pairs of name and value. The values are passed on unchecked, and a repeated
    // option is kept in its order.
    for (std::size_t i = 0; i < options.size(); i += 2) {
        const bool known = std::find(std::begin(kRecordedOptions), std::end(kRecordedOptions), options[i]) !=
                           std::end(kRecordedOptions);
        if (!known)
            return fail("a recording's header names only --size, --level and --shape, not '" +
                        engine::readable(options[i]) + "'");
        if (i + 1 == options.size()) return fail(engine::readable(options[i]) + " has no value");
        header.options.emplace_back(options[i]);
        header.options.emplace_back(options[i + 1]);
    }
    return true;
}

// Counted frames go out ahead of the new line, or the command would replay before frames it came
// after. The count is cleared after framesLine() has read it, and the empty second text says that
// no frame line is open.
void ScriptRecorder::line(const std::string& text) {
    if (finished_) return;
    std::string done = framesLine();
    pending_ = 0;
    sink_(done.append(text).append("\n"), {});
}

// Five frames of the 60 Hz step give "frames 5", one of 20000 us gives "step 20000" and three give
// "step 20000 3". It changes no state, so frame() can ask for the open line again and again.
std::string ScriptRecorder::framesLine() const {
    // Appended piece by piece: GCC 12 gives a false -Wrestrict alarm on "..." + string.
    std::string text;
    if (pending_ == 0) return text;
    if (step_ == engine::kFrameStep60Hz) {
        text.append("frames ").append(std::to_string(pending_));
    } else {
        text.append("step ").append(std::to_string(step_));
        if (pending_ > 1) text.append(" ").append(std::to_string(pending_));
    }
    return text.append("\n");
}

void ScriptRecorder::frame(engine::Micros dt) {
    if (finished_) return;
    std::string done;
    // For steps of 20000, 20000 and 16667 us, the third call sends "step 20000 2" as final and
    // "frames 1" as open. The old line has to be made before step_ is overwritten.
    if (pending_ > 0 && dt != step_) {
        done = framesLine();
        pending_ = 0;
    }
    step_ = dt;
    ++pending_;
    sink_(done, framesLine());
}

void ScriptRecorder::input(const engine::InputEvent& e) {
    using T = engine::InputEvent::Type;
    switch (e.type) {
    case T::TouchDown:
    case T::TouchMove:
    case T::TouchUp:
    case T::TouchCancel: {
        // Indexed by the enum's value, so the four touch types must stay numbered 0 to 3 in this
        // order; otherwise a touch is recorded under the wrong word.
        static const char* const names[] = {"down", "move", "up", "cancel"};
        line(std::string(names[static_cast<int>(e.type)]) + " " + pixelText(e.x) + " " + pixelText(e.y) + " " +
             std::to_string(e.touchId));
        break;
    }
    // The back key is written as its number too, which the script's key command accepts like the
    // word.
    case T::KeyUp: line("key " + std::to_string(e.key)); break;
    case T::Background: line("background"); break;
    case T::Foreground: line("foreground"); break;
    case T::Resize:
        line("resize " + std::to_string(static_cast<int>(e.x)) + " " + std::to_string(static_cast<int>(e.y)));
        break;
    // Writes nothing, because finish() adds the closing quit line.
    case T::Quit: break;
    }
}

void ScriptRecorder::state() { line("state"); }

void ScriptRecorder::finish() {
    // Must come before the flag is set, since line() ignores calls after that. For the same reason
    // a second finish() adds no second quit.
    line("quit");
    finished_ = true;
}
