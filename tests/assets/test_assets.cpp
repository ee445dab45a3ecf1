// Every file the game loads by name is under assets/, loads with the engine's own
// loaders (the SDL backend decodes pictures, the font and sounds; particle files are
// parsed), and fits where the game puts it: picture sizes within the layout's limits,
// and each level's objects wholly inside the picture, clear of each other and above
// the panel strip.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ParticleEffect.h"
#include "engine/SdlBackend.h"
#include "scenes/level/content/LevelContent.h"

namespace {

const std::string kRoot = HIDDEN_TEN_ASSET_DIR "/";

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
        {"pnl_frame.png", 1024, 130},       {"home_btn.png", 72, 72},
        {"pause_btn.png", 72, 72},          {"sound_on_btn.png", 72, 72},
        {"sound_off_btn.png", 72, 72},      {"popup_background.png", 700, 480},
        {"Levle-Completed_po.png", 700, 480}, {"Game-Over_po.png", 700, 480},
        {"Pause_po.png", 700, 480},         {"continue.png", 240, 90},
        {"restart.png", 240, 90},           {"play.png", 240, 90},
        {"mainscreen_bg.png", 1024, 768},   {"title.png", 1024, 768},
        {"character.png", 1024, 768},       {"mainscreen_play.png", 300, 120},
        {"levelscreen_bg.png", 1024, 768},  {"btn_back.png", 86, 86},
        {"levelscreen_next_btn.png", 86, 86}, {"levelscreen_back_btn.png", 86, 86},
    };
    for (int i = 1; i <= 16; ++i) all.push_back({numbered("hint_%02d.png", i), 100, 100});
    for (int i = 1; i <= 10; ++i) all.push_back({numbered("levelscreen_level_%02d.png", i), 300, 300});
    for (int n = 1; n <= kLevelCount; ++n) {
        const LevelContent& level = levelContent(n);
        all.push_back({level.backgroundPicture, 1024, 768});
        for (const HiddenObject& o : level.objects) {
            all.push_back({o.objectPicture, 72, 72});
            all.push_back({o.thumbPicture, 100, 90});
        }
    }
    return all;
}

const char* const kParticles[] = {"Star.plist", "right.plist", "right2.plist", "star_color_bg.plist"};
const char* const kSounds[] = {"Button Tap.wav",   "Correct_tap.mp3", "Wrong_tap.wav", "Level_Finish.mp3",
                               "magical_stars.mp3", "fire.mp3",        "news_intro.mp3"};

class Assets : public ::testing::Test {
protected:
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
    EXPECT_EQ(all.size(), 20u + 16u + 10u + 210u);
    for (const PictureLimit& p : all) {
        std::string error;
        auto texture = backend->loadPicture(kRoot + p.name, error);
        ASSERT_NE(texture, nullptr) << p.name << ": " << error;
        EXPECT_GT(texture->width, 0) << p.name;
        EXPECT_LE(texture->width, p.maxWidth) << p.name;
        EXPECT_LE(texture->height, p.maxHeight) << p.name;
    }
}

// Objects are at least 48 px (a finger), or 44 px where a side edge leaves no more room
// (the usual smallest touch target), and lie wholly inside the 1024 x 768 picture.
TEST_F(Assets, ObjectsAreAFingerWideAndLieWhollyInThePictureAboveThePanel) {
    for (int n = 1; n <= kLevelCount; ++n) {
        const LevelContent& level = levelContent(n);
        std::vector<engine::Rect> boxes;
        for (const HiddenObject& o : level.objects) {
            std::string error;
            auto t = backend->loadPicture(kRoot + o.objectPicture, error);
            ASSERT_NE(t, nullptr) << o.objectPicture << ": " << error;
            const float room = 2 * std::min(o.designX, 1024 - o.designX);
            const int least = room >= 48 ? 48 : 44;
            EXPECT_GE(t->width, least) << o.objectPicture;
            EXPECT_GE(t->height, least) << o.objectPicture;
            const engine::Rect box{o.designX - t->width / 2.0f, o.designY - t->height / 2.0f,
                                   static_cast<float>(t->width), static_cast<float>(t->height)};
            EXPECT_GE(box.x, 0) << o.objectPicture << " runs off the left edge";
            EXPECT_LE(box.x + box.width, 1024) << o.objectPicture << " runs off the right edge";
            EXPECT_GE(box.y, 110) << o.objectPicture << " reaches into the panel strip";
            EXPECT_LE(box.y + box.height, 768) << o.objectPicture;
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
        auto texture = backend->loadPicture(kRoot + definition->textureFileName, error);
        EXPECT_NE(texture, nullptr) << file << ": " << definition->textureFileName << ": " << error;
    }
}

TEST(AssetSounds, EverySoundDecodesWithSdlMixer) {
    ASSERT_EQ(SDL_setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    Mix_Init(MIX_INIT_MP3);
    ASSERT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
    for (const char* file : kSounds) {
        Mix_Chunk* chunk = Mix_LoadWAV((kRoot + file).c_str());
        EXPECT_NE(chunk, nullptr) << file << ": " << Mix_GetError();
        if (chunk) {
            EXPECT_GT(chunk->alen, 4000u) << file;
            Mix_FreeChunk(chunk);
        }
    }
    Mix_Music* music = Mix_LoadMUS((kRoot + "news_intro.mp3").c_str());
    EXPECT_NE(music, nullptr) << Mix_GetError();
    if (music) Mix_FreeMusic(music);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_Quit();
}

}  // namespace
