/*
 * Checks without a window how content gets from files to the backend: picture headers, the shared
 * picture cache, sprites, labels and particle definitions. The tests write tiny files into a
 * temporary folder, point the assets at it, and look at sizes, load counts or the triangles the
 * backend was handed. Drawing tests share a fixture whose backend keeps only the latest call, so
 * they draw first and read the record afterwards. The tests of the font and of the shipped
 * particle files read the generated asset folder instead and skip themselves when what they need
 * is not there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "engine/Label.h"
#include "engine/ParticleEffect.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "support/HeadlessRun.h"

using namespace engine;

namespace {

TEST(HeadlessBackend, ReadsPictureSizesAndRejectsBrokenFiles) {
    TempFolder dir;
    dir.writePng("ok.png", 300, 7);
    dir.write("empty.png", "");
    dir.write("text.png", "hello, not a picture at all");
    // The explicit length is needed because the literal contains zero bytes, at the first of which
    // a plain C string would end. The 14 bytes are the 8 of the signature, 4 of chunk length and
    // half of the chunk's name, so the file passes for a PNG but stops before its size.
    dir.write("short.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIH", 14));
    HeadlessBackend backend;
    std::string error;
    auto ok = backend.loadPicture(dir.file("ok.png"), error);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->width, 300);
    EXPECT_EQ(ok->height, 7);

    struct Case {
        const char* file;
        const char* why;
    };
    for (const Case& c : {Case{"missing.png", "cannot open"}, Case{"empty.png", "empty"},
                          Case{"text.png", "not a PNG"}, Case{"short.png", "truncated"}}) {
        // Cleared for each case so that a reason left by the one before cannot satisfy the search
        // below.
        error.clear();
        EXPECT_FALSE(backend.loadPicture(dir.file(c.file), error)) << c.file;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.file << ": " << error;
    }
    // The error still holds the last case's text here, so comparing the whole message also shows
    // that it is replaced, not added to.
    EXPECT_FALSE(backend.saveScreenshot(dir.file("shot.png"), error));
    EXPECT_EQ(error, "headless backend has no pixels");
}

TEST(PictureCache, LoadsEachFileOnceAndSharesIt) {
    TempFolder dir;
    dir.writePng("a.png", 40, 30);
    HeadlessRun run({1024, 768}, dir.str());
    PictureCache& cache = run.director().pictures();
    auto first = Sprite::create("a.png");
    auto second = Sprite::create("a.png");
    EXPECT_EQ(cache.loadCount(), 1u);
    EXPECT_EQ(cache.get("a.png"), cache.get("a.png"));
    EXPECT_EQ(first->contentSize(), (Size{40, 30}));
    EXPECT_EQ(first->boundingBox(), (Rect{-20, -15, 40, 30}));  // anchored at the centre

    // A missing picture is tried once, has size 0 and draws nothing.
    auto missing = Sprite::create("nope.png");
    auto again = Sprite::create("nope.png");
    // The failed attempt counts as a load: one for a.png and one for nope.png, with nothing added
    // by the second request for either.
    EXPECT_EQ(cache.loadCount(), 2u);
    EXPECT_EQ(missing->contentSize(), (Size{0, 0}));

    // Both sprites must go first, so that a.png is no longer in use when the cache lets go of what
    // is unused. Reading it again then takes the count from 2 to 3.
    first.reset();
    second.reset();
    cache.releaseUnused();
    cache.get("a.png");
    EXPECT_EQ(cache.loadCount(), 3u);  // released, so read again
}

// Counts backend draw calls as well as triangles.
class CountingBackend : public HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    // Records the call, then passes it on so that the base class's running triangle count, which a
    // test below reads, still advances.
    void drawTriangles(const Texture* t, const Vertex* v, int n, const int* i, int ni) override {
        ++calls;
        // Copied, because the caller's buffer need not outlive the call. Each call overwrites the
        // one before.
        last.assign(v, v + n);
        lastTexture = t;
        HeadlessBackend::drawTriangles(t, v, n, i, ni);
    }
    int calls = 0;
    std::vector<Vertex> last;
    const Texture* lastTexture = nullptr;
};

// A director over the counting backend with pictures from a temp folder.
class DrawTest : public ::testing::Test {
protected:
    DrawTest() : backend({1024, 768}), director(backend) {
        dir.writePng("box.png", 100, 100);
        director.assets().setRoot(dir.str());
        director.setView("test");
        // The design size equals the frame size, so one design unit is one window pixel and the
        // expected coordinates below need no scaling.
        director.view()->setDesignResolution(1024, 768, ResolutionPolicy::FixedHeight);
        auto s = Scene::create();
        // Taken before the move, which leaves s empty; from then on the pointer is only borrowed.
        scene = s.get();
        director.runWithScene(std::move(s));
    }
    // Zeroes the counter first, so the result covers this frame alone. The recorded vertices and
    // texture are not reset: after a frame without calls they still show an earlier one.
    int callsInOneFrame() {
        backend.calls = 0;
        director.frame(kFrameStep60Hz);
        return backend.calls;
    }
    // The director refers to the backend and so must be declared after it, to be built later and
    // destroyed earlier.
    TempFolder dir;
    CountingBackend backend;
    Director director;
    Scene* scene = nullptr;
};

TEST_F(DrawTest, SkipsWhatCannotShow) {
    Node* holder = scene->addChild(std::make_unique<Node>());
    Sprite* sprite = holder->addChild(Sprite::create("box.png"));
    struct Case {
        const char* what;
        std::function<void()> change;
        int calls;
    };
    // The box is 100 wide and centred on its position, so at x = -51 it spans -101 to -1 and
    // misses the frame, while at -49 it reaches to 1 and must be drawn. At y = 819 its lower edge
    // is at 769, just above the 768 of the frame.
    const Case cases[] = {
        {"on screen", [&] { sprite->setPosition(500, 400); }, 1},
        {"invisible", [&] { sprite->setVisible(false); }, 0},
        {"opacity 0", [&] { sprite->setOpacity(0); }, 0},
        {"scale 0", [&] { sprite->setScale(0); }, 0},
        {"parent invisible", [&] { holder->setVisible(false); }, 0},
        {"parent opacity 0", [&] { holder->setOpacity(0); }, 0},
        {"parent scale 0", [&] { holder->setScale(0); }, 0},
        {"wholly left of the frame", [&] { sprite->setPosition(-51, 400); }, 0},
        {"wholly above the frame", [&] { sprite->setPosition(500, 819); }, 0},
        {"partly off the frame", [&] { sprite->setPosition(-49, 400); }, 1},
    };
    for (const Case& c : cases) {
        // Every case starts from the same visible state, so only its own change can hide the
        // sprite. The first case shows that this state does draw, without which the zeros would
        // prove nothing.
        sprite->setPosition(500, 400);
        sprite->setVisible(true);
        sprite->setOpacity(255);
        sprite->setScale(1);
        holder->setVisible(true);
        holder->setOpacity(255);
        holder->setScale(1);
        c.change();
        EXPECT_EQ(callsInOneFrame(), c.calls) << c.what;
    }
}

TEST_F(DrawTest, MapsDesignSpaceToWindowPixelsWithTintAndOpacity) {
    Node* holder = scene->addChild(std::make_unique<Node>());
    holder->setOpacity(128);
    Sprite* sprite = holder->addChild(Sprite::create("box.png"));
    // Anchored at its lower left corner, the box covers x from 10 to 110 and, at half height,
    // design y from 20 to 70. Counted down from the top of a 768-pixel window those heights are
    // 748 and 698.
    sprite->setAnchor({0, 0});
    sprite->setPosition(10, 20);
    sprite->setScale(1, 0.5f);
    sprite->setColor({200, 100, 50});
    ASSERT_EQ(callsInOneFrame(), 1);
    ASSERT_EQ(backend.last.size(), 4u);
    EXPECT_NE(backend.lastTexture, nullptr);
    // Design y goes up from the bottom; window y goes down from the top. The
    // picture's top row (v = 0) is at the top of the quad.
    const float expected[4][4] = {{10, 748, 0, 1}, {110, 748, 1, 1}, {110, 698, 1, 0}, {10, 698, 0, 0}};
    // Compared index by index, so the order of the corners is fixed as well: bottom left, bottom
    // right, top right, top left.
    for (int k = 0; k < 4; ++k) {
        const Vertex& v = backend.last[k];
        EXPECT_FLOAT_EQ(v.x, expected[k][0]) << k;
        EXPECT_FLOAT_EQ(v.y, expected[k][1]) << k;
        EXPECT_FLOAT_EQ(v.u, expected[k][2]) << k;
        EXPECT_FLOAT_EQ(v.v, expected[k][3]) << k;
        EXPECT_EQ((Color{v.r, v.g, v.b}), (Color{200, 100, 50}));
        EXPECT_EQ(v.a, 128);  // the parent's opacity carries to its children
    }
}

// Triangles as a broken transform or effect can make them: corners that are no
// number are dropped with their triangle, and triangles reaching far past the frame
// arrive cut to the band of one frame around it, their texture coordinates carried.
TEST_F(DrawTest, TrianglesThatAreNotNumbersOrHugeReachTheBackendBounded) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<Vertex> corners;  // window pixels, one triangle
        int drawn;                    // triangles the backend gets
    };
    // The texture coordinates are the corners (0, 0), (1, 0) and (0, 1), so any point inside the
    // triangle has both between 0 and 1. That is what the range check on cut vertices relies on.
    const auto tri = [](Vec2 a, Vec2 b, Vec2 c) {
        return std::vector<Vertex>{{a.x, a.y, 255, 255, 255, 255, 0, 0},
                                   {b.x, b.y, 255, 255, 255, 255, 1, 0},
                                   {c.x, c.y, 255, 255, 255, 255, 0, 1}};
    };
    // The two expected triangles come from cutting: the slanted edge lies so far out that what
    // remains inside the band is a rectangle, which takes two. 3e38 is close to the largest float,
    // about 3.4e38, so merely doubling it in the arithmetic would overflow to infinity.
    const Case cases[] = {
        {"on the frame", tri({10, 10}, {100, 10}, {10, 100}), 1},
        {"a NaN corner", tri({10, 10}, {nan, 10}, {10, 100}), 0},
        {"an infinite corner", tri({10, 10}, {100, inf}, {10, 100}), 0},
        {"reaching 3e38 away (cut to a rectangle)", tri({10, 10}, {3e38f, 10}, {10, 3e38f}), 2},
        {"covering the band from 1e30 away", tri({-1e30f, -1e30f}, {1e30f, -1e30f}, {0, 1e30f}), 2},
        {"wholly off the frame", tri({-1e30f, -1e30f}, {-1e29f, -1e30f}, {-1e29f, -1e29f}), 0},
    };
    const Size frame = backend.frameSize();
    const int indices[3] = {0, 1, 2};
    Renderer renderer(backend);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Vertex> v = c.corners;
        // The backend's count runs on over all cases, so each one is measured as a difference.
        const std::size_t before = backend.trianglesDrawn();
        renderer.drawTriangles(nullptr, Affine{}, v.data(), 3, indices, 3);
        EXPECT_EQ(backend.trianglesDrawn() - before, static_cast<std::size_t>(c.drawn));
        // With nothing drawn, the record still holds the vertices of an earlier case, and checking
        // those would say nothing about this one.
        if (c.drawn == 0) continue;
        for (const Vertex& k : backend.last) {
            // The band runs from -1024 to 2048 across and from -768 to 1536 down. The conditions
            // are written as what must hold, so a NaN, which fails every such comparison, fails
            // the test too.
            EXPECT_TRUE(k.x >= -frame.width && k.x <= 2 * frame.width) << k.x;
            EXPECT_TRUE(k.y >= -frame.height && k.y <= 2 * frame.height) << k.y;
            EXPECT_TRUE(k.u >= 0 && k.u <= 1 && k.v >= 0 && k.v <= 1) << k.u << "," << k.v;
        }
    }
    // A cut edge keeps the texture where it was: (0, 0) to (3e38, 0) runs u from 0 to
    // 1, so where it crosses x = 2 x 1024 u is 2048 / 3e38, about 0.
    std::vector<Vertex> v = tri({0, 10}, {3e38f, 10}, {0, 20});
    renderer.drawTriangles(nullptr, Affine{}, v.data(), 3, indices, 3);
    // The rightmost vertex lies on the cut. Had it kept the far corner's u, it would read 1 and
    // the whole texture would be squeezed into the band.
    const auto far = std::max_element(backend.last.begin(), backend.last.end(),
                                      [](const Vertex& a, const Vertex& b) { return a.x < b.x; });
    EXPECT_FLOAT_EQ(far->x, 2 * frame.width);
    EXPECT_NEAR(far->u, 0, 1e-6);
}

TEST(Label, SizeFollowsItsText) {
    const std::string assets = HIDDEN_TEN_ASSET_DIR;
    if (!std::filesystem::exists(assets + "/Arial.ttf")) GTEST_SKIP() << "font asset not generated yet";
    HeadlessRun run;
    auto label = Label::create("1", "Arial.ttf", 40);
    const Size one = label->contentSize();
    EXPECT_GT(one.width, 0);
    EXPECT_GE(one.height, 40);  // ascent + descent of a 40-pixel font
    EXPECT_LT(one.height, 60);
    // The size is read back without running a frame, so setText has to measure the new text at
    // once.
    label->setText("1111");
    // Four of them, give or take the font's kerning of the pairs.
    EXPECT_GT(label->contentSize().width, 3 * one.width);
    EXPECT_LT(label->contentSize().width, 4 * one.width + 4);
    EXPECT_EQ(label->contentSize().height, one.height);
    // Empty text is a special case: the height, otherwise the same for both texts above, drops to
    // 0 along with the width.
    label->setText("");
    EXPECT_EQ(label->contentSize(), (Size{0, 0}));
    auto bigger = Label::create("1", "Arial.ttf", 80);
    // Twice the font size should give about twice the width; 1.8 leaves room for rounding to
    // pixels.
    EXPECT_GT(bigger->contentSize().width, one.width * 1.8f);

    // A font that cannot be read leaves an empty label, not a crash.
    auto broken = Label::create("text", "no-such-font.ttf", 40);
    EXPECT_EQ(broken->contentSize(), (Size{0, 0}));
}

const char* const kBurst =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>textureFileName</key><string>box.png</string>"
    "<key>maxParticles</key><integer>30</integer>"
    "<key>duration</key><real>0.5</real>"
    "<key>emissionRate</key><real>40</real>"
    "<key>particleLifespan</key><real>1</real><key>particleLifespanVariance</key><real>0.2</real>"
    "<key>angle</key><real>90</real><key>angleVariance</key><real>30</real>"
    "<key>speed</key><real>100</real><key>gravityy</key><real>-50</real>"
    "<key>sourcePositionVariancex</key><real>8</real>"
    "<key>startParticleSize</key><real>20</real><key>finishParticleSize</key><real>4</real>"
    "<key>startColorRed</key><real>1</real><key>startColorAlpha</key><real>1</real>"
    "<key>finishColorVarianceBlue</key><real>0.25</real>"
    "<key>blendFuncSource</key><integer>770</integer>"
    "</dict></plist>\n";

TEST(ParticleDefinition, ReadsThePropertyListKeys) {
    std::string error;
    auto def = parseParticleDefinition(kBurst, error);
    // Stops the test here on failure, since the checks below dereference the result.
    ASSERT_TRUE(def) << error;
    EXPECT_EQ(def->textureFileName, "box.png");
    EXPECT_EQ(def->maxParticles, 30);
    EXPECT_FLOAT_EQ(def->duration, 0.5f);
    EXPECT_FLOAT_EQ(def->emissionRate, 40);
    EXPECT_FLOAT_EQ(def->lifespanVariance, 0.2f);
    EXPECT_FLOAT_EQ(def->angleVariance, 30);
    EXPECT_FLOAT_EQ(def->gravityY, -50);
    EXPECT_FLOAT_EQ(def->sourceVarianceX, 8);
    EXPECT_FLOAT_EQ(def->finishSize, 4);
    // Colours are stored as red, green, blue, alpha, so index 0 is the Red key, 2 the Blue and 3
    // the Alpha.
    EXPECT_FLOAT_EQ(def->startColor[0], 1);
    EXPECT_FLOAT_EQ(def->startColor[3], 1);
    EXPECT_FLOAT_EQ(def->finishColorVariance[2], 0.25f);
    // Keys the file leaves out read as 0.
    EXPECT_FLOAT_EQ(def->speedVariance, 0);
    EXPECT_FLOAT_EQ(def->gravityX, 0);
    EXPECT_FLOAT_EQ(def->startColor[1], 0);
    EXPECT_FLOAT_EQ(def->finishColor[3], 0);
}

TEST(ParticleDefinition, RejectsBrokenFilesWithAReason) {
    struct Case {
        const char* xml;
        const char* why;
    };
    // The cases fail at successive stages: no XML at all, unclosed tags, sound XML without the
    // plist root, a key with no value, and a value that is no number. For the last two the reason
    // must name the key or the text at fault.
    const Case cases[] = {
        {"", "XML error"},
        {"<plist><dict><key>duration</key><real>1</real>", "XML error"},
        {"<dict><key>duration</key><real>1</real></dict>", "<plist><dict>"},
        {"<plist><dict><key>duration</key></dict></plist>", "duration"},
        {"<plist><dict><key>speed</key><real>fast</real></dict></plist>", "fast"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseParticleDefinition(c.xml, error)) << c.xml;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.xml << " -> " << error;
    }
}

TEST_F(DrawTest, ParticlesEmitForTheirDurationAndDrawInOneCall) {
    dir.write("burst.plist", kBurst);
    auto* effect = scene->addChild(ParticleEffect::create("burst.plist"));
    effect->setPosition(500, 400);
    ASSERT_TRUE(effect->valid());
    EXPECT_EQ(effect->liveParticles(), 0u);
    director.frame(kFrameStep60Hz);  // 2/3 of a particle so far
    EXPECT_EQ(effect->liveParticles(), 0u);
    // The second frame brings the total to 4/3 of a particle, so exactly one appears: fractions
    // carry over between frames instead of being dropped.
    EXPECT_EQ(callsInOneFrame(), 1);
    EXPECT_EQ(effect->liveParticles(), 1u);
    // With the two frames above these make 30, which is the full 0.5 s of emission.
    for (int i = 0; i < 28; ++i) director.frame(kFrameStep60Hz);
    // 0.5 s at 40 a second, within the cap of 30.
    EXPECT_NEAR(static_cast<double>(effect->liveParticles()), 20, 1);
    EXPECT_GT(effect->liveParticles(), 1u);
    EXPECT_EQ(callsInOneFrame(), 1);  // all particles in one call
    // Emission is over by now but its particles are still alive, and an effect is finished only
    // when both have ended.
    EXPECT_FALSE(effect->finished());
    // Two more seconds outlast the longest-lived particle, which is gone by about 0.5 + 1.2 = 1.7
    // s.
    for (int i = 0; i < 120; ++i) director.frame(kFrameStep60Hz);
    EXPECT_TRUE(effect->finished());
    EXPECT_EQ(effect->liveParticles(), 0u);
    EXPECT_EQ(callsInOneFrame(), 0);
    EXPECT_EQ(effect->position(), (Vec2{500, 400}));  // stays where it was put
}

TEST_F(DrawTest, ParticlesWaitUntilTheirSceneRuns) {
    dir.write("burst.plist", kBurst);
    Node loose;
    auto* effect = loose.addChild(ParticleEffect::create("burst.plist"));
    // In a running scene ten frames would emit six particles (10 x 2/3, rounded down); the loose
    // node belongs to none, so its effect's time stands still.
    for (int i = 0; i < 10; ++i) director.frame(kFrameStep60Hz);
    EXPECT_EQ(effect->liveParticles(), 0u);
}

TEST_F(DrawTest, AMalformedParticleFileDrawsNothing) {
    // The dict and plist are never closed, so the file is refused as a whole, although the
    // duration entry in it is complete.
    dir.write("broken.plist", "<plist><dict><key>duration</key><real>-1</real>");
    auto* broken = scene->addChild(ParticleEffect::create("broken.plist"));
    auto* missing = scene->addChild(ParticleEffect::create("missing.plist"));
    for (ParticleEffect* e : {broken, missing}) {
        EXPECT_FALSE(e->valid());
        // An effect that could not be read counts as finished from the start, so code that waits
        // for its end does not wait forever.
        EXPECT_TRUE(e->finished());
    }
    for (int i = 0; i < 30; ++i) EXPECT_EQ(callsInOneFrame(), 0);
    EXPECT_EQ(broken->liveParticles(), 0u);
}

TEST(ParticleEffect, ReadsEveryShippedDefinition) {
    const std::string assets = HIDDEN_TEN_ASSET_DIR;
    if (!std::filesystem::exists(assets)) GTEST_SKIP() << "assets not generated yet";
    HeadlessRun run;
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(assets)) {
        if (entry.path().extension() != ".plist") continue;
        ++seen;
        // Only the bare file name is passed, so it is looked up through the run's own asset root,
        // as in the game.
        auto effect = ParticleEffect::create(entry.path().filename().string());
        EXPECT_TRUE(effect->valid()) << entry.path();
    }
    // Guards against a folder without any definitions, where the loop would check nothing and the
    // test would still pass.
    EXPECT_GT(seen, 0);
}

}  // namespace
