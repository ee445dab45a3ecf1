// The real hidden-ten program, run with scripts: offscreen screenshots, headless
// traces, the exit status of bad command lines and scripts, and a window on a
// virtual display when one can be had.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ProgramFolder.h"
#include "support/Conditions.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

class Program : public ProgramFolder {
protected:
    // Runs the program in the test's folder; `env` goes before it (VAR=value ...).
    Result run(const std::string& args, const std::string& env = "",
               const std::string& program = HIDDEN_TEN_EXE) const {
        std::string cmd =
            "cd '" + dir_.string() + "' && " + env + " '" + program + "' " + args + " > out.txt 2> err.txt < /dev/null";
        int raw = std::system(cmd.c_str());
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readAll(file("out.txt"));
        r.err = readAll(file("err.txt"));
        return r;
    }

    // start(args) starts it (ProgramFolder); stop(pid, signal) signals it and gives its
    // result.
    // Waits until `ready` holds of the running program: true, or false when the program
    // ended first. It waits on the condition, whatever the machine's speed.
    static bool waitUntil(pid_t pid, const std::function<bool()>& ready) {
        for (;;) {
            if (ready()) return true;
            int raw = 0;
            if (waitpid(pid, &raw, WNOHANG) == pid) return false;
            const timespec pause{0, 5'000'000};
            nanosleep(&pause, nullptr);
        }
    }
    Result stop(pid_t pid, int signal) const {
        kill(pid, signal);
        int raw = 0;
        waitpid(pid, &raw, 0);
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readAll(file("out.txt"));
        r.err = readAll(file("err.txt"));
        return r;
    }
    // The number of whole lines in a file (0 while it does not exist).
    std::size_t linesIn(const std::string& name) const {
        const std::string text = readAll(file(name));
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    static std::string tour() { return std::string("'") + E2E_SCRIPT_DIR + "/title_tour.txt'"; }

    // A picture is "not blank" when it has many colours, as a scene does.
    static void expectPicture(const fs::path& png, int width, int height) {
        ASSERT_TRUE(fs::exists(png)) << png;
        SDL_Surface* loaded = IMG_Load(png.c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, width);
        EXPECT_EQ(s->h, height);
        std::set<Uint32> colours;
        for (int y = 0; y < s->h; y += 7)
            for (int x = 0; x < s->w; x += 7)
                colours.insert(*reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4));
        SDL_FreeSurface(s);
        EXPECT_GT(colours.size(), 500u) << png;
    }

    // The mean colour of the 5 x 5 pixels around (x, y) of a picture (window pixels, y down).
    struct Rgb {
        int r, g, b;
    };
    static Rgb colourAt(const fs::path& png, int x, int y) {
        SDL_Surface* loaded = IMG_Load(png.c_str());
        EXPECT_NE(loaded, nullptr) << png << ": " << IMG_GetError();
        if (!loaded) return {-1, -1, -1};
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        Rgb sum{0, 0, 0};
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const Uint8* p = static_cast<Uint8*>(s->pixels) + (y + dy) * s->pitch + (x + dx) * 4;
                sum = {sum.r + p[0], sum.g + p[1], sum.b + p[2]};
            }
        SDL_FreeSurface(s);
        return {sum.r / 25, sum.g / 25, sum.b / 25};
    }
};

TEST_F(Program, OffscreenScriptWritesAPictureOfTheScene) {
    Result r = run("--offscreen --store store.txt --script " + tour());
    ASSERT_EQ(r.status, 0) << r.err;
    expectPicture(file("title.png"), 1024, 768);
    EXPECT_FALSE(fs::exists(file("store.txt"))) << "reading the store must not create it";
}

// Known places of drawn frames have their colours: level 1's panel and buttons, and
// the black in the middle of a fade. The tolerance allows for filtering and rounding,
// not for a wrong picture, a wrong place or a fade that never reaches black.
TEST_F(Program, ScreenshotsShowThePanelTheButtonsAndTheFadesBlack) {
    write("probes.txt", "wait 2.5\nscreenshot level.png\ntap 814 692\nframes 15\nscreenshot fade.png\nquit\n");
    Result r = run("--offscreen --level 1 --store store.txt --script probes.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    struct Probe {
        const char* what;
        const char* picture;
        int x, y;
        Rgb expected;
    };
    const Probe probes[] = {
        {"panel frame, left of the first thumbnail", "level.png", 150, 700, {88, 55, 31}},
        {"panel frame, right of the countdown", "level.png", 1010, 740, {76, 47, 27}},
        {"home button", "level.png", 814, 700, {60, 100, 170}},
        {"sound button", "level.png", 970, 673, {133, 201, 135}},
        {"hint eye's pupil", "level.png", 75, 714, {15, 15, 30}},
        {"fade to the title, centre", "fade.png", 512, 384, {0, 0, 0}},
        {"fade to the title, top left", "fade.png", 3, 3, {0, 0, 0}},
        {"fade to the title, bottom right", "fade.png", 1020, 764, {0, 0, 0}},
    };
    constexpr int kTolerance = 20;
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const Rgb c = colourAt(file(p.picture), p.x, p.y);
        EXPECT_NEAR(c.r, p.expected.r, kTolerance);
        EXPECT_NEAR(c.g, p.expected.g, kTolerance);
        EXPECT_NEAR(c.b, p.expected.b, kTolerance);
    }
}

TEST_F(Program, ResizeChangesTheFrameAsAUserWould) {
    // Offscreen the pictures after the resize have the new size; the level built
    // before it is fitted into the new frame with borders.
    write("resize.txt", "frames 2\nscreenshot wide.png\nresize 800 600\nframes 1\nscreenshot small.png\n");
    Result r = run("--offscreen --size 1366x768 --level 1 --store store.txt --script resize.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    expectPicture(file("wide.png"), 1366, 768);
    expectPicture(file("small.png"), 800, 600);
}

TEST_F(Program, ALevelBuiltBeforeAResizeTakesTapsWhereItsPicturesAre) {
    // Level 5 is built for 1366 x 768; its object 1 (design (991, 257)) lies at layer
    // x 1322. In the 1024 x 768 frame the level is fitted with borders (scale 1024 /
    // 1366, 96 px above and below), which puts that object at window (991, 479).
    write("resize.txt", "frames 30\nresize 1024 768\nframes 1\ntap 991 479\nframes 1\nstate\n");
    Result r = run("--headless --size 1366x768 --level 5 --store store.txt --trace trace.jsonl --script resize.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string trace = readAll(file("trace.jsonl"));
    EXPECT_NE(trace.find("\"score\":10,"), std::string::npos) << trace.substr(trace.find("\"state\""), 400);
    EXPECT_NE(trace.find("\"objectState\":[101,100,"), std::string::npos);
}

// A 19.5:9 phone (1560 x 720). Keep shows the 1024 x 768 design at 0.9375 with bars
// of 300 px at the sides; level 1's object 1 (design 293, 194) is then at window
// (574.69, 538.13), where the stretched picture has no object (a miss).
TEST_F(Program, KeepShapeShowsTheDesignUndistortedAndMapsTouchesIntoIt) {
    write("tap.txt", "frames 2\nstate\ntap 574.69 538.13\nframes 1\nstate\n");
    struct Case {
        const char* shape;
        const char* background;  // the background sprite as the first state line gives it
        const char* afterTap;
    };
    const Case cases[] = {
        {"keep", "\"position\":[512,384],\"scale\":[1,1]", "\"score\":10,\"secondsLeft\":60,\"groupFound\":1"},
        {"stretch", "\"position\":[832,384],\"scale\":[1.625,1]", "\"score\":-5,\"secondsLeft\":60,\"groupFound\":0"},
    };
    for (const Case& c : cases) {
        Result r =
            run(std::string("--headless --size 1560x720 --level 1 --store store.txt --trace trace.jsonl --shape ") +
                c.shape + " --script tap.txt");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string trace = readAll(file("trace.jsonl"));
        const auto second = trace.rfind("\"event\":\"state\"");
        EXPECT_NE(trace.find(c.background), std::string::npos) << c.shape;
        EXPECT_NE(trace.find(c.afterTap, second), std::string::npos) << c.shape << ": " << trace.substr(second, 300);
    }
}

// At 1728 x 768 the kept design is drawn at scale 1 with bars of 352 px: exactly the
// sides of the level select's backdrop, whose file holds the right side, then the left.
// Drawn: the bars are that file (the second page's cards, waiting left of the design,
// never show there), and next to them the design's picture goes on pixel for pixel.
TEST_F(Program, KeepShapeFillsTheBarsWithTheBackdropsSides) {
    write("shot.txt", "wait 1.5\ntap 522 541\nwait 1.5\nscreenshot keep.png\n");  // the play button
    Result r = run("--offscreen --size 1728x768 --store store.txt --trace trace.jsonl --shape keep --script shot.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_NE(readAll(file("trace.jsonl")).find("\"scene\":\"Level_Screen\""), std::string::npos);
    auto load = [](const fs::path& path) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        EXPECT_NE(loaded, nullptr) << path << ": " << IMG_GetError();
        SDL_Surface* rgba = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        SDL_FreeSurface(loaded);
        return rgba;
    };
    SDL_Surface* shot = load(file("keep.png"));
    SDL_Surface* sides = load(fs::path(HIDDEN_TEN_ASSET_DIR) / "levelscreen_bg_sides.png");
    SDL_Surface* design = load(fs::path(HIDDEN_TEN_ASSET_DIR) / "levelscreen_bg.png");
    ASSERT_TRUE(shot && sides && design);
    ASSERT_EQ(sides->w, 704);
    auto at = [](SDL_Surface* s, int x, int y) { return static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4; };
    // Largest channel difference between the screenshot at (x, y) and a file's pixel.
    auto differs = [&](int x, int y, SDL_Surface* s, int sx) {
        const Uint8 *a = at(shot, x, y), *b = at(s, sx, y);
        return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
    };
    // The bars' half-texture quads come out of the software renderer up to a pixel
    // off across their width (blending neighbours), so each bar pixel is matched within
    // a pixel either way and a few steps of colour.
    auto near = [&](int x, int y, int sx, int lo, int hi) {
        int best = 255;
        for (int dx = -1; dx <= 1; ++dx)
            if (sx + dx >= lo && sx + dx < hi) best = std::min(best, differs(x, y, sides, sx + dx));
        return best;
    };
    int worstBars = 0, worstEdges = 0;
    for (int y = 0; y < 768; ++y) {
        for (int x = 0; x < 352; ++x) {
            worstBars = std::max(worstBars, near(x, y, 352 + x, 352, 704));  // left bar: the file's second half
            worstBars = std::max(worstBars, near(1376 + x, y, x, 0, 352));   // right bar: its first half
        }
        for (int x = 0; x < 40; ++x) {  // the design's outer columns, where no button or card lies
            worstEdges = std::max(worstEdges, differs(352 + x, y, design, x));
            worstEdges = std::max(worstEdges, differs(1375 - x, y, design, 1023 - x));
        }
    }
    SDL_FreeSurface(shot);
    SDL_FreeSurface(sides);
    SDL_FreeSurface(design);
    EXPECT_LE(worstBars, 4);
    EXPECT_LE(worstEdges, 1);
}

TEST_F(Program, HeadlessScriptWritesATraceOfScenesTouchesAndState) {
    // No --store: the default file under HOME is only read, never created.
    Result r = run("--headless --trace trace.jsonl --script " + tour(),
                   "env -u XDG_DATA_HOME HOME='" + file("home").string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(file("title.png")));
    EXPECT_FALSE(fs::exists(file("home")));
    const std::string trace = readAll(file("trace.jsonl"));
    EXPECT_NE(trace.find("{\"t\":0,\"event\":\"scene\",\"scene\":\"HelloWorld\"}"), std::string::npos) << trace;
    // The tap after 90 frames lands in frame 91 and its end in frame 92.
    EXPECT_NE(trace.find("{\"t\":1.516697,\"event\":\"touch\",\"phase\":\"began\",\"x\":512,\"y\":300}"),
              std::string::npos);
    EXPECT_NE(trace.find("{\"t\":1.533364,\"event\":\"touch\",\"phase\":\"ended\",\"x\":512,\"y\":300}"),
              std::string::npos);
    EXPECT_NE(trace.find("\"event\":\"touch\",\"phase\":\"moved\",\"x\":150,\"y\":120}"), std::string::npos);
    EXPECT_NE(trace.find("headless run has no pixels"), std::string::npos);
    // 90 + 1 + 60 + 120 frames before the state line.
    EXPECT_NE(trace.find("{\"t\":4.516757,\"event\":\"state\",\"scene\":\"HelloWorld\""), std::string::npos);
    EXPECT_NE(trace.find("\"globals\":{\"MUSIC\":1,\"HINTS\":0}"), std::string::npos);
}

TEST_F(Program, LevelOptionOpensThatLevelOnTheFirstFrame) {
    write("state.txt", "frames 1\nstate\n");
    Result r = run("--headless --store store.txt --level 7 --trace trace.jsonl --script state.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readAll(file("trace.jsonl")).find("\"event\":\"state\",\"scene\":\"LevelScreen_7\""), std::string::npos);
}

TEST_F(Program, FramesAndStats) {
    Result r = run("--headless --store store.txt --frames 120 --stats");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("frames 120, frame time p50 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" ms, fps "), std::string::npos) << r.out;
}

TEST_F(Program, VersionIsTheOneRecordingsName) {
    Result r = run("--version");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hidden-ten " HIDDEN_TEN_VERSION "\n");
    r = run("--headless --store store.txt --frames 1 --record rec.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readAll(file("rec.txt")).rfind("# hidden-ten recording, version " HIDDEN_TEN_VERSION ": ", 0), 0u);
}

// A copy of the program in an install tree of its own finds the assets from its own
// folder, with no option and no path of the build in it; without them it says where
// it looked.
TEST_F(Program, AnInstalledProgramFindsItsAssetsBesideItself) {
    const fs::path games = file("prefix/games");
    fs::create_directories(games);
    fs::copy_file(HIDDEN_TEN_EXE, games / "hidden-ten");
    const std::string program = (games / "hidden-ten").string();
    const fs::path assets = (games / HIDDEN_TEN_ASSETS_FROM_PROGRAM).lexically_normal();

    Result r = run("--headless --store store.txt --frames 1", "", program);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "hidden-ten: no asset folder at '" + assets.string() +
                         "', where it is installed beside the program; name one with --assets DIR\n");

    fs::create_directories(assets.parent_path());
    fs::create_directory_symlink(HIDDEN_TEN_ASSET_DIR, assets);
    r = run("--headless --store store.txt --trace trace.jsonl --frames 2", "", program);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string trace = readAll(file("trace.jsonl"));
    EXPECT_NE(trace.find("\"scene\":\"HelloWorld\""), std::string::npos) << trace;
    EXPECT_EQ(trace.find("cannot open"), std::string::npos) << trace;
}

TEST_F(Program, BadCommandLinesExitTwoWithOneLine) {
    for (const char* args :
         {"--bogus", "--size 100", "--level 11", "--script", "--frames -1", "extra", "--script missing.txt",
          "--script .", "--script /dev/zero", "--assets nowhere",
          // A screenshot folder that can't be made (aborted with 134 before).
          "--headless --autoplay --screenshots /dev/null/shots", "--headless --autoplay --screenshots /dev/null"}) {
        Result r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err.rfind("hidden-ten: ", 0), 0u) << args << ": " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << args << ": " << r.err;
    }
}

TEST_F(Program, MalformedScriptLineStopsBeforeAnythingRuns) {
    write("bad.txt", "wait 1\n# fine\ntap 1\nscreenshot never.png\n");
    Result r = run("--offscreen --store store.txt --trace trace.jsonl --script bad.txt");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("bad.txt: line 3: tap takes X Y"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(file("trace.jsonl")));
    EXPECT_FALSE(fs::exists(file("never.png")));
}

TEST_F(Program, NoDisplayNamesTheWaysToRunWithoutOne) {
    // With no driver named, SDL fell back to its invisible one and the run went on
    // unseen (here for one frame, then exit 0).
    for (const char* env : {"env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11",
                            "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"}) {
        Result r = run("--store store.txt --frames 1", env);
        EXPECT_EQ(r.status, 1) << env;
        EXPECT_NE(r.err.find("--offscreen"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    }
}

// A trace on a full disk (/dev/full) stops with one line and the run fails, instead
// of ending mid-line with status 0.
TEST_F(Program, ATraceThatCannotBeWrittenFailsTheRun) {
    Result r = run("--headless --store store.txt --frames 10 --trace /dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write trace /dev/full: No space left on device"), std::string::npos) << r.err;
}

// A screenshot that can't be saved fails the run with one line naming the file and
// why (before: a log line at most, and exit 0): a missing folder, a place no file can
// be made, and a full disk (a 256 KB tmpfs), where the old picture stays whole and no
// temporary is left (before: a 0-byte file over it).
TEST_F(Program, AScreenshotThatCannotBeSavedFailsTheRunAndKeepsTheOldPicture) {
    // The screenshots folder is the current one, or --screenshots DIR's.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"", "no-such-folder/shot.png", "No such file or directory (creating its temporary file)"},
        {"--screenshots /proc/self ", "/proc/self/shot.png", "(creating its temporary file)"},
    };
    for (const auto& [folder, path, why] : cases) {
        const std::string name = fs::path(path).is_absolute() ? fs::path(path).filename().string() : path;
        write("shot.txt", "wait 0.5\nscreenshot " + name + "\nquit\n");
        Result r = run(std::string(folder) + "--offscreen --store store.txt --script shot.txt");
        EXPECT_EQ(r.status, 1) << path;
        EXPECT_NE(r.err.find(std::string("hidden-ten: can't save screenshot ") + path + ": "), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
    }

    fs::create_directories(file("disk"));
    std::string why;
    if (!mountSmallDisk(file("disk").string(), 256 * 1024, why)) GTEST_SKIP() << why;
    write("disk/title.png", "the old picture");
    Result r = run("--offscreen --store store.txt --autoplay --screenshots disk");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("hidden-ten: can't save screenshot disk/title.png: No space left on device (writing)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readAll(file("disk/title.png")), "the old picture");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(file("disk"))) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"title.png"});
}

// In a shared folder: a link planted at a screenshot's name is replaced by the
// picture (the file it pointed to is untouched), and a temporary left by a run that
// was killed is cleared away.
TEST_F(Program, ScreenshotsReplaceAPlantedLinkAndClearStaleTemporaries) {
    fs::create_directories(file("shots"));
    write("victim.txt", "someone's file");
    fs::create_symlink(file("victim.txt"), file("shots/title.png"));
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string stale = ".level.png.hidden-ten-" + std::to_string(child) + "-3.tmp";
    write("shots/" + stale, std::string(4096, 'p'));
    write("shot.txt", "wait 0.5\nscreenshot shots/title.png\nquit\n");
    Result r = run("--offscreen --store store.txt --script shot.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readAll(file("victim.txt")), "someone's file");
    EXPECT_FALSE(fs::is_symlink(file("shots/title.png")));
    expectPicture(file("shots/title.png"), 1024, 768);
    EXPECT_FALSE(fs::exists(file("shots/" + stale)));
}

// SIGTERM in the middle of the demo drawing offscreen: the run ends at the end of a
// frame with the status of the signal, and every screenshot is a whole picture under
// its own name (before, one run in five left a half-written PNG).
TEST_F(Program, StopSignalsEndTheRunWithWholeFiles) {
    // The demo drawing offscreen, signalled once it has saved a screenshot; headless,
    // frames without end, signalled once the trace has begun.
    for (const std::string run_ : {"--offscreen --autoplay --screenshots shots", "--headless --frames 1000000000"}) {
        SCOPED_TRACE(run_);
        fs::remove_all(file("shots"));
        fs::remove(file("trace.jsonl"));
        const bool shots = run_.find("shots") != std::string::npos;
        const pid_t pid = start(run_ + " --store store.txt --trace trace.jsonl");
        ASSERT_TRUE(waitUntil(pid, [&] {
            std::error_code ec;
            if (linesIn("trace.jsonl") == 0) return false;
            return !shots || (fs::is_directory(file("shots"), ec) && !fs::is_empty(file("shots"), ec));
        })) << "the run ended before it was signalled";
        Result r = stop(pid, SIGTERM);
        ASSERT_EQ(r.status, 128 + SIGTERM) << r.err;
        EXPECT_NE(r.err.find("hidden-ten: stopped by signal 15"), std::string::npos) << r.err;
        const std::string trace = readAll(file("trace.jsonl"));
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), '\n');
        if (!shots) continue;
        for (const auto& entry : fs::directory_iterator(file("shots"))) {
            EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
            SDL_Surface* picture = IMG_Load(entry.path().c_str());
            EXPECT_NE(picture, nullptr) << entry.path() << ": " << IMG_GetError();
            SDL_FreeSurface(picture);
        }
    }
}

TEST_F(Program, WindowOnAVirtualDisplayTakesScreenshots) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    write("window.txt",
          "wait 1\ntap 300 300\nwait 0.5\nscreenshot window.png\nresize 640 480\nframes 2\n"
          "screenshot resized.png\nquit\n");
    // The X11 and GL libraries under SDL keep some allocations to the end of the
    // process; leaks of our own code are checked by the offscreen and headless runs.
    Result r = run("--size 800x600 --store store.txt --script window.txt",
                   "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 xvfb-run -a");
    ASSERT_EQ(r.status, 0) << r.err;
    expectPicture(file("window.png"), 800, 600);
    expectPicture(file("resized.png"), 640, 480);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs on the real clock (offscreen: turns as fast as they draw, each running the
// fixed steps due, so the input falls between frames as the clock has it), recorded, then replayed headless from the
// recording alone: the same trace, line for line. The monkey; a script with state lines, touch ids, a key, the
// background and a resize, at 19.5:9 with the picture kept; the monkey in a window.
TEST_F(Program, ARecordingReplaysARealClockRunLineForLine) {
    write("play.txt",
          "wait 1.5\ntap 459 507\nwait 1\nstate\ntap 570 400\nframes 20\nstate\ndown 700 400 2\nmove 720 410 2\n"
          "frames 3\nup 720 410 2\nkey back\nbackground\nframes 5\nforeground\nresize 1200 900\nwait 0.5\nstate\n");
    struct Case {
        const char* name;
        const char* args;
        std::string env;
    };
    std::vector<Case> runs = {
        {"monkey", "--offscreen --real-clock --monkey 1500 --seed 7", ""},
        {"script", "--offscreen --real-clock --size 1560x720 --shape keep --level 3 --script play.txt", ""},
    };
    // A window on a virtual display, frames paced by its refresh (see the window test
    // for the environment).
    if (std::system("command -v xvfb-run > /dev/null 2>&1") == 0)
        runs.push_back({"window", "--size 800x600 --real-clock --monkey 300 --seed 3",
                        "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 xvfb-run -a"});
    for (const auto& [name, args, env] : runs) {
        Result r = run(std::string("--store store.txt --trace real.jsonl --record rec.txt ") + args, env);
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        const auto recording = linesOf(readAll(file("rec.txt")));
        ASSERT_GT(recording.size(), 2u) << name;
        EXPECT_EQ(recording.front().rfind("# hidden-ten recording, version ", 0), 0u) << name;
        EXPECT_EQ(recording.back(), "quit") << name;
        // The real clock advances by fixed 60 Hz steps (docs/hosts.md), which a
        // recording writes as frames lines.
        for (const auto& line : recording) EXPECT_NE(line.rfind("step ", 0), 0u) << name << ": " << line;

        r = run("--headless --store store.txt --trace replay.jsonl --script rec.txt");
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        const auto real = linesOf(readAll(file("real.jsonl")));
        const auto replay = linesOf(readAll(file("replay.jsonl")));
        EXPECT_GT(real.size(), 20u) << name;
        EXPECT_EQ(real.size(), replay.size()) << name;
        for (std::size_t i = 0; i < std::min(real.size(), replay.size()); ++i)
            ASSERT_EQ(real[i], replay[i]) << name << ": trace line " << i + 1;
        if (std::string(name) == "script") {
            EXPECT_NE(readAll(file("replay.jsonl")).find("\"event\":\"state\",\"scene\":\"LevelScreen_3\""),
                      std::string::npos);
        }
    }
}

// Killed without a chance to finish (as a crash ends it), a run still leaves a
// recording whole up to its last frame, in its temporary beside the name (the
// earlier recording keeps the name): it replays what the trace saw.
TEST_F(Program, AKilledRunLeavesARecordingThatReplays) {
    write("rec.txt", "# an earlier recording\n");
    const pid_t pid =
        start("--offscreen --store store.txt --real-clock --monkey 100000000 --trace real.jsonl --record rec.txt");
    // The recording is written into a temporary beside its name until the run ends.
    const auto temporary = [&] {
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind(".rec.txt.hidden-ten-", 0) == 0) return e.path();
        return fs::path();
    };
    // Killed once the recording holds some play: its header and twenty lines.
    ASSERT_TRUE(waitUntil(pid, [&] {
        const fs::path t = temporary();
        return !t.empty() && linesIn(t.filename().string()) > 20;
    })) << "the run ended before it was killed";
    Result r = stop(pid, SIGKILL);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(readAll(file("rec.txt")), "# an earlier recording\n");
    const fs::path left = temporary();
    ASSERT_FALSE(left.empty()) << "the killed run's recording";
    fs::rename(left, file("killed.txt"));
    const auto recording = linesOf(readAll(file("killed.txt")));
    ASSERT_FALSE(recording.empty());
    EXPECT_NE(recording.back(), "quit");
    r = run("--headless --store store.txt --trace replay.jsonl --script killed.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    auto real = linesOf(readAll(file("real.jsonl")));
    const auto replay = linesOf(readAll(file("replay.jsonl")));
    if (!real.empty()) real.pop_back();  // perhaps cut mid-line
    ASSERT_LE(real.size(), replay.size());
    for (std::size_t i = 0; i < real.size(); ++i) ASSERT_EQ(real[i], replay[i]) << "trace line " << i + 1;
}

TEST_F(Program, ARecordingThatCannotBeWrittenFailsTheRun) {
    const std::pair<const char*, const char*> cases[] = {
        {"no-such-folder/rec.txt",
         "hidden-ten: can't write recording no-such-folder/rec.txt: No such file or directory (creating its "
         "temporary file)\n"},
        {"/dev/full", "hidden-ten: can't write recording /dev/full: No space left on device (writing)\n"},
    };
    for (const auto& [path, message] : cases) {
        Result r = run(std::string("--headless --store store.txt --frames 10 --record ") + path);
        EXPECT_EQ(r.status, 1) << path;
        EXPECT_EQ(r.err.substr(r.err.find("hidden-ten: ")), message) << path;
    }
}

// A disk that fills during the run (a 48 KB tmpfs): the trace stops at its last
// whole line with one line saying so; the recording, made beside its name, is given
// up with one line and the earlier one under the name stays whole; the run goes on to
// its end and exits 1.
TEST_F(Program, ADiskThatFillsMidRunLeavesWholeLinesAndFailsTheRun) {
    fs::create_directories(file("disk"));
    std::string why;
    if (!mountSmallDisk(file("disk").string(), 48 * 1024, why)) GTEST_SKIP() << why;
    write("disk/rec.txt", "# the earlier recording\nframes 1\nquit\n");
    Result r = run("--headless --store store.txt --monkey 20000 --record disk/rec.txt --trace disk/trace.jsonl");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("monkey: 20000 events"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("No space left on device (writing)"), std::string::npos) << r.err;
    const std::string trace = readAll(file("disk/trace.jsonl"));
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n');
    EXPECT_GT(linesOf(trace).size(), 10u);
    EXPECT_EQ(readAll(file("disk/rec.txt")), "# the earlier recording\nframes 1\nquit\n");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(file("disk"))) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"rec.txt", "trace.jsonl"}));
}

TEST_F(Program, MalformedRecordingsStopWithTheLineAndWhatIsWrong) {
    const std::string header = "# hidden-ten recording, version 1.0.0: --size 800x600\n";
    const std::pair<std::string, const char*> cases[] = {
        {header + "frames 2\nstep 16667 x\n", "line 3: step wants a whole number of frames >= 0, got 'x'"},
        // Cut off mid-line: inside a word, and inside a number where what is left
        // would read as another command.
        {header + "frames 3\ndown 10 20 1\ndo", "line 4: cut short"},
        {header + "frames 3\ndown 512 30", "line 3: cut short"},
        {header + "frames 3\nup 512 300 0\nfram", "line 4: cut short"},
        {header + "down 1 2 3 4\n", "line 2: down takes X Y and an optional touch id"},
        {header + "step 16667 2\nresize 0 600\n",
         "line 3: resize wants W H, whole numbers from 1 to 8192, got '0' '600'"},
        {header + "resize 16384 16384\n",
         "line 2: resize: 16384x16384 is beyond the largest frame (8192 on a side, 33554432 pixels in all)"},
        {"# hidden-ten recording 1.0.0\nframes 1\n",
         "line 1: a recording's header reads '# hidden-ten recording, version V: OPTIONS'"},
        {"# hidden-ten recording, version 1.0.0: --store s.txt\n",
         "line 1: a recording's header names only --size, --level and --shape, not '--store'"},
        {"# hidden-ten recording, version 1.0.0: --size 0x0\n",
         "line 1: --size: wants WIDTHxHEIGHT, 1 to 8192 each, got '0x0'"},
        {"# hidden-ten recording, version 1.0.0: --size 8192x8192\n",
         "line 1: --size: 8192x8192 is beyond the largest frame (8192 on a side, 33554432 pixels in all)"},
        // A header with terminal colour codes in it is no text, never echoed.
        {"# hidden-ten recording, version 1.0\x1b[31m: --size 1024x768\n",
         "line 1: not text (it holds the byte \\x1b)"},
        {"# hidden-ten recording, version 1.0.0: --level 11\n",
         "line 1: --level: wants a level from 1 to 10, got '11'"},
    };
    for (const auto& [recording, why] : cases) {
        write("bad.txt", recording);
        fs::remove(file("trace.jsonl"));
        Result r = run("--headless --store store.txt --trace trace.jsonl --script bad.txt");
        EXPECT_EQ(r.status, 2) << why;
        EXPECT_EQ(r.err, std::string("hidden-ten: bad.txt: ") + why + "\n");
        EXPECT_FALSE(fs::exists(file("trace.jsonl"))) << why;
    }
}

// The header's options hold unless the command line gives them; a recording that
// ends with a finger down just ends; another version's recording still plays, with
// a warning.
TEST_F(Program, ARecordingsHeaderHoldsUnlessTheCommandLineSaysOtherwise) {
    write("rec.txt",
          "# hidden-ten recording, version 0.9: --size 1366x768 --level 3\nframes 2\nstate\n"
          "down 100 100 1\nstep 16000 3\n");
    const std::pair<const char*, const char*> cases[] = {
        {"", "\"scene\":\"LevelScreen_3\""},
        {"--level 5", "\"scene\":\"LevelScreen_5\""},
    };
    for (const auto& [args, scene] : cases) {
        Result r = run(std::string("--headless --store store.txt --trace trace.jsonl --script rec.txt ") + args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("hidden-ten: rec.txt was recorded by version 0.9, this is "), std::string::npos) << r.err;
        const std::string trace = readAll(file("trace.jsonl"));
        EXPECT_NE(trace.find(std::string("\"event\":\"state\",") + scene), std::string::npos) << args;
        EXPECT_NE(trace.find("\"phase\":\"began\",\"x\":100,\"y\":100"), std::string::npos);
        EXPECT_NE(trace.find("\"position\":[683,384]"), std::string::npos) << "the header's size: " << args;
    }
}

}  // namespace
