#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/View.h"

// The command line of `hidden-ten`.
struct Options {
    enum class Mode { Window, Headless, Offscreen };
    Mode mode = Mode::Window;
    int width = 1024;
    int height = 768;
    bool fullscreen = false;
    bool vsync = true;
    std::string assets;  // empty: the default asset folder
    std::string store;   // empty: the default store file
    std::string script;
    std::string trace;
    std::string record;      // write the run as a script that replays it
    bool realClock = false;  // the game follows the real clock (GameHost::advanceTo)
    int level = 0;           // 1..10: open that level after launch
    engine::PictureShape shape = engine::PictureShape::Stretch;
    bool stats = false;
    long long frames = -1;  // >= 0: run that many frames, then quit
    bool help = false;
    bool version = false;
    bool autoplay = false;    // the demo plays the game by itself
    long long monkey = -1;    // >= 0: send that many random events, checking invariants
    unsigned seed = 1;        // seed of the autoplay demo and the monkey
    std::string screenshots;  // autoplay, script: folder for their screenshots
};

// Parses argv[1..]; false with a one-line `error` for a bad option or value.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error);
// The --help text, one line per option.
std::string usage();
