// The SDL backend itself: pixels drawn offscreen and read back (tint, opacity,
// rotation, large pictures, solid triangles), text sizes, and the mapping of SDL's
// events to the engine's input in a window on SDL's dummy video driver.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Renderer.h"
#include "engine/Director.h"
#include "engine/FreeTypeText.h"
#include "engine/Label.h"
#include "engine/Listeners.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SdlBackend.h"
#include "engine/Sprite.h"
#include "support/MemoryFiles.h"

namespace fs = std::filesystem;
using engine::InputEvent;
using engine::SdlBackend;
using engine::Vertex;

namespace {

struct Rgb {
    int r, g, b;
};

fs::path workDir() {
    fs::path dir = fs::path(E2E_WORK_DIR) / "SdlBackend";
    fs::create_directories(dir);
    return dir;
}

// A picture file in the 24-bit RGB layout of the game's backgrounds: its left half
// in one colour, its right half in another.
std::string makePicture(const std::string& name, int w, int h, Rgb left, Rgb right) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    auto map = [&](Rgb c) {
        return SDL_MapRGB(s->format, static_cast<Uint8>(c.r), static_cast<Uint8>(c.g), static_cast<Uint8>(c.b));
    };
    SDL_Rect l{0, 0, w / 2, h}, r{w / 2, 0, w - w / 2, h};
    SDL_FillRect(s, &l, map(left));
    SDL_FillRect(s, &r, map(right));
    std::string path = (workDir() / name).string();
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return path;
}

std::string makePicture(const std::string& name, int w, int h, Rgb c) { return makePicture(name, w, h, c, c); }

class Offscreen : public ::testing::Test {
protected:
    void SetUp() override { open({200, 100}); }
    // A new offscreen backend of `size`, in place of the one before.
    void open(engine::Size size) {
        engine::setLogQuiet(true);
        backend.reset();
        SdlBackend::Options o;
        o.mode = SdlBackend::Mode::Offscreen;
        o.size = size;
        o.audio = false;
        backend = std::make_unique<SdlBackend>(o);
        std::string error;
        ASSERT_TRUE(backend->start(error)) << error;
        ASSERT_TRUE(backend->openSurface(error)) << error;
    }

    // Saves the frame and reads it back, through a file of the test's own (tests run
    // in parallel processes).
    void readBack() {
        std::string error;
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string path = (workDir() / (name + ".png")).string();
        ASSERT_TRUE(backend->saveScreenshot(path, error)) << error;
        SDL_Surface* loaded = IMG_Load(path.c_str());
        ASSERT_NE(loaded, nullptr);
        SDL_FreeSurface(pixels);
        pixels = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
    }

    Rgb at(int x, int y) const {
        const Uint8* p = static_cast<const Uint8*>(pixels->pixels) + y * pixels->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }

    void expectAt(int x, int y, Rgb want, int tolerance = 2) const {
        Rgb got = at(x, y);
        EXPECT_NEAR(got.r, want.r, tolerance) << "at " << x << "," << y;
        EXPECT_NEAR(got.g, want.g, tolerance) << "at " << x << "," << y;
        EXPECT_NEAR(got.b, want.b, tolerance) << "at " << x << "," << y;
    }

    // The quad the engine's renderer emits for a picture: bottom-left, bottom-right,
    // top-right, top-left corners in window pixels, the picture's rows top first.
    static std::vector<Vertex> quad(float x0, float y0, float x1, float y1, Rgb tint, int alpha) {
        auto v = [&](float x, float y, float u, float w) {
            return Vertex{x,
                          y,
                          static_cast<std::uint8_t>(tint.r),
                          static_cast<std::uint8_t>(tint.g),
                          static_cast<std::uint8_t>(tint.b),
                          static_cast<std::uint8_t>(alpha),
                          u,
                          w};
        };
        return {v(x0, y1, 0, 1), v(x1, y1, 1, 1), v(x1, y0, 1, 0), v(x0, y0, 0, 0)};
    }

    void TearDown() override {
        SDL_FreeSurface(pixels);
        backend.reset();
    }

    std::unique_ptr<SdlBackend> backend;
    SDL_Surface* pixels = nullptr;
};

const int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

TEST_F(Offscreen, PicturesAreTintedAndBlendedByTheirVertexColour) {
    std::string error;
    auto white = backend->loadPicture(makePicture("white.png", 16, 16, {255, 255, 255}), error);
    ASSERT_TRUE(white) << error;
    EXPECT_EQ(white->width, 16);
    EXPECT_EQ(white->height, 16);
    backend->beginFrame();
    auto tinted = quad(0, 0, 100, 100, {255, 128, 0}, 255);
    backend->drawTriangles(white.get(), tinted.data(), 4, kQuadIndices, 6);
    auto half = quad(100, 0, 200, 100, {255, 255, 255}, 128);
    backend->drawTriangles(white.get(), half.data(), 4, kQuadIndices, 6);
    backend->endFrame();
    readBack();
    expectAt(50, 50, {255, 128, 0});
    expectAt(150, 50, {128, 128, 128});
}

// Pictures without an alpha channel are copied unblended at full opacity; below it,
// as a quad or as triangles, they still blend with what is under them.
TEST_F(Offscreen, OpaquePicturesBlendWhenNotAtFullOpacity) {
    std::string error;
    auto white = backend->loadPicture(makePicture("opaque_white.png", 16, 16, {255, 255, 255}), error);
    auto blue = backend->loadPicture(makePicture("opaque_blue.png", 16, 16, {0, 0, 255}), error);
    ASSERT_TRUE(white && blue) << error;
    backend->beginFrame();
    auto whole = quad(0, 0, 200, 100, {255, 255, 255}, 255);
    backend->drawTriangles(blue.get(), whole.data(), 4, kQuadIndices, 6);
    auto left = quad(0, 0, 100, 100, {255, 255, 255}, 255);
    backend->drawTriangles(white.get(), left.data(), 4, kQuadIndices, 6);
    // Corners split along the other diagonal: not a quad the blitter takes.
    auto halfTriangles = quad(50, 0, 100, 100, {255, 255, 255}, 128);
    const int otherDiagonal[6] = {0, 1, 3, 1, 2, 3};
    backend->drawTriangles(blue.get(), halfTriangles.data(), 4, otherDiagonal, 6);
    auto halfQuad = quad(0, 0, 50, 100, {255, 255, 255}, 128);
    backend->drawTriangles(blue.get(), halfQuad.data(), 4, kQuadIndices, 6);
    backend->endFrame();
    readBack();
    expectAt(25, 50, {127, 127, 255});
    expectAt(75, 50, {127, 127, 255});
    expectAt(150, 50, {0, 0, 255});
}

TEST_F(Offscreen, RotatedPicturesAndSolidTrianglesLandWhereTheVerticesSay) {
    std::string error;
    auto pic = backend->loadPicture(makePicture("red_blue.png", 16, 8, {255, 0, 0}, {0, 0, 255}), error);
    ASSERT_TRUE(pic) << error;
    backend->beginFrame();
    // A 100 x 20 bar, red on its left and blue on its right, turned a quarter
    // clockwise about (100, 50): it stands upright, its left end at the top.
    std::vector<Vertex> bar = {{90, 0, 255, 255, 255, 255, 0, 1},
                               {90, 100, 255, 255, 255, 255, 1, 1},
                               {110, 100, 255, 255, 255, 255, 1, 0},
                               {110, 0, 255, 255, 255, 255, 0, 0}};
    backend->drawTriangles(pic.get(), bar.data(), 4, kQuadIndices, 6);
    // A solid triangle (no texture) in the left corner.
    std::vector<Vertex> tri = {
        {0, 0, 0, 255, 0, 255, 0, 0}, {40, 0, 0, 255, 0, 255, 0, 0}, {0, 40, 0, 255, 0, 255, 0, 0}};
    const int triIndices[3] = {0, 1, 2};
    backend->drawTriangles(nullptr, tri.data(), 3, triIndices, 3);
    backend->endFrame();
    readBack();
    expectAt(100, 10, {255, 0, 0});
    expectAt(100, 90, {0, 0, 255});
    expectAt(60, 50, {0, 0, 0});
    expectAt(140, 50, {0, 0, 0});
    expectAt(5, 5, {0, 255, 0});
    expectAt(35, 35, {0, 0, 0});
}

// SDL's software triangle filler reads past large textures when their triangles
// cover much of a big frame; whole-frame pictures drawn as plain triangles (not a
// quad the blitter takes) must still come out whole.
TEST_F(Offscreen, FrameSizedPicturesDrawAsTrianglesAndAsQuads) {
    open({1366, 768});
    std::string error;
    auto green = backend->loadPicture(makePicture("green.png", 1024, 768, {0, 200, 0}), error);
    ASSERT_TRUE(green) << error;
    std::vector<Vertex> v = {{0, 768, 255, 255, 255, 255, 0, 1},
                             {1366, 768, 255, 255, 255, 255, 1, 1},
                             {1366, 0, 255, 255, 255, 255, 1, 0},
                             {0, 0, 255, 255, 255, 255, 0, 0}};
    const int asTriangles[6] = {0, 1, 2, 2, 3, 0};
    for (const int* indices : {asTriangles, kQuadIndices}) {
        backend->beginFrame();
        backend->drawTriangles(green.get(), v.data(), 4, indices, 6);
        backend->endFrame();
        ASSERT_NO_FATAL_FAILURE(readBack());
        const std::pair<int, int> probes[] = {{2, 2}, {683, 384}, {1363, 765}, {1363, 2}, {2, 765}};
        for (auto [x, y] : probes) {
            EXPECT_NEAR(at(x, y).g, 200, 2) << x << "," << y;
            EXPECT_EQ(at(x, y).r, 0) << x << "," << y;
        }
    }
}

// What a particle of size 2e4, or one gone to NaN or 1e30, hands the renderer: the
// triangles that are numbers arrive cut to about the frame, and the picture still
// lands where its texture coordinates say (before, SDL's filler got pieces still far
// larger than the frame and read past the texture, or was given 4^8 pieces of NaN).
TEST_F(Offscreen, HugeAndBrokenTrianglesDrawThroughTheRenderer) {
    std::string error;
    auto pic = backend->loadPicture(makePicture("huge_red_blue.png", 16, 8, {255, 0, 0}, {0, 0, 255}), error);
    ASSERT_TRUE(pic) << error;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float size;           // the quad's width and height
        float brokenX;        // its first corner's x, when not a number
        Rgb shown;            // all over the frame
        bool checked = true;  // at 3e38 a float has no precision left at the frame's scale
    };
    const Case cases[] = {
        {"a particle of size 2e4", 2e4f, 0, {0, 0, 255}},
        {"a quad 1e7 wide", 1e7f, 0, {0, 0, 255}},
        {"a quad with a NaN corner", 2e4f, nan, {0, 0, 0}},
        {"a quad near the float range's end", 3e38f, 0, {}, false},
    };
    engine::Renderer renderer(*backend);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Red on its left half, blue on its right; the frame sits at three quarters
        // of its width, in the blue.
        std::vector<Vertex> v =
            quad(-0.75f * c.size, -0.5f * c.size, 0.25f * c.size, 0.5f * c.size, {255, 255, 255}, 255);
        if (std::isnan(c.brokenX)) v[0].x = c.brokenX;
        backend->beginFrame();
        renderer.drawTriangles(pic.get(), engine::Affine{}, v.data(), 4, kQuadIndices, 6);
        backend->endFrame();
        ASSERT_NO_FATAL_FAILURE(readBack());
        if (c.checked)
            for (auto [x, y] : {std::pair{2, 2}, {100, 50}, {197, 97}}) expectAt(x, y, c.shown);
    }
}

// A picture's size is known when it is loaded; its pixels are decoded off the frame
// thread and are in when it is first drawn, whether it is drawn at once or frames
// later, and one released before it is drawn costs nothing further.
TEST_F(Offscreen, PicturesDecodedInTheBackgroundAreInPlaceWhenFirstDrawn) {
    std::string error;
    std::vector<std::shared_ptr<engine::Texture>> pictures;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "decoded_" + std::to_string(i) + ".png";
        pictures.push_back(backend->loadPicture(makePicture(name, 20 + i, 100, {25 * i, 255 - 25 * i, 100}), error));
        ASSERT_TRUE(pictures.back()) << error;
        EXPECT_EQ(pictures.back()->width, 20 + i);
        EXPECT_EQ(pictures.back()->height, 100);
    }
    // Released undrawn, then asked for again.
    pictures[3].reset();
    pictures[7].reset();
    pictures[3] = backend->loadPicture((workDir() / "decoded_3.png").string(), error);
    ASSERT_TRUE(pictures[3]) << error;
    for (int frame = 0; frame < 2; ++frame) {
        backend->beginFrame();
        // The first frame draws the even ones, the second every one still held.
        for (int i = 0; i < 10; ++i) {
            if (!pictures[i] || (frame == 0 && i % 2)) continue;
            auto q = quad(20.0f * i, 0, 20.0f * i + 20, 100, {255, 255, 255}, 255);
            backend->drawTriangles(pictures[i].get(), q.data(), 4, kQuadIndices, 6);
        }
        backend->endFrame();
    }
    readBack();
    for (int i = 0; i < 10; ++i) expectAt(20 * i + 10, 50, i == 7 ? Rgb{0, 0, 0} : Rgb{25 * i, 255 - 25 * i, 100});
    // The backend goes while a picture is still being decoded.
    auto late = backend->loadPicture(makePicture("decoded_late.png", 1024, 768, {1, 2, 3}), error);
    ASSERT_TRUE(late) << error;
    backend.reset();
}

TEST_F(Offscreen, TextSizesAndFailures) {
    std::string error;
    const std::string font = std::string(HIDDEN_TEN_ASSET_DIR) + "/Arial.ttf";
    auto shortText = backend->renderText(font, 30, "Hi", error);
    auto longText = backend->renderText(font, 30, "Hidden Ten", error);
    auto bigText = backend->renderText(font, 60, "Hi", error);
    auto empty = backend->renderText(font, 30, "", error);
    ASSERT_TRUE(shortText && longText && bigText && empty) << error;
    EXPECT_GT(shortText->width, 0);
    EXPECT_GT(longText->width, shortText->width);
    EXPECT_EQ(longText->height, shortText->height);
    EXPECT_GT(bigText->height, shortText->height);
    EXPECT_EQ(empty->width, 0);
    EXPECT_EQ(empty->height, shortText->height);
    // An empty line draws nothing and does not fail.
    backend->beginFrame();
    auto q = quad(0, 0, 10, 10, {255, 255, 255}, 255);
    backend->drawTriangles(empty.get(), q.data(), 4, kQuadIndices, 6);
    backend->endFrame();

    error.clear();
    EXPECT_FALSE(backend->renderText(font + ".missing", 30, "Hi", error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(backend->loadPicture((workDir() / "missing.png").string(), error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(backend->saveScreenshot((workDir() / "no-such-folder" / "x.png").string(), error));
    EXPECT_FALSE(error.empty());
}

TEST(SdlAudio, WithoutADeviceEveryCallIsANoOpAndWithOneFilesPlay) {
    engine::setLogQuiet(true);
    const std::string assets = HIDDEN_TEN_ASSET_DIR;
    for (bool audio : {false, true}) {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        SdlBackend::Options o;
        o.mode = SdlBackend::Mode::Offscreen;
        o.audio = audio;
        SdlBackend backend(o);
        std::string error;
        ASSERT_TRUE(backend.start(error)) << error;
        EXPECT_EQ(backend.audioAvailable(), audio);
        backend.playMusic(assets + "/news_intro.mp3", true);
        backend.pauseMusic();
        backend.resumeMusic();
        backend.stopMusic();
        backend.playMusic(assets + "/news_intro.mp3", false);
        for (int i = 0; i < 20; ++i) backend.playEffect(assets + "/Button Tap.wav", 1.0f, i % 3 - 1.0f, 0.5f);
        backend.playEffect(assets + "/missing.wav", 1.0f, 0.0f, 1.0f);
        backend.playMusic(assets + "/missing.mp3", true);
        backend.pauseAllEffects();
        backend.resumeAllEffects();
        backend.stopAllEffects();
    }
}

// Pictures, fonts and sounds all come through the files the backend is given (a
// browser's or a phone's store in place of the file system).
TEST(SdlFiles, PicturesFontsAndSoundsAreReadThroughTheGivenFiles) {
    engine::setLogQuiet(true);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    MemoryFiles bundle;
    for (const char* name : {"mainscreen_bg.png", "Arial.ttf", "news_intro.mp3", "Button Tap.wav"})
        bundle.addAsset("/bundle", name);
    SdlBackend::Options o;
    o.mode = SdlBackend::Mode::Offscreen;
    o.audio = true;
    o.files = &bundle;
    SdlBackend backend(o);
    std::string error;
    ASSERT_TRUE(backend.start(error) && backend.openSurface(error)) << error;
    EXPECT_EQ(&backend.files(), &bundle);

    auto picture = backend.loadPicture("/bundle/mainscreen_bg.png", error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->width, 1024);
    EXPECT_EQ(picture->height, 768);
    auto text = backend.renderText("/bundle/Arial.ttf", 30, "Hi", error);
    ASSERT_TRUE(text) << error;
    EXPECT_GT(text->width, 0);
    EXPECT_TRUE(backend.renderText("/bundle/Arial.ttf", 60, "Hi", error)) << error;  // same bytes, new size
    backend.playMusic("/bundle/news_intro.mp3", true);
    backend.playEffect("/bundle/Button Tap.wav", 1.0f, 0.0f, 1.0f);
    EXPECT_FALSE(backend.loadPicture("/bundle/absent.png", error));
    EXPECT_NE(error.find("/bundle/absent.png"), std::string::npos) << error;

    const std::set<std::string> asked{"/bundle/mainscreen_bg.png", "/bundle/Arial.ttf", "/bundle/news_intro.mp3",
                                      "/bundle/Button Tap.wav", "/bundle/absent.png"};
    EXPECT_EQ(std::set<std::string>(bundle.asked.begin(), bundle.asked.end()), asked);
}

// A window on SDL's dummy video driver: SDL events in, engine input out.
class WindowEvents : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogQuiet(true);
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        open();
    }
    void open() {
        backend.reset();
        SdlBackend::Options o;
        o.mode = SdlBackend::Mode::Window;
        o.audio = false;
        backend = std::make_unique<SdlBackend>(o);
        std::string error;
        ASSERT_TRUE(backend->start(error)) << error;
        ASSERT_TRUE(backend->openSurface(error)) << error;
        InputEvent drained;
        while (backend->pollEvent(drained)) {
        }
    }
    void TearDown() override {
        backend.reset();
        unsetenv("SDL_VIDEODRIVER");
    }

    // Pushes one SDL event and returns what the backend makes of it.
    std::vector<InputEvent> deliver(SDL_Event e) {
        e.common.timestamp = SDL_GetTicks();
        SDL_PushEvent(&e);
        std::vector<InputEvent> out;
        InputEvent in;
        while (backend->pollEvent(in)) out.push_back(in);
        return out;
    }

    static SDL_Event mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = which;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.button = button;
            e.button.which = which;
        }
        return e;
    }
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }
    static SDL_Event window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        return e;
    }

    std::unique_ptr<SdlBackend> backend;
};

struct Expected {
    InputEvent::Type type;
    float x, y;
    int touchId, key;
};

void expectEvents(const std::vector<InputEvent>& got, const std::vector<Expected>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, want[i].type) << what;
        EXPECT_FLOAT_EQ(got[i].x, want[i].x) << what;
        EXPECT_FLOAT_EQ(got[i].y, want[i].y) << what;
        EXPECT_EQ(got[i].touchId, want[i].touchId) << what;
        EXPECT_EQ(got[i].key, want[i].key) << what;
    }
}

TEST_F(WindowEvents, MouseAndFingersAreTouches) {
    using T = InputEvent::Type;
    struct Case {
        const char* what;
        SDL_Event event;
        std::vector<Expected> want;
    };
    const Case cases[] = {
        {"motion with no button held", mouse(SDL_MOUSEMOTION, 5, 5), {}},
        {"up without a down", mouse(SDL_MOUSEBUTTONUP, 5, 5), {}},
        {"right button", mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT), {}},
        {"left down", mouse(SDL_MOUSEBUTTONDOWN, 100, 200), {{T::TouchDown, 100, 200, 0, 0}}},
        {"drag", mouse(SDL_MOUSEMOTION, 110, 210), {{T::TouchMove, 110, 210, 0, 0}}},
        {"mouse made from a finger", mouse(SDL_MOUSEMOTION, 1, 1, 0, SDL_TOUCH_MOUSEID), {}},
        {"left up", mouse(SDL_MOUSEBUTTONUP, 120, 220), {{T::TouchUp, 120, 220, 0, 0}}},
        {"finger down", finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), {{T::TouchDown, 512, 192, 1, 0}}},
        {"second finger", finger(SDL_FINGERDOWN, 78, 0.0f, 1.0f), {{T::TouchDown, 0, 768, 2, 0}}},
        {"first finger moves", finger(SDL_FINGERMOTION, 77, 0.25f, 0.5f), {{T::TouchMove, 256, 384, 1, 0}}},
        {"first finger up", finger(SDL_FINGERUP, 77, 0.25f, 0.5f), {{T::TouchUp, 256, 384, 1, 0}}},
        {"unknown finger", finger(SDL_FINGERMOTION, 99, 0.1f, 0.1f), {}},
        {"new finger takes the free id", finger(SDL_FINGERDOWN, 80, 1.0f, 0.0f), {{T::TouchDown, 1024, 0, 1, 0}}},
    };
    for (const Case& c : cases) expectEvents(deliver(c.event), c.want, c.what);
}

TEST_F(WindowEvents, KeysWindowChangesAndQuitting) {
    using T = InputEvent::Type;
    struct Case {
        const char* what;
        SDL_Event event;
        std::vector<Expected> want;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    const Case cases[] = {
        {"escape pressed", key(SDL_KEYDOWN, SDLK_ESCAPE), {}},
        {"escape released", key(SDL_KEYUP, SDLK_ESCAPE), {{T::KeyUp, 0, 0, 0, engine::kKeyBack}}},
        {"back button released", key(SDL_KEYUP, SDLK_AC_BACK), {{T::KeyUp, 0, 0, 0, engine::kKeyBack}}},
        {"another key", key(SDL_KEYUP, SDLK_a), {{T::KeyUp, 0, 0, 0, SDLK_a}}},
        {"ctrl+q", key(SDL_KEYDOWN, SDLK_q, KMOD_LCTRL), {{T::Quit, 0, 0, 0, 0}}},
        {"ctrl+q released", key(SDL_KEYUP, SDLK_q, KMOD_LCTRL), {}},
        {"plain q", key(SDL_KEYUP, SDLK_q), {{T::KeyUp, 0, 0, 0, SDLK_q}}},
        {"minimised", window(SDL_WINDOWEVENT_MINIMIZED), {{T::Background, 0, 0, 0, 0}}},
        {"hidden while minimised", window(SDL_WINDOWEVENT_HIDDEN), {}},
        {"restored", window(SDL_WINDOWEVENT_RESTORED), {{T::Foreground, 0, 0, 0, 0}}},
        {"restored again", window(SDL_WINDOWEVENT_RESTORED), {}},
        {"closed", quit, {{T::Quit, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) expectEvents(deliver(c.event), c.want, c.what);

    // F11 toggles full screen inside the backend; the game sees no key.
    SDL_Window* w = SDL_GetWindowFromID(1);
    ASSERT_NE(w, nullptr);
    for (bool full : {true, false}) {
        for (const InputEvent& e : deliver(key(SDL_KEYDOWN, SDLK_F11))) EXPECT_NE(e.type, T::KeyUp);
        for (const InputEvent& e : deliver(key(SDL_KEYUP, SDLK_F11))) EXPECT_NE(e.type, T::KeyUp);
        EXPECT_EQ((SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP, full);
    }
}

TEST_F(WindowEvents, ResizingReportsTheNewFrameOnce) {
    // The screenshot read back after the frame, and the frame read back before it is
    // presented (scripted runs).
    for (bool capture : {false, true}) {
        open();
        SDL_Window* w = SDL_GetWindowFromID(1);
        ASSERT_NE(w, nullptr);
        SDL_SetWindowSize(w, 800, 600);
        InputEvent in;
        std::vector<InputEvent> got;
        while (backend->pollEvent(in)) got.push_back(in);
        ASSERT_EQ(got.size(), 1u) << capture;
        EXPECT_EQ(got[0].type, InputEvent::Type::Resize);
        EXPECT_EQ(got[0].x, 800);
        EXPECT_EQ(got[0].y, 600);
        EXPECT_EQ(backend->frameSize(), (engine::Size{800, 600}));
        // The screenshot has the new size too.
        if (capture) backend->captureNextFrame();
        backend->beginFrame();
        backend->endFrame();
        std::string error, path = (workDir() / "resized.png").string();
        ASSERT_TRUE(backend->saveScreenshot(path, error)) << error;
        SDL_Surface* shot = IMG_Load(path.c_str());
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->w, 800);
        EXPECT_EQ(shot->h, 600);
        SDL_FreeSurface(shot);
    }
}

}  // namespace

namespace {

// Mean gradient across glyph edges of white text on black: the mean step to the right
// and downward neighbours (the larger of the two, 0..255) over the pixels where it is
// at least 16. A sharp edge steps from black to white in a pixel or two; one scaled up
// from fewer pixels ramps over several, in smaller steps.
double edgeSharpness(const std::vector<std::uint8_t>& grey, int w, int h) {
    double sum = 0;
    long count = 0;
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            const int here = grey[static_cast<std::size_t>(y * w + x)];
            const int right = grey[static_cast<std::size_t>(y * w + x + 1)];
            const int below = grey[static_cast<std::size_t>((y + 1) * w + x)];
            const int step = std::max(std::abs(right - here), std::abs(below - here));
            if (step < 16) continue;
            sum += step;
            ++count;
        }
    return count ? sum / static_cast<double>(count) : 0;
}

}  // namespace

// On a frame of 3 pixels a design unit a label's glyphs are rasterised at 3 times its
// size: its edges are as sharp as the same text rendered at that size directly, where
// the texture of its design size scaled up 3 times is soft. Its size in design units
// is its size on a frame of 1 pixel a unit.
TEST_F(Offscreen, LabelsAtScaleThreeAreAsSharpAsTextRenderedAtThatSize) {
    const std::string text = "Hidden 10 +5";
    const std::string font = std::string(HIDDEN_TEN_ASSET_DIR) + "/Arial.ttf";
    open({960, 300});
    std::string error;
    // The label's pixels in the frame, as grey (its red channel).
    auto labelPixels = [&](engine::Rect box, std::vector<std::uint8_t>& grey, int& w, int& h) {
        readBack();
        w = static_cast<int>(box.width) + 6;
        h = static_cast<int>(box.height) + 6;
        const int x0 = static_cast<int>(box.x) - 3, y0 = static_cast<int>(box.y) - 3;
        grey.assign(static_cast<std::size_t>(w * h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) grey[static_cast<std::size_t>(y * w + x)] = at(x0 + x, y0 + y).r;
    };

    double label = 0;
    engine::Size designSize{};
    {
        engine::Director director(*backend);
        director.assets().setRoot(HIDDEN_TEN_ASSET_DIR);
        director.setView("test");
        director.view()->setDesignResolution(320, 100, engine::ResolutionPolicy::FixedHeight);
        auto scene = engine::Scene::create();
        engine::Label* l = scene->addChild(engine::Label::create(text, "Arial.ttf", 30));
        l->setColor({255, 255, 255});
        l->setPosition(160, 50);
        director.runWithScene(std::move(scene));
        director.frame(engine::kFrameStep60Hz);
        designSize = l->contentSize();
        // Its box in window pixels (y down).
        const engine::Rect b = l->boundingBox();
        const engine::Vec2 topLeft = director.worldToWindow({b.x, b.y + b.height});
        std::vector<std::uint8_t> grey;
        int w = 0, h = 0;
        labelPixels({topLeft.x, topLeft.y, b.width * 3, b.height * 3}, grey, w, h);
        label = edgeSharpness(grey, w, h);
    }

    // The same text at 90 pixels, straight from FreeType.
    engine::FreeTypeText freeType(engine::diskFiles());
    engine::FreeTypeText::Line direct, atDesign;
    ASSERT_TRUE(freeType.render(font, 90, text, direct, error)) << error;
    const double reference = edgeSharpness(direct.coverage, direct.columns, direct.rows);

    // The design-size texture drawn 3 times as large, as labels were before.
    auto texture = backend->renderText(font, 30, text, error);
    ASSERT_TRUE(texture) << error;
    EXPECT_EQ(texture->width, static_cast<int>(designSize.width));
    EXPECT_EQ(texture->height, static_cast<int>(designSize.height));
    backend->beginFrame();
    auto q = quad(30, 30, 30 + 3.0f * texture->width, 30 + 3.0f * texture->height, {255, 255, 255}, 255);
    backend->drawTriangles(texture.get(), q.data(), 4, kQuadIndices, 6);
    backend->endFrame();
    std::vector<std::uint8_t> grey;
    int w = 0, h = 0;
    labelPixels({30, 30, 3.0f * texture->width, 3.0f * texture->height}, grey, w, h);
    const double scaledUp = edgeSharpness(grey, w, h);

    std::printf("edge sharpness at scale 3: label %.1f, text rendered at 90 px %.1f, design size scaled up %.1f\n",
                label, reference, scaledUp);
    EXPECT_GT(label, 0.9 * reference);
    EXPECT_LT(scaledUp, 0.75 * reference);
}

// On a frame of 3 device pixels per design unit the picture cache takes the 2x set:
// a thumbnail card (its caption) keeps its design size and comes out sharper than the
// 1x card drawn at that scale.
TEST_F(Offscreen, The2xSetDrawsAtItsDesignSizeAndSharperAtScaleThree) {
    open({600, 300});
    const fs::path only1x = workDir() / "only1x";
    fs::create_directories(only1x);
    fs::copy_file(fs::path(HIDDEN_TEN_ASSET_DIR) / "L4_thumb_03.png", only1x / "L4_thumb_03.png",
                  fs::copy_options::overwrite_existing);
    auto sharpness = [&](const std::string& root, int& density) {
        engine::Director director(*backend);
        director.assets().setRoot(root);
        director.setView("test");
        director.view()->setDesignResolution(200, 100, engine::ResolutionPolicy::FixedHeight);
        auto scene = engine::Scene::create();
        engine::Sprite* card = scene->addChild(engine::Sprite::create("L4_thumb_03.png"));
        card->setPosition(100, 50);
        density = director.pictures().get("L4_thumb_03.png")->density;
        EXPECT_EQ(card->contentSize(), (engine::Size{106, 100}));
        director.runWithScene(std::move(scene));
        director.frame(engine::kFrameStep60Hz);
        readBack();
        // The caption's lines: the card's lower half, inside its border.
        const engine::Vec2 topLeft = director.worldToWindow({100 - 45, 50 - 2});
        const int w = 90 * 3, h = 44 * 3;
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                grey[static_cast<std::size_t>(y * w + x)] =
                    static_cast<std::uint8_t>(at(static_cast<int>(topLeft.x) + x, static_cast<int>(topLeft.y) + y).r);
        return edgeSharpness(grey, w, h);
    };
    int dense = 0, plain = 0;
    const double sharp = sharpness(HIDDEN_TEN_ASSET_DIR, dense);
    const double soft = sharpness(only1x.string(), plain);
    EXPECT_EQ(dense, 2);
    EXPECT_EQ(plain, 1);
    std::printf("caption edge sharpness at scale 3: 2x set %.1f, 1x set %.1f\n", sharp, soft);
    EXPECT_GT(sharp, 1.2 * soft);
}
