// The whole cycle through the real program, by script, at three window sizes:
// title -> level select -> page 2 -> level 7 played to completion -> continue ->
// level select -> level 3 -> home -> title; and the autoplay demo through all ten
// levels. The trace shows each scene, each host call and each sound.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scenes/level/content/LevelContent.h"

namespace fs = std::filesystem;

namespace {

struct Frame {
    int width, height;
};
void PrintTo(const Frame& f, std::ostream* os) { *os << f.width << "x" << f.height; }

// The window pixel (y down) of a 1024 x 768 design point, as the fixed-height policy
// lays it out: scale = height / 768, design width = ceil(width / scale).
struct Layout {
    explicit Layout(Frame f) : frame(f) {
        scale = f.height / 768.0;
        visibleWidth = std::ceil(f.width / scale);
    }
    std::string tap(double x, double y) const {
        const double worldX = visibleWidth / 1024.0 * x;
        std::ostringstream s;
        s << "tap " << std::lround(worldX * scale) << " " << std::lround((768 - y) * scale) << "\n";
        return s.str();
    }
    Frame frame;
    double scale, visibleWidth;
};

std::string cycleScript(const Layout& at) {
    std::string s = "wait 2\n" + at.tap(170, 227);  // title: play, once it has come in
    s += "wait 1\n" + at.tap(632, 112);             // level select: next page
    s += "wait 0.3\n" + at.tap(541, 399);           // slot 2 of page 2: level 7
    s += "wait 3\n";                                // fade, thumbnails bounce in
    const LevelContent& level = levelContent(7);
    for (int k = 0; k < 10; ++k) {
        s += at.tap(level.objects[k].designX, level.objects[k].designY) + "wait 0.3\n";
        if (k == 4) s += "wait 1.2\n";  // the second group comes in
    }
    s += "wait 1.5\nstate\n" + at.tap(512, 280);       // completion popup: continue
    s += "wait 1\n" + at.tap(840, 494);                // slot 3 of page 1: level 3
    s += "wait 1.5\n" + at.tap(814.511841, 75.50779);  // home
    s += "wait 1\nstate\nquit\n";
    return s;
}

std::vector<std::string> lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> matching(const std::vector<std::string>& trace, const std::string& needle) {
    std::vector<std::string> out;
    for (const auto& line : trace)
        if (line.find(needle) != std::string::npos) out.push_back(line);
    return out;
}

int count(const std::vector<std::string>& trace, const std::string& needle) {
    return static_cast<int>(matching(trace, needle).size());
}

int run(const fs::path& dir, const std::string& args) {
    const std::string cmd = "cd '" + dir.string() + "' && '" HIDDEN_TEN_EXE "' " + args +
                            " --store missing-store.txt > out.txt 2> err.txt < /dev/null";
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

fs::path workDir(const std::string& name) {
    const fs::path dir = fs::path(E2E_WORK_DIR) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

class FullCycle : public ::testing::TestWithParam<Frame> {};

TEST_P(FullCycle, EveryScreenHostCallAndSoundInOrder) {
    const Frame f = GetParam();
    const fs::path dir = workDir("cycle_" + std::to_string(f.width) + "x" + std::to_string(f.height));
    std::ofstream(dir / "cycle.txt") << cycleScript(Layout(f));
    const std::string size = std::to_string(f.width) + "x" + std::to_string(f.height);
    ASSERT_EQ(run(dir, "--headless --size " + size + " --script cycle.txt --trace trace.jsonl"), 0);
    const auto trace = lines(dir / "trace.jsonl");

    std::vector<std::string> scenes;
    for (const auto& line : trace) {
        if (line.find("\"event\":\"scene\"") == std::string::npos) continue;
        const auto at = line.find("\"scene\":\"") + 9;
        scenes.push_back(line.substr(at, line.find('"', at) - at));
    }
    const std::vector<std::string> expected{"HelloWorld",   "Level_Screen",  "LevelScreen_7",
                                            "Level_Screen", "LevelScreen_3", "HelloWorld"};
    EXPECT_EQ(scenes, expected);

    // One full-screen advertisement request per level select build; no host is there.
    EXPECT_EQ(count(trace, "\"event\":\"host\",\"method\":\"showInterstitial\",\"found\":false"), 2);
    EXPECT_EQ(count(trace, "\"event\":\"music\",\"op\":\"play\",\"file\":\"news_intro.mp3\",\"loop\":true"), 1);
    EXPECT_EQ(count(trace, "\"op\":\"play\",\"file\":\"Correct_tap.mp3\""), 10);
    EXPECT_EQ(count(trace, "\"op\":\"play\",\"file\":\"Wrong_tap.wav\""), 0);
    EXPECT_EQ(count(trace, "\"op\":\"play\",\"file\":\"fire.mp3\""), 1);
    EXPECT_EQ(count(trace, "\"op\":\"play\",\"file\":\"Level_Finish.mp3\""), 1);
    // play, next page, level 7, continue, level 3, home.
    EXPECT_EQ(count(trace, "\"op\":\"play\",\"file\":\"Button Tap.wav\""), 6);

    // The completed level's state: all ten found, 100 points, the engine paused.
    const auto states = matching(trace, "\"event\":\"state\"");
    ASSERT_FALSE(states.empty());
    const std::string& completed = states.front();
    EXPECT_NE(completed.find("\"scene\":\"LevelScreen_7\",\"directorPaused\":true"), std::string::npos) << completed;
    EXPECT_NE(completed.find("\"score\":100"), std::string::npos) << completed;
    EXPECT_NE(completed.find("\"objectState\":[101,101,101,101,101,101,101,101,101,101]"), std::string::npos);
    EXPECT_NE(trace.back().find("\"scene\":\"HelloWorld\",\"directorPaused\":false"), std::string::npos)
        << trace.back();
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, FullCycle,
                         ::testing::Values(Frame{1024, 768}, Frame{1366, 768}, Frame{1920, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(LevelScript, LevelOnePlaysToCompletionThroughTheProgram) {
    const fs::path dir = workDir("level1");
    ASSERT_EQ(run(dir, "--headless --level 1 --script '" E2E_SCRIPT_DIR "/level1_complete.txt' --trace trace.jsonl"),
              0);
    const auto trace = lines(dir / "trace.jsonl");
    EXPECT_EQ(count(trace, "\"op\":\"play\",\"file\":\"Correct_tap.mp3\""), 10);
    EXPECT_EQ(count(trace, "\"op\":\"play\",\"file\":\"Level_Finish.mp3\""), 1);
    const auto states = matching(trace, "\"event\":\"state\"");
    ASSERT_EQ(states.size(), 4u);
    const std::string& completed = states[2];
    EXPECT_NE(completed.find("\"scene\":\"LevelScreen_1\",\"directorPaused\":true"), std::string::npos) << completed;
    EXPECT_NE(completed.find("\"score\":100"), std::string::npos) << completed;
    EXPECT_NE(states[3].find("\"scene\":\"Level_Screen\",\"directorPaused\":false"), std::string::npos) << states[3];
}

TEST(Autoplay, PlaysAllTenLevelsHeadlessAndExitsZero) {
    const fs::path dir = workDir("autoplay");
    ASSERT_EQ(run(dir, "--headless --autoplay --seed 7"), 0);
    std::ifstream out(dir / "out.txt");
    std::string text((std::istreambuf_iterator<char>(out)), {});
    EXPECT_NE(text.find("autoplay: 10 levels completed"), std::string::npos) << text;
}

}  // namespace
