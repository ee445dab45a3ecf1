/*
 * Turns the command line into an Options value and prints the help, both from one table of rows.
 * parseOptions walks the arguments, finds each one's row by name, settles its value and lets the
 * row's function check and store it. Once all arguments are applied, it refuses combinations that
 * contradict each other. Errors travel up as text: a row says what is wrong with its value, and
 * parseOptions puts the option's name in front.
 */
#include "Options.h"

#include <charconv>
#include <functional>

#include "engine/FrameSize.h"
#include "engine/Readable.h"
#include "scenes/level/content/LevelContent.h"

namespace {

// The whole text must be the number: "12x" stops short of the end, an empty string has no digits
// and an overflow sets ec, so all three fail. A leading minus is read, which is why the range has
// to turn "-5" away. A number refused only for its range has already been written to out, so use
// out only after true.
bool parseInt(const std::string& text, long long low, long long high, long long& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out >= low && out <= high;
}

// WIDTHxHEIGHT within the largest frame; false with `error` set.
bool parseSize(const std::string& text, int& width, int& height, std::string& error) {
    // Splits at the first x, so "800x600x2" leaves "600x2" for the height, which parseInt refuses.
    auto x = text.find('x');
    long long w = 0, h = 0;
    if (x == std::string::npos || !parseInt(text.substr(0, x), 1, engine::kMaxFrameSide, w) ||
        !parseInt(text.substr(x + 1), 1, engine::kMaxFrameSide, h)) {
        error = "wants WIDTHxHEIGHT, 1 to " + std::to_string(engine::kMaxFrameSide) + " each, got '" +
                engine::readable(text) + "'";
        // Positive whole numbers that are merely too large are parsed again with a far wider
        // limit, so that frameSizeProblem can word the error from the real figures. Text such as
        // "800x" or "0x600" fails here too and keeps the general message.
        if (x != std::string::npos && parseInt(text.substr(0, x), 1, 1LL << 40, w) &&
            parseInt(text.substr(x + 1), 1, 1LL << 40, h))
            error = engine::frameSizeProblem(w, h);
        return false;
    }
    // Each side being within its own limit is not enough: the two together must also satisfy
    // frameSizeProblem. Width and height are written only after that, so a refused size leaves the
    // old one in place.
    if (std::string why = engine::frameSizeProblem(w, h); !why.empty()) {
        error = why;
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// One row per option: its name, its value's name (null for a flag), its help line
// and what it does to the options (false with `error` set for a bad value).
struct OptionRow {
    const char* name;
    const char* value;
    std::string help;
    // For a flag the string passed in is empty and is ignored. Errors leave out the option's name,
    // since parseOptions adds it.
    std::function<bool(Options&, const std::string&, std::string&)> apply;
};

// Catches "--trace=" and an empty argument after the name; both reach the row as an empty value.
bool nonEmpty(const std::string& v, std::string& error) {
    if (v.empty()) error = "needs a value";
    return !v.empty();
}

// An option that sets a flag of the options.
auto setFlag(bool Options::*flag, bool value = true) {
    // Captures the member pointer and the value by copy, because the lambda stays in the static
    // table long after setFlag has returned.
    return [flag, value](Options& o, const std::string&, std::string&) {
        o.*flag = value;
        return true;
    };
}

// An option whose value, which may not be empty, is kept as it is (a file or folder).
auto setText(std::string Options::*field) {
    return [field](Options& o, const std::string& v, std::string& error) {
        o.*field = v;
        return nonEmpty(v, error);
    };
}

// Built on the first call and kept for the rest of the process. Parsing and help read the same
// rows, so a new row is accepted and documented at once; the order here is the order of the help.
const std::vector<OptionRow>& optionTable() {
    using O = Options;
    using S = const std::string&;
    static const std::vector<OptionRow> rows = {
        {"--headless", nullptr, "no window, no audio device, virtual time",
         [](O& o, S, std::string&) {
             o.mode = O::Mode::Headless;
             return true;
         }},
        {"--offscreen", nullptr, "draw without a window (for screenshots), no audio",
         [](O& o, S, std::string&) {
             o.mode = O::Mode::Offscreen;
             return true;
         }},
        {"--size", "WxH", "window size, or frame size when headless or offscreen (default 1024x768)",
         [](O& o, S v, std::string& e) { return parseSize(v, o.width, o.height, e); }},
        {"--fullscreen", nullptr, "start in full screen", setFlag(&O::fullscreen)},
        {"--no-vsync", nullptr, "don't wait for the display's refresh", setFlag(&O::vsync, false)},
        {"--assets", "DIR", "asset folder (default: the installed assets beside the program)", setText(&O::assets)},
        {"--store", "FILE", "key-value store file (default: in the user's preferences folder)", setText(&O::store)},
        {"--script", "FILE", "drive input from a script, on virtual time, as fast as it can", setText(&O::script)},
        {"--trace", "FILE", "write what happens as JSON lines", setText(&O::trace)},
        {"--record", "FILE", "write the run (every input and frame step) as a script that replays it exactly",
         setText(&O::record)},
        {"--real-clock", nullptr, "offscreen or in a window, the game follows the real clock in fixed 60 Hz steps",
         setFlag(&O::realClock)},
        {"--level", "N", "open level N (1.." + std::to_string(kLevelCount) + ") right after launch",
         [](O& o, S v, std::string& e) {
             long long n = 0;
             if (parseInt(v, 1, kLevelCount, n)) {
                 o.level = static_cast<int>(n);
                 return true;
             }
             e = "wants a level from 1 to " + std::to_string(kLevelCount) + ", got '" + engine::readable(v) + "'";
             return false;
         }},
        {"--shape", "stretch|keep",
         "picture shape: stretch to the window's width (default), or keep the 4:3 design, its backdrop going on at the "
         "sides",
         [](O& o, S v, std::string& e) {
             if (v == "stretch" || v == "keep") {
                 o.shape = v == "keep" ? engine::PictureShape::Keep : engine::PictureShape::Stretch;
                 return true;
             }
             e = "wants 'stretch' or 'keep', got '" + engine::readable(v) + "'";
             return false;
         }},
        {"--frames", "N", "run N frames, then quit (without a script)",
         [](O& o, S v, std::string& e) {
             // Parses straight into the field. 0 is a valid count, while negatives are refused
             // because -1 in Options means the option was not given.
             if (parseInt(v, 0, 1LL << 40, o.frames)) return true;
             e = "wants a whole number of frames, got '" + engine::readable(v) + "'";
             return false;
         }},
        {"--stats", nullptr, "print frame time p50, p95, p99 and frames per second on quit", setFlag(&O::stats)},
        {"--autoplay", nullptr, "play the game by itself: every level in turn, then back to the title",
         setFlag(&O::autoplay)},
        {"--screenshots", "DIR",
         "with --autoplay: save a screenshot of each stage in DIR; with --script: the folder its screenshots go in "
         "(default: the current one)",
         setText(&O::screenshots)},
        {"--monkey", "EVENTS", "send EVENTS random touches, keys and app switches, checking the game after every frame",
         [](O& o, S v, std::string& e) {
             if (parseInt(v, 0, 1LL << 40, o.monkey)) return true;
             e = "wants a whole number of events, got '" + engine::readable(v) + "'";
             return false;
         }},
        {"--seed", "S", "seed of --autoplay and --monkey (default 1)",
         [](O& o, S v, std::string& e) {
             long long n = 0;
             // The upper bound is the largest 32-bit unsigned value, so the cast below loses
             // nothing.
             if (parseInt(v, 0, 0xffffffffLL, n)) {
                 o.seed = static_cast<unsigned>(n);
                 return true;
             }
             e = "wants a whole number from 0 to 4294967295, got '" + engine::readable(v) + "'";
             return false;
         }},
        {"--help", nullptr, "show this help", setFlag(&O::help)},
        {"--version", nullptr, "show the program's version", setFlag(&O::version)},
    };
    return rows;
}

}  // namespace

// Options is not reset first: fields that no argument names keep the value they came with, and a
// repeated option's last value wins. On false, the arguments before the bad one have already been
// applied.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    const auto& table = optionTable();
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Only the first = splits, so "--trace=a=b" gives the value "a=b". An argument without
        // leading dashes is left whole and is reported below as unexpected.
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const OptionRow* row = nullptr;
        for (const auto& r : table)
            if (name == r.name) row = &r;
        if (!row) {
            error = (name.rfind('-', 0) == 0 ? "unknown option '" : "unexpected argument '") +
                    engine::readable(args[i]) + "'";
            return false;
        }
        std::string value;
        if (row->value) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // Takes the next argument whatever it looks like, even one starting with dashes,
                // and moves i past it so that it is not read as an option.
                value = args[++i];
            } else {
                error = name + " needs " + row->value;
                return false;
            }
        } else if (inlineValue) {
            error = name + " takes no value";
            return false;
        }
        std::string why;
        if (!row->apply(options, value, why)) {
            error = name + ": " + why;
            return false;
        }
    }
    // These checks wait until every argument is applied, so the order of the options doesn't
    // matter.
    if (options.frames >= 0 && !options.script.empty()) {
        error = "--frames and --script don't go together (a script says when to quit)";
        return false;
    }
    // Each test counts as 0 or 1. "--autoplay --monkey 0" gives 0 + 1 + 1 = 2 and is refused,
    // since even 0 events selects the monkey.
    const int drivers = !options.script.empty() + options.autoplay + (options.monkey >= 0);
    if (drivers > 1) {
        error = "--script, --autoplay and --monkey each drive the game; pick one";
        return false;
    }
    if (options.realClock && options.mode == Options::Mode::Headless) {
        error = "--real-clock and --headless don't go together (a headless run has no clock)";
        return false;
    }
    // Without the first test a plain run would be refused, as both paths are then empty and equal.
    if (!options.record.empty() && options.record == options.script) {
        error = "--record would overwrite the script it replays";
        return false;
    }
    if (!options.screenshots.empty() && !options.autoplay && options.script.empty()) {
        error = "--screenshots goes with --autoplay or --script";
        return false;
    }
    return true;
}

std::string usage() {
    std::string text = "usage: hidden-ten [options]\n\n";
    for (const auto& r : optionTable()) {
        std::string left = std::string("  ") + r.name + (r.value ? std::string(" ") + r.value : "");
        // Pads only shorter entries, because resize would cut a longer one. "  --shape
        // stretch|keep" is exactly 22 characters; a wider row would push its own help text to the
        // right.
        if (left.size() < 22) left.resize(22, ' ');
        text += left + " " + r.help + "\n";
    }
    return text;
}
