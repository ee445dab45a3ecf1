// Every file the game loads by name is under assets/, loads with the engine's own
// loaders (the SDL backend decodes pictures, the font and sounds; particle files are
// parsed), and fits where the game puts it: picture sizes within the layout's limits,
// each level's objects a finger's size, clear of each other and above the
// panel strip, and the hint marker visible on every background.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ParticleEffect.h"
#include "engine/SdlBackend.h"
#include "scenes/level/content/LevelContent.h"

namespace {

// The macro must expand to a string literal, since it is joined to the slash at compile time. File
// names can then be appended directly.
const std::string kRoot = HIDDEN_TEN_ASSET_DIR "/";

// The format must take exactly one int: "hint_%02d.png" with 3 gives hint_03.png. Names longer
// than 63 characters would be cut.
std::string numbered(const char* format, int n) {
    char name[64];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// Picture names with the largest width and height the layout leaves them.
struct PictureLimit {
    std::string name;
    int maxWidth, maxHeight;
};

std::vector<PictureLimit> pictures() {
    std::vector<PictureLimit> all = {
        {"pnl_frame.png", 1024, 130},
        {"home_btn.png", 72, 72},
        {"pause_btn.png", 72, 72},
        {"sound_on_btn.png", 72, 72},
        {"sound_off_btn.png", 72, 72},
        {"popup_background.png", 700, 480},
        {"Levle-Completed_po.png", 700, 480},
        {"Game-Over_po.png", 700, 480},
        {"Pause_po.png", 700, 480},
        {"continue.png", 240, 90},
        {"restart.png", 240, 90},
        {"play.png", 240, 90},
        {"mainscreen_bg.png", 1024, 768},
        {"title.png", 1024, 768},
        {"character.png", 1024, 768},
        {"mainscreen_play.png", 300, 120},
        {"levelscreen_bg.png", 1024, 768},
        {"btn_back.png", 86, 86},
        {"levelscreen_next_btn.png", 86, 86},
        {"levelscreen_back_btn.png", 86, 86},
    };
    for (int i = 1; i <= 16; ++i) all.push_back({numbered("hint_%02d.png", i), 100, 100});
    for (int i = 1; i <= 10; ++i) all.push_back({numbered("levelscreen_level_%02d.png", i), 300, 300});
    // Levels are numbered from 1. Each adds its background and then two pictures per object, the
    // one in the scene and its thumbnail, with separate limits.
    for (int n = 1; n <= kLevelCount; ++n) {
        const LevelContent& level = levelContent(n);
        all.push_back({level.backgroundPicture, 1024, 768});
        for (const HiddenObject& o : level.objects) {
            all.push_back({o.objectPicture, 96, 96});
            all.push_back({o.thumbPicture, 108, 100});
        }
    }
    return all;
}

const char* const kParticles[] = {"Star.plist", "right.plist", "right2.plist", "star_color_bg.plist"};
const char* const kSounds[] = {"Button Tap.wav",    "Correct_tap.mp3", "Wrong_tap.wav", "Level_Finish.mp3",
                               "magical_stars.mp3", "fire.mp3",        "news_intro.mp3"};

class Assets : public ::testing::Test {
protected:
    // One backend serves the whole suite, so the window and renderer setup is paid for once. It
    // draws offscreen and leaves audio off; the sounds have their own test, which opens the mixer
    // itself. A failed assertion here reports the backend's error text.
    static void SetUpTestSuite() {
        engine::SdlBackend::Options o;
        o.mode = engine::SdlBackend::Mode::Offscreen;
        o.audio = false;
        backend = new engine::SdlBackend(o);
        std::string error;
        ASSERT_TRUE(backend->start(error)) << error;
        ASSERT_TRUE(backend->openSurface(error)) << error;
    }
    static void TearDownTestSuite() {
        delete backend;
        backend = nullptr;
    }
    static engine::SdlBackend* backend;
};
engine::SdlBackend* Assets::backend = nullptr;

TEST_F(Assets, EveryPictureDecodesWithinItsLimits) {
    const auto all = pictures();
    // Guards the list itself, so that a level losing an object is noticed: 20 fixed pictures, 16
    // hints, 10 level buttons, and 210 from the levels, which is 10 backgrounds plus two pictures
    // for each of 100 objects.
    EXPECT_EQ(all.size(), 20u + 16u + 10u + 210u);
    for (const PictureLimit& p : all) {
        std::string error;
        auto texture = backend->loadPicture(kRoot + p.name, error);
        // Fatal, because the size checks below read through the pointer; a picture that is merely
        // too large is reported and the loop goes on.
        ASSERT_NE(texture, nullptr) << p.name << ": " << error;
        EXPECT_GT(texture->width, 0) << p.name;
        EXPECT_LE(texture->width, p.maxWidth) << p.name;
        EXPECT_LE(texture->height, p.maxHeight) << p.name;
    }
}

// Every object's picture, the rectangle a tap must meet, is at least 72 on its shorter
// side, or as tall as the room above the panel strip allows and as large in area;
// it lies above the strip and below the picture's top (past a side edge only by
// its transparent margin, which check.py checks).
TEST_F(Assets, ObjectsAreAFingerWideAndLieAboveThePanel) {
    for (int n = 1; n <= kLevelCount; ++n) {
        const LevelContent& level = levelContent(n);
        std::vector<engine::Rect> boxes;
        for (const HiddenObject& o : level.objects) {
            std::string error;
            auto t = backend->loadPicture(kRoot + o.objectPicture, error);
            ASSERT_NE(t, nullptr) << o.objectPicture << ": " << error;
            // The tallest picture that can be centred at designY without dipping below y 110. At
            // designY 140 that is 60, so 60 becomes the least side; at 200 it is 180, and the
            // usual 72 applies.
            const float room = 2 * (o.designY - 110);
            const float least = std::min(72.0f, room);
            EXPECT_GE(std::min(t->width, t->height), least) << o.objectPicture;
            // A picture allowed to be lower must make up for it in width: with a least side of 60
            // the area must reach 4320, so one 60 tall has to be 72 wide.
            EXPECT_GE(t->width * t->height, least * 72) << o.objectPicture;
            // Design y grows upwards, so box.y is the bottom edge and box.y + box.height the top
            // edge.
            const engine::Rect box{o.designX - t->width / 2.0f, o.designY - t->height / 2.0f,
                                   static_cast<float>(t->width), static_cast<float>(t->height)};
            EXPECT_GT(o.designX, 0) << o.objectPicture;
            EXPECT_LT(o.designX, 1024) << o.objectPicture;
            EXPECT_GE(box.y, 110) << o.objectPicture << " reaches into the panel strip";
            EXPECT_LE(box.y + box.height, 768) << o.objectPicture;
            // Only the level's earlier objects are in the list, so each pair is compared once.
            // Boxes that share just an edge count as apart.
            for (const engine::Rect& other : boxes) {
                const bool apart = box.x >= other.x + other.width || other.x >= box.x + box.width ||
                                   box.y >= other.y + other.height || other.y >= box.y + box.height;
                EXPECT_TRUE(apart) << o.objectPicture << " overlaps another object of level " << n;
            }
            boxes.push_back(box);
        }
    }
}

TEST_F(Assets, TheFontRendersTheGamesTexts) {
    // Between them the texts need digits, the colon and both signs.
    for (const char* text : {"01:00", "0", "+10", "-5", "-15", "100"}) {
        std::string error;
        auto t = backend->renderText(kRoot + "Arial.ttf", 30, text, error);
        ASSERT_NE(t, nullptr) << text << ": " << error;
        EXPECT_GT(t->width, 0);
        EXPECT_GT(t->height, 20);
    }
}

TEST_F(Assets, ParticleFilesParseAndTheirTexturesLoad) {
    for (const char* file : kParticles) {
        std::ifstream in(kRoot + file);
        ASSERT_TRUE(in) << file;
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        const auto definition = engine::parseParticleDefinition(text.str(), error);
        ASSERT_TRUE(definition) << file << ": " << error;
        EXPECT_GT(definition->maxParticles, 0) << file;
        // The texture's name comes from the particle file and is looked up in the same folder, so
        // a parsed definition with a wrong name fails here.
        auto texture = backend->loadPicture(kRoot + definition->textureFileName, error);
        EXPECT_NE(texture, nullptr) << file << ": " << definition->textureFileName << ": " << error;
    }
}

// A picture's pixels as RGBA bytes, row by row.
struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // Four bytes per pixel without padding: in a picture 10 wide, x 2 and y 1 start at byte 48.
    // Nothing checks the range, so callers keep x and y inside the picture.
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

Pixels readPixels(const std::string& name) {
    Pixels p;
    SDL_Surface* loaded = IMG_Load((kRoot + name).c_str());
    // A picture that can't be read or converted comes back with width and height 0; callers can
    // test the width.
    if (loaded == nullptr) return p;
    // Gives the bytes in the order R, G, B, A on any machine, whatever format the file was stored
    // in.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (s == nullptr) return p;
    p.width = s->w;
    p.height = s->h;
    p.rgba.resize(static_cast<std::size_t>(s->w) * s->h * 4);
    // Copied row by row because a surface's pitch can be larger than its width times four; one
    // block copy would carry the padding along and shift later rows.
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&p.rgba[static_cast<std::size_t>(y) * s->w * 4],
                    static_cast<unsigned char*>(s->pixels) + y * s->pitch, static_cast<std::size_t>(s->w) * 4);
    SDL_FreeSurface(s);
    return p;
}

// Relative luminance (WCAG) of sRGB channels in 0..1.
double luminance(const double rgb[3]) {
    double lin[3];
    // The weights below apply to linear light, so the sRGB encoding is undone first. They add up
    // to 1, which puts black at 0 and white at 1.
    for (int c = 0; c < 3; ++c) lin[c] = rgb[c] <= 0.04045 ? rgb[c] / 12.92 : std::pow((rgb[c] + 0.055) / 1.055, 2.4);
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
}

// The order of the arguments doesn't matter. Equal luminances give 1, and black against white
// gives 1.05 / 0.05 = 21.
double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The hint marker must stand out over every object of every background, light or
// dark: drawn as its texture tinted by its start colour at the middle of its size
// range, its bright or its dark part contrasts 3:1 or more with what lies under it.
// (tools/assets/check.py measures the same with smooth scaling.)
TEST_F(Assets, TheHintMarkerStandsOutOnEveryBackground) {
    std::ifstream in(kRoot + "right.plist");
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    const auto marker = engine::parseParticleDefinition(text.str(), error);
    ASSERT_TRUE(marker) << error;
    const Pixels texture = readPixels(marker->textureFileName);
    ASSERT_GT(texture.width, 0) << marker->textureFileName;
    const int size = static_cast<int>(std::lround((marker->startSize + marker->finishSize) / 2));
    // The size is a divisor when the texture is sampled below, so zero has to stop the test here.
    ASSERT_GT(size, 0);

    double worst = 1e9;
    std::string where;
    for (int n = 1; n <= kLevelCount; ++n) {
        const LevelContent& level = levelContent(n);
        const Pixels bg = readPixels(level.backgroundPicture);
        ASSERT_EQ(bg.width, 1024) << level.backgroundPicture;
        for (const HiddenObject& o : level.objects) {
            const Pixels object = readPixels(o.objectPicture);
            // The marker is centred on the object. Picture rows count down from the top while
            // design y counts up, hence 768 - designY: at designY 200 and size 50 the marker's top
            // row is 543.
            const int left = static_cast<int>(std::lround(o.designX - size / 2.0));
            const int top = static_cast<int>(std::lround(768 - o.designY - size / 2.0));
            const int objectLeft = static_cast<int>(std::lround(o.designX)) - object.width / 2;
            const int objectTop = static_cast<int>(std::lround(768 - o.designY)) - object.height / 2;
            // Sums of luminance drawn and under, for the bright [0] and dark [1] parts.
            double drawnSum[2] = {}, underSum[2] = {};
            int count[2] = {};
            for (int j = 0; j < size; ++j) {
                for (int i = 0; i < size; ++i) {
                    // Nearest-pixel scaling. As i stays below size, the index stays below the
                    // texture's width: 49 * 64 / 50 is 62 for a texture 64 wide.
                    const unsigned char* m = texture.at(i * texture.width / size, j * texture.height / size);
                    const double alpha = m[3] / 255.0 * marker->startColor[3];
                    // Pixels at half opacity or less show mostly what lies under them, so they
                    // count for neither part.
                    if (alpha <= 0.5) continue;
                    double tint[3], under[3], drawn[3];
                    for (int c = 0; c < 3; ++c) tint[c] = m[c] / 255.0 * marker->startColor[c];
                    const double tone = luminance(tint);
                    // Middle tones are left out too; they would pull the averages of the bright
                    // and dark parts towards each other.
                    if (tone >= 0.2 && tone < 0.5) continue;
                    // A marker near the border can reach past the background; the nearest edge
                    // pixel is used there, which also keeps the lookup in range.
                    const int x = std::clamp(left + i, 0, 1023), y = std::clamp(top + j, 0, 767);
                    for (int c = 0; c < 3; ++c) under[c] = bg.at(x, y)[c] / 255.0;
                    // The same pixel in the object picture's own coordinates. Outside that picture
                    // only the background lies under the marker.
                    const int ox = left + i - objectLeft, oy = top + j - objectTop;
                    if (ox >= 0 && oy >= 0 && ox < object.width && oy < object.height) {
                        const unsigned char* p = object.at(ox, oy);
                        // Blends the object over the background: alpha 255 replaces the colour, 0
                        // leaves it, and 128 moves it about halfway.
                        for (int c = 0; c < 3; ++c) under[c] += p[3] / 255.0 * (p[c] / 255.0 - under[c]);
                    }
                    for (int c = 0; c < 3; ++c) drawn[c] = alpha * tint[c] + (1 - alpha) * under[c];
                    const int part = tone >= 0.5 ? 0 : 1;
                    drawnSum[part] += luminance(drawn);
                    underSum[part] += luminance(under);
                    ++count[part];
                }
            }
            // 1 means no contrast, so a marker without any counted pixel can't pass. The better
            // part is enough: the bright one carries the marker on dark ground, the dark one on
            // light ground.
            double best = 1;
            for (int part = 0; part < 2; ++part)
                if (count[part] > 0)
                    best = std::max(best, contrast(drawnSum[part] / count[part], underSum[part] / count[part]));
            // Keeps the weakest object of all levels, so the single check at the end can name it.
            if (best < worst) {
                worst = best;
                where = o.objectPicture + " on " + level.backgroundPicture;
            }
        }
    }
    EXPECT_GE(worst, 3.0) << "the hint marker shows at only " << worst << ":1 over " << where;
}

TEST(AssetSounds, EverySoundDecodesWithSdlMixer) {
    // Has to be set before SDL_Init, which picks the driver; the dummy one needs no sound
    // hardware. This test stands outside the Assets suite because its closing SDL_Quit shuts down
    // all of SDL, including what a live backend would be using.
    ASSERT_EQ(SDL_setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    Mix_Init(MIX_INIT_MP3);
    ASSERT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
    for (const char* file : kSounds) {
        Mix_Chunk* chunk = Mix_LoadWAV((kRoot + file).c_str());
        EXPECT_NE(chunk, nullptr) << file << ": " << Mix_GetError();
        if (chunk) {
            // Mix_LoadWAV converts to the opened device's format, so the length is in output
            // bytes. At 44100 Hz, stereo and 16 bits, 4000 bytes are about 23 ms, enough to rule
            // out an all but empty sound.
            EXPECT_GT(chunk->alen, 4000u) << file;
            Mix_FreeChunk(chunk);
        }
    }
    // The same file is loaded as a chunk above; music goes through a separate loader, so it is
    // tried there as well. Both kinds are freed before the mixer closes.
    Mix_Music* music = Mix_LoadMUS((kRoot + "news_intro.mp3").c_str());
    EXPECT_NE(music, nullptr) << Mix_GetError();
    if (music) Mix_FreeMusic(music);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_Quit();
}

}  // namespace
