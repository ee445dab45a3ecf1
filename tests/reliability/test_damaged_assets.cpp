// Damaged and missing asset files, one at a time, on the headless backend and on the
// SDL backend (offscreen, dummy audio): each gives one log line naming the file and
// what is wrong, the scenes still build (a missing picture is an empty node of size 0)
// and the whole game can still be played.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "AssetCopy.h"
#include "Tour.h"
#include "app/Globals.h"
#include "engine/SdlBackend.h"
#include "engine/Time.h"
#include "platform/host/GameHost.h"
#include "support/HeadlessRun.h"

namespace {

using Damage = AssetCopy::Damage;

struct Case {
    const char* file;
    Damage damage;
    const char* why;      // what the log line says is wrong
    bool sprite = false;  // shown by a sprite, whose size must then be 0
    std::size_t truncateTo = 0;
};

std::string describe(const Case& c) {
    std::string text = std::string(c.file) + " " + AssetCopy::name(c.damage);
    if (c.truncateTo) text += " to " + std::to_string(c.truncateTo);
    return text;
}

void PrintTo(const Case& c, std::ostream* os) { *os << describe(c); }

AssetCopy& assets() {
    static AssetCopy copy;
    return copy;
}

// A game launched as a host launches it (GameHost), over one backend.
class Game {
public:
    virtual ~Game() = default;
    virtual GameHost& host() = 0;
    engine::Director& director() { return host().director(); }
    virtual void frame() = 0;
};

class HeadlessGame : public Game {
public:
    explicit HeadlessGame(const std::string& root) : run_({1024, 768}, setup(root)) {}
    GameHost& host() override { return run_.host(); }
    void frame() override { run_.frames(1); }

private:
    static HeadlessRun::Setup setup(const std::string& root) {
        HeadlessRun::Setup s;
        s.assetRoot = root;
        return s;
    }
    HeadlessRun run_;
};

// The SDL backend drawing offscreen (every 30th frame, enough to draw each screen),
// with SDL_mixer on the dummy audio driver, so sounds are really decoded.
class SdlGame : public Game {
public:
    explicit SdlGame(const std::string& root) {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        engine::SdlBackend::Options options;
        options.mode = engine::SdlBackend::Mode::Offscreen;
        options.audio = true;
        backend_ = std::make_unique<engine::SdlBackend>(options);
        std::string error;
        EXPECT_TRUE(backend_->start(error) && backend_->openSurface(error)) << error;
        EXPECT_TRUE(backend_->audioAvailable());
        engine::setLogQuiet(true);
        host_ = std::make_unique<GameHost>();
        GameHost::Setup setup;
        setup.assetRoot = root;
        EXPECT_TRUE(host_->bringUp(*backend_, setup, error)) << error;
    }
    ~SdlGame() override { host_.reset(); }
    GameHost& host() override { return *host_; }
    void frame() override {
        backend_->setDrawing(frames_++ % 30 == 0);
        host_->frame(engine::kFrameStep60Hz);
    }

private:
    std::unique_ptr<engine::SdlBackend> backend_;
    std::unique_ptr<GameHost> host_;
    long frames_ = 0;
};

// Plays the tour over the damaged copy: one log line naming the file, every scene
// still starts, the invariants hold, and a damaged picture shows at size 0.
template <class G>
void playDamaged(const Case& c) {
    SCOPED_TRACE(describe(c));
    assets().damage(c.file, c.damage, c.truncateTo);
    LogLines log;
    {
        MUSIC = 1;
        G game(assets().root());
        ASSERT_TRUE(game.director().runningScene() != nullptr) << "the game launched";
        Tour tour(game.host(), [&] { game.frame(); });
        std::vector<engine::Size> sizes;
        if (c.sprite)
            tour.afterFrame = [&] {
                for (const engine::Node* node : nodesShowing(game.director(), c.file))
                    sizes.push_back(node->contentSize());
            };
        tour.run();

        EXPECT_EQ(tour.failure(), "");
        EXPECT_EQ(tour.scenes(), Tour::expectedScenes());
        if (c.sprite) {
            EXPECT_FALSE(sizes.empty()) << "no node showed it";
            for (const engine::Size& s : sizes) EXPECT_EQ(s, (engine::Size{0, 0}));
        }
    }
    const std::vector<std::string> lines = log.mentioning(c.file);
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
    MUSIC = 1;
}

std::string testName(const testing::TestParamInfo<Case>& info) {
    std::string name = describe(info.param);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

class DamagedAsset : public testing::TestWithParam<Case> {};
TEST_P(DamagedAsset, LogsOneLineAndPlayGoesOn) { playDamaged<HeadlessGame>(GetParam()); }

// The headless backend reads a picture's header only, so a picture cut after its
// header is the SDL backend's case (the SDL cases below). FreeType reads a font
// lazily: one cut after the glyphs the game draws still works, so the cut here falls
// inside its tables.
const Case kCases[] = {
    {"mainscreen_bg.png", Damage::Missing, "cannot open", true},
    {"mainscreen_bg.png", Damage::Empty, "empty file", true},
    {"mainscreen_bg.png", Damage::Truncated, "truncated PNG header", true, 16},
    {"mainscreen_bg.png", Damage::RandomBytes, "not a PNG file", true},
    {"L2_object_03.png", Damage::Missing, "cannot open", true},
    {"L2_object_03.png", Damage::RandomBytes, "not a PNG file", true},
    {"mainscreen_bg.png", Damage::Svg, "not a PNG file", true},
    {"L2_object_03.png", Damage::HugeHeader, "over the limit of 4096 x 4096", true},
    {"particle_star.png", Damage::Missing, "cannot open"},
    {"particle_star.png", Damage::Empty, "empty file"},
    {"Arial.ttf", Damage::Missing, "cannot open font"},
    {"Arial.ttf", Damage::Empty, "cannot open font"},
    {"Arial.ttf", Damage::Truncated, "cannot open font", false, 20000},
    {"Arial.ttf", Damage::RandomBytes, "cannot open font"},
    {"Star.plist", Damage::Missing, "cannot open"},
    {"Star.plist", Damage::Empty, "XML error"},
    {"Star.plist", Damage::Truncated, "XML error"},
    {"Star.plist", Damage::RandomBytes, "XML error"},
    {"right.plist", Damage::Missing, "cannot open"},
    {"right2.plist", Damage::RandomBytes, "XML error"},
    {"star_color_bg.plist", Damage::Truncated, "XML error"},
    {"star_color_bg.plist", Damage::Empty, "XML error"},
    // Not files, or far too large: refused before reading (a FIFO hung the launch).
    {"mainscreen_bg.png", Damage::Fifo, "not a regular file", true},
    {"mainscreen_bg.png", Damage::Folder, "a folder, not a file", true},
    {"L2_object_03.png", Damage::Device, "not a regular file", true},
    {"Arial.ttf", Damage::Fifo, "not a regular file"},
    {"Star.plist", Damage::Fifo, "not a regular file"},
    {"right.plist", Damage::Folder, "a folder, not a file"},
    {"star_color_bg.plist", Damage::Device, "not a regular file"},
    {"right2.plist", Damage::Oversized, "larger than 1 MB", false, 1 << 20},
};

INSTANTIATE_TEST_SUITE_P(Headless, DamagedAsset, testing::ValuesIn(kCases), testName);

// What only the SDL backend decodes: whole pictures, glyphs, sounds. The reasons are
// the libraries' own words, so only the file name is checked there, except for the
// pictures refused before decoding. A WAV cut short of
// what its header says is refused; an MP3 has no length to check, and one cut after
// its first frames plays what is left, so its cut falls inside the tags.
class DamagedAssetSdl : public testing::TestWithParam<Case> {};
TEST_P(DamagedAssetSdl, LogsOneLineAndPlayGoesOn) { playDamaged<SdlGame>(GetParam()); }

const Case kSdlCases[] = {
    {"mainscreen_bg.png", Damage::Missing, "cannot open", true},
    {"mainscreen_bg.png", Damage::Empty, "empty file", true},
    // Cut after the header: the size is the header's (read when the scene is built,
    // as on the headless backend), the pixels are found damaged when decoded (libpng's
    // own words, in the one line), and the picture draws nothing.
    {"mainscreen_bg.png", Damage::Truncated, "damaged PNG: "},
    {"mainscreen_bg.png", Damage::RandomBytes, "not a PNG file", true},
    {"L2_object_03.png", Damage::Truncated, "damaged PNG: "},
    // Refused by content and by the header's size before any decoder runs.
    {"mainscreen_bg.png", Damage::Svg, "not a PNG file", true},
    {"L2_object_03.png", Damage::HugeHeader, "over the limit of 4096 x 4096", true},
    {"mainscreen_bg.png", Damage::Fifo, "not a regular file", true},
    {"L2_object_03.png", Damage::Oversized, "larger than 64 MB", true},
    {"Arial.ttf", Damage::Device, "not a regular file"},
    {"Button Tap.wav", Damage::Fifo, "not a regular file"},
    {"news_intro.mp3", Damage::Device, "not a regular file"},
    {"Correct_tap.mp3", Damage::Folder, "a folder, not a file"},
    {"Arial.ttf", Damage::Missing, ""},
    {"Arial.ttf", Damage::Empty, ""},
    {"Arial.ttf", Damage::Truncated, "", false, 20000},
    {"Arial.ttf", Damage::RandomBytes, ""},
    {"Button Tap.wav", Damage::Missing, ""},
    {"Button Tap.wav", Damage::Empty, ""},
    {"Button Tap.wav", Damage::Truncated, ""},
    {"Button Tap.wav", Damage::Truncated, "", false, 30},
    {"Button Tap.wav", Damage::RandomBytes, ""},
    {"Wrong_tap.wav", Damage::RandomBytes, ""},
    {"news_intro.mp3", Damage::Missing, ""},
    {"news_intro.mp3", Damage::Empty, ""},
    {"news_intro.mp3", Damage::Truncated, "", false, 100},
    {"news_intro.mp3", Damage::RandomBytes, ""},
    {"Correct_tap.mp3", Damage::Missing, ""},
    {"Correct_tap.mp3", Damage::Empty, ""},
    {"Correct_tap.mp3", Damage::Truncated, "", false, 100},
    {"Correct_tap.mp3", Damage::RandomBytes, ""},
};

INSTANTIATE_TEST_SUITE_P(Sdl, DamagedAssetSdl, testing::ValuesIn(kSdlCases), testName);

}  // namespace
