/*
 * Turns script text into a list of commands and then hands that list out as single items: a frame
 * to run, an input event, a resize, a screenshot or a state request. readScriptFile loads the
 * text, parseScript cuts it into lines and has parseLine check and fill one command for each line
 * that holds one, and the first bad line empties the whole list. ScriptCursor then walks the
 * finished list, remembering between calls how far it is inside a run of frames or a tap. It holds
 * the list by reference and marks computed from it once, so the list must outlive the cursor and
 * stay unchanged.
 */
#include "Script.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "engine/Files.h"
#include "engine/FrameSize.h"
#include "engine/Listeners.h"
#include "engine/Numbers.h"
#include "engine/Readable.h"

// The result is a view into the same buffer, so it lives no longer than the text passed in. One
// mark is removed at most; text shorter than the mark compares unequal and comes back whole.
std::string_view withoutByteOrderMark(std::string_view text) {
    constexpr std::string_view kMark = "\xef\xbb\xbf";
    return text.substr(0, kMark.size()) == kMark ? text.substr(kMark.size()) : text;
}

// The words are views into `s` and must not outlive its buffer. A carriage return is no separator
// here, so a caller has to strip it from the line's end first.
std::vector<std::string_view> splitWords(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        // After trailing blanks `i` has reached the end and equals `start`; the test keeps an
        // empty word out of the list.
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

namespace {

// A carriage return goes from the end alone, which lets lines that end in CR LF parse like the
// others.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A relative path none of whose parts is "..": it stays inside the folder it is
// taken from, whoever wrote the script.
bool insideScreenshotsFolder(std::string_view path) {
    // front() needs a non-empty path; parseLine has already refused an empty file name.
    if (path.front() == '/') return false;
    // Compares whole parts, so "a/../b.png" is refused at its second part while "a..b.png" passes.
    // Without a further slash, min() turns npos into the path's size, `start` becomes size + 1 and
    // the loop ends.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (path.substr(start, slash - start) == "..") return false;
        start = slash + 1;
    }
    return true;
}

// Refusing NaN here matters to the callers: a test such as `seconds < 0` is false for NaN and
// would let it through.
bool toNumber(std::string_view w, double& out) { return engine::parseNumber(w, out) && std::isfinite(out); }

// The whole word must be used up, so "12x" fails, as does a number too large for long long.
// from_chars also takes no leading plus sign.
bool toInteger(std::string_view w, long long& out) {
    const char* end = w.data() + w.size();
    auto [ptr, ec] = std::from_chars(w.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Parses one non-empty command; returns what is wrong, or "" when it is good.
std::string parseLine(std::string_view text, ScriptCommand& c) {
    using K = ScriptCommand::Kind;
    // words[0] exists because parseScript trims the line and skips it when nothing is left.
    auto words = splitWords(text);
    std::string_view name = words[0];
    auto args = words.size() - 1;
    // Appended piece by piece: GCC 12 gives a false -Wrestrict alarm on "..." + string.
    auto quoted = [](std::string_view w) { return std::string(1, '\'').append(engine::readable(w)).append(1, '\''); };

    struct Plain {
        const char* name;
        K kind;
    };
    static const Plain plain[] = {
        {"background", K::Background}, {"foreground", K::Foreground}, {"state", K::State}, {"quit", K::Quit}};
    for (const auto& p : plain) {
        if (name != p.name) continue;
        c.kind = p.kind;
        return args == 0 ? "" : std::string(p.name) + " takes no arguments";
    }

    if (name == "wait") {
        double seconds = 0;
        if (args != 1) return "wait takes one number of seconds";
        if (!toNumber(words[1], seconds) || seconds < 0) return "wait wants seconds >= 0, got " + quoted(words[1]);
        // 0.5 seconds gives 30 frames, 0.01 gives round(0.6) = 1 and 0.008 gives round(0.48) = 0,
        // a valid wait that runs no frame. The limit is tested on the double, since converting one
        // that does not fit an integer type is undefined.
        double frames = std::round(seconds * 60);
        if (frames > INT_MAX) return "wait of " + std::string(words[1]) + " seconds is too long";
        c.kind = K::Wait;
        c.frames = static_cast<long long>(frames);
        return "";
    }
    if (name == "frames") {
        if (args != 1) return "frames takes one whole number";
        if (!toInteger(words[1], c.frames) || c.frames < 0 || c.frames > INT_MAX)
            return "frames wants a whole number >= 0, got " + quoted(words[1]);
        c.kind = K::Frames;
        return "";
    }
    if (name == "step") {
        long long micros = 0, frames = 1;
        if (args != 1 && args != 2) return "step takes MICROS and an optional number of frames";
        if (!toInteger(words[1], micros) || micros < 0 || micros > kMaxScriptStep)
            return "step wants microseconds from 0 to " + std::to_string(kMaxScriptStep) + ", got " + quoted(words[1]);
        // Zero frames is a valid count: the command stays in the list and the cursor passes over
        // it.
        if (args == 2 && (!toInteger(words[2], frames) || frames < 0 || frames > INT_MAX))
            return "step wants a whole number of frames >= 0, got " + quoted(words[2]);
        c.kind = K::Step;
        c.step = micros;
        c.frames = frames;
        return "";
    }
    // tap X Y; down, move, up X Y [ID]; cancel [X Y [ID]].
    static const Plain touches[] = {
        {"tap", K::Tap}, {"down", K::Down}, {"move", K::Move}, {"up", K::Up}, {"cancel", K::Cancel}};
    for (const auto& t : touches) {
        if (name != t.name) continue;
        const std::string n = t.name;
        const bool takesId = t.kind != K::Tap;
        // A bare cancel carries no position. The flag tells the cursor to fill in the last touch
        // when the command runs, as that depends on the commands before it.
        if (t.kind == K::Cancel && args == 0) {
            c.kind = K::Cancel;
            c.lastTouch = true;
            return "";
        }
        // Two arguments suit each of these commands; a third is the touch id, which tap does not
        // take.
        if (args != 2 && !(takesId && args == 3)) {
            if (!takesId) return n + " takes X Y";
            return n + (t.kind == K::Cancel ? " takes no arguments, or" : " takes") + " X Y and an optional touch id";
        }
        // Window pixels are floats: a number beyond a float's range is no position.
        auto pixel = [](std::string_view w, double& v) {
            return toNumber(w, v) && std::isfinite(static_cast<float>(v));
        };
        double x = 0, y = 0;
        long long id = 0;
        if (!pixel(words[1], x)) return n + ": X is not a number: " + quoted(words[1]);
        if (!pixel(words[2], y)) return n + ": Y is not a number: " + quoted(words[2]);
        if (args == 3 && (!toInteger(words[3], id) || id < 0 || id > INT_MAX))
            return n + ": the touch id is not a whole number >= 0: " + quoted(words[3]);
        c.kind = t.kind;
        c.x = static_cast<float>(x);
        c.y = static_cast<float>(y);
        c.touchId = static_cast<int>(id);
        return "";
    }
    if (name == "resize") {
        long long w = 0, h = 0;
        if (args != 2) return "resize takes W H";
        if (!toInteger(words[1], w) || !toInteger(words[2], h) || w < 1 || h < 1)
            return "resize wants W H, whole numbers from 1 to " + std::to_string(engine::kMaxFrameSide) + ", got " +
                   quoted(words[1]) + " " + quoted(words[2]);
        // The test above sets just the lower bound of 1. Further limits come from this check, made
        // while the sides are still long long, before they are narrowed to int.
        if (std::string why = engine::frameSizeProblem(w, h); !why.empty()) return "resize: " + why;
        c.kind = K::Resize;
        c.width = static_cast<int>(w);
        c.height = static_cast<int>(h);
        return "";
    }
    if (name == "key") {
        long long code = 0;
        if (args != 1) return "key takes 'back' or a key code";
        // A numeric code may be negative: the whole range of int is accepted.
        if (words[1] == "back") {
            code = engine::kKeyBack;
        } else if (!toInteger(words[1], code) || code < INT_MIN || code > INT_MAX) {
            return "key wants 'back' or a whole-number key code, got " + quoted(words[1]);
        }
        c.kind = K::Key;
        c.key = static_cast<int>(code);
        return "";
    }
    if (name == "screenshot") {
        // The file is the rest of the line, so names may hold spaces.
        std::string_view file = trim(text.substr(text.find(name) + name.size()));
        if (file.empty()) return "screenshot takes a FILE.png";
        // The least size of 5 refuses a bare ".png". The ending is compared in lower case as
        // written, so ".PNG" is refused.
        if (file.size() < 5 || file.substr(file.size() - 4) != ".png")
            return "screenshot wants a file ending in .png, got " + quoted(file);
        if (!insideScreenshotsFolder(file))
            return "screenshot wants a path inside the screenshots folder (relative, without '..'), got " +
                   quoted(file);
        c.kind = K::Screenshot;
        c.file = std::string(file);
        return "";
    }
    return "unknown command " + quoted(name);
}

}  // namespace

// Commands from an earlier call are dropped first. `error` is written on failure alone and
// otherwise keeps what it held, so callers go by the result.
bool parseScript(std::string_view text, std::vector<ScriptCommand>& commands, std::string& error) {
    commands.clear();
    text = withoutByteOrderMark(text);
    // The recorder ends every line with a newline: a recording's last line without one
    // was cut while it was written ("down 512 30" of "down 512 300"), never run.
    const bool recording = text.substr(0, kRecordingHeaderStart.size()) == kRecordingHeaderStart;
    int lineNumber = 0;
    // The second condition lets empty text through once as one empty line; it yields no commands
    // and succeeds. A newline at the very end leaves the text empty, so no extra line is counted
    // after it.
    while (!text.empty() || lineNumber == 0) {
        ++lineNumber;
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        const auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNumber) + ": " + what;
            commands.clear();
            return false;
        };
        // This looks at the full line before the comment is cut off, so a byte that is not text
        // fails the script inside a comment too.
        for (const char& ch : line)
            if (!engine::isText(std::string_view(&ch, 1)))
                return fail("not text (it holds the byte " + engine::readable(std::string_view(&ch, 1)) + ")");
        // Also tested before the comment is cut. A recording that ends in "quit" with no newline
        // fails, while "quit" and a newline leave nothing behind it and pass.
        if (recording && nl == std::string_view::npos && !line.empty()) return fail("cut short");
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim(line);
        if (line.empty()) continue;
        ScriptCommand c;
        c.line = lineNumber;
        std::string wrong = parseLine(line, c);
        if (!wrong.empty()) return fail(wrong);
        // The recorder never writes one: a recording that holds one was made by hand,
        // and a recording from someone else must not write files here.
        if (recording && c.kind == ScriptCommand::Kind::Screenshot)
            return fail("a recording takes no screenshots (the recorder never writes one)");
        commands.push_back(std::move(c));
    }
    return true;
}

namespace {

// For each command, whether the next command after it that runs a frame or takes a
// screenshot is a screenshot: the last frame of that command is then on it. One pass
// from the end, so long runs of commands that run no frame cost no rescans.
std::vector<bool> screenshotFollows(const std::vector<ScriptCommand>& commands) {
    using K = ScriptCommand::Kind;
    // For "frames 3", "down 1 2", "screenshot a.png" the walk from the end marks the down and the
    // frames: the third frame is the picture the screenshot reads. A tap counts as running a frame
    // although its `frames` is 0, and "frames 0" changes nothing. Quit resets the mark because
    // nothing behind it runs.
    std::vector<bool> follows(commands.size(), false);
    bool next = false;
    for (std::size_t j = commands.size(); j-- > 0;) {
        // Stored before `next` takes in this command, so that a mark speaks of later commands
        // alone.
        follows[j] = next;
        const ScriptCommand& c = commands[j];
        if (c.kind == K::Screenshot) next = true;
        else if (c.kind == K::Quit || c.kind == K::Tap ||
                 (c.frames > 0 && (c.kind == K::Wait || c.kind == K::Frames || c.kind == K::Step)))
            next = false;
    }
    return follows;
}

}  // namespace

namespace {

engine::InputEvent touchEvent(engine::InputEvent::Type type, float x, float y, int id) {
    engine::InputEvent e{type};
    e.x = x;
    e.y = y;
    e.touchId = id;
    return e;
}

}  // namespace

// The marks share their index with the commands; adding or removing a command afterwards would put
// them out of step.
ScriptCursor::ScriptCursor(const std::vector<ScriptCommand>& commands)
    : commands_(commands), shownAfter_(screenshotFollows(commands)) {}

// Gives one item per call. A run of frames or a tap keeps next_ on its command over several calls;
// the other commands move it on before they return. The default item is End, which is what the two
// ways out of a finished script return.
ScriptItem ScriptCursor::next() {
    using K = ScriptCommand::Kind;
    using T = engine::InputEvent::Type;
    ScriptItem item;
    const auto input = [&item](const engine::InputEvent& e) {
        item.kind = ScriptItem::Kind::Input;
        item.event = e;
        return item;
    };
    while (!done_ && next_ < commands_.size()) {
        const ScriptCommand& c = commands_[next_];
        switch (c.kind) {
        case K::Wait:
        case K::Frames:
        case K::Step:
            // "frames 3" answers three calls. The third also resets the count and moves next_ on,
            // so position() has already left the command when its last frame is handed out.
            if (framesDone_ < c.frames) {
                ++framesDone_;
                item.kind = ScriptItem::Kind::Frame;
                item.step = c.step;
                // Of a long run just the last frame can be marked, since the frames before it are
                // replaced before the screenshot.
                item.shown = shownAfter_[next_] && framesDone_ == c.frames;
                if (framesDone_ == c.frames) {
                    framesDone_ = 0;
                    ++next_;
                }
                return item;
            }
            // A command of 0 frames arrives here. It gives no item: the break leads to the step
            // past it below, and the loop goes on with the next command in the same call.
            framesDone_ = 0;
            break;
        case K::Tap:
            // A tap takes three calls: down, frame, up. next_ stays put until the up, which keeps
            // midTap() true from the down until the up has been handed out.
            if (tapStage_ == 0) {
                tapStage_ = 1;
                lastX_ = c.x;
                lastY_ = c.y;
                lastId_ = c.touchId;
                return input(touchEvent(T::TouchDown, c.x, c.y, 0));
            }
            if (tapStage_ == 1) {
                tapStage_ = 2;
                item.kind = ScriptItem::Kind::Frame;
                item.step = c.step;
                // A screenshot behind the tap comes after its up, which runs no frame, so the
                // tap's one frame is the picture it reads.
                item.shown = shownAfter_[next_];
                return item;
            }
            tapStage_ = 0;
            ++next_;
            return input(touchEvent(T::TouchUp, c.x, c.y, 0));
        case K::Down:
        case K::Move:
        case K::Up:
            ++next_;
            // Kept for a later bare cancel: "down 5 6 2", "move 9 9 2", "cancel" cancels touch 2
            // at 9 9. An up is remembered as well, but a cancel with its own position is not.
            // Before the first touch the values are 0, 0 and id 0.
            lastX_ = c.x;
            lastY_ = c.y;
            lastId_ = c.touchId;
            return input(touchEvent(c.kind == K::Down   ? T::TouchDown
                                    : c.kind == K::Move ? T::TouchMove
                                                        : T::TouchUp,
                                    c.x, c.y, c.touchId));
        case K::Cancel:
            ++next_;
            if (c.lastTouch) return input(touchEvent(T::TouchCancel, lastX_, lastY_, lastId_));
            return input(touchEvent(T::TouchCancel, c.x, c.y, c.touchId));
        case K::Key: {
            ++next_;
            // A key command sends this one event; no key-down goes before it.
            engine::InputEvent e{T::KeyUp};
            e.key = c.key;
            return input(e);
        }
        case K::Background: ++next_; return input({T::Background});
        case K::Foreground: ++next_; return input({T::Foreground});
        case K::Resize:
            ++next_;
            item.kind = ScriptItem::Kind::Resize;
            item.event = {T::Resize, static_cast<float>(c.width), static_cast<float>(c.height)};
            return item;
        case K::Screenshot:
            ++next_;
            item.kind = ScriptItem::Kind::Screenshot;
            item.file = c.file;
            return item;
        case K::State:
            ++next_;
            item.kind = ScriptItem::Kind::State;
            return item;
        // next_ is left on the quit, so position() stops there, and done_ keeps later calls from
        // reaching the commands behind it.
        case K::Quit: done_ = true; return item;
        }
        ++next_;
    }
    done_ = true;
    return item;
}

bool readScriptFile(const std::string& path, std::string& text, std::string& error) {
    // One byte past the cap tells a larger file.
    if (engine::diskFiles().read(path, text, error, kMaxScriptBytes + 1) != engine::Files::Status::Ok) return false;
    if (text.size() <= kMaxScriptBytes) return true;
    // The text is over the cap by at least a byte and may be just the start of the file, so none
    // of it is handed to the caller. The shift turns the cap's 16,777,216 bytes into 16 for the
    // message.
    text.clear();
    error = "larger than " + std::to_string(kMaxScriptBytes >> 20) + " MB";
    return false;
}
