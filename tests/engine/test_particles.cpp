// Particle effects: reading their property lists, emitting and drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DrawFixture.h"
#include "engine/ParticleEffect.h"
#include "support/EngineRun.h"

using namespace engine;

namespace {

// Emits for 0.5 s at 40 a second, so about 20 particles, under the maximum of 30. A life of 1 s,
// give or take 0.2, means the last one is gone by about 1.7 s. Keys such as the speed variance and
// the x gravity are absent, which the reading test relies on.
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
    // Colours are stored red, green, blue, alpha: startColorRed lands at 0 and startColorAlpha at
    // 3.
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
    // In order: no text, a document cut off, a missing plist root, a key without a value, and a
    // value that is no number. The second string is a part of the message that must appear, so the
    // last two reasons have to name the key or the value at fault.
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
    director.frame(kFrameStep60Hz);  // the first particle at once, 2/3 of the next
    EXPECT_EQ(effect->liveParticles(), 1u);
    EXPECT_EQ(callsInOneFrame(), 1);
    // callsInOneFrame steps a frame itself: the 2/3 left over plus another 40 / 60 makes 4/3,
    // enough for a second particle.
    EXPECT_EQ(effect->liveParticles(), 2u);
    // With the two frames above this makes 30, or 0.5 s, the whole duration.
    for (int i = 0; i < 28; ++i) director.frame(kFrameStep60Hz);
    // 0.5 s at 40 a second, within the cap of 30.
    EXPECT_NEAR(static_cast<double>(effect->liveParticles()), 20, 1);
    EXPECT_GT(effect->liveParticles(), 1u);
    EXPECT_EQ(callsInOneFrame(), 1);  // all particles in one call
    // Emission is over by now, but an effect with living particles is not finished.
    EXPECT_FALSE(effect->finished());
    // Two more seconds, well past the longest life of 1.2 s.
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
    // Ten frames would give about 10 * 40 / 60, or 6 to 7, particles if the effect were running,
    // but its parent is in no scene.
    for (int i = 0; i < 10; ++i) director.frame(kFrameStep60Hz);
    EXPECT_EQ(effect->liveParticles(), 0u);
}

TEST_F(DrawTest, AMalformedParticleFileDrawsNothing) {
    // The closing tags are missing, so the text is not well-formed XML, whatever its duration
    // says.
    dir.write("broken.plist", "<plist><dict><key>duration</key><real>-1</real>");
    auto* broken = scene->addChild(ParticleEffect::create("broken.plist"));
    auto* missing = scene->addChild(ParticleEffect::create("missing.plist"));
    for (ParticleEffect* e : {broken, missing}) {
        EXPECT_FALSE(e->valid());
        // An effect whose file fails counts as finished from the start, so code waiting for its
        // end is not held up.
        EXPECT_TRUE(e->finished());
    }
    for (int i = 0; i < 30; ++i) EXPECT_EQ(callsInOneFrame(), 0);
    EXPECT_EQ(broken->liveParticles(), 0u);
}

TEST(ParticleEffect, ReadsEveryShippedDefinition) {
    const std::string assets = HIDDEN_TEN_ASSET_DIR;
    // Checked first because directory_iterator throws on a folder that does not exist.
    ASSERT_TRUE(std::filesystem::is_directory(assets)) << assets;
    EngineRun run;
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(assets)) {
        if (entry.path().extension() != ".plist") continue;
        ++seen;
        auto effect = ParticleEffect::create(entry.path().filename().string());
        EXPECT_TRUE(effect->valid()) << entry.path();
    }
    // Without this, a folder with no definitions would pass with nothing checked.
    EXPECT_GT(seen, 0);
}

}  // namespace
