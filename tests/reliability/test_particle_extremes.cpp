// Particle files that parse but ask for the impossible: an endless or enormous
// emission rate, a huge particle count, a lifespan near zero. Before the reader and
// the emitter bounded them, such a file froze the game in one frame or ate memory.
#include <gtest/gtest.h>

#include <fstream>

#include "AssetCopy.h"
#include "engine/ParticleEffect.h"
#include "engine/Scene.h"
#include "support/HeadlessRun.h"

namespace {

std::string plist(const std::string& settings) {
    return "<plist><dict><key>textureFileName</key><string>particle_star.png</string>"
           "<key>particleLifespan</key><real>1</real><key>duration</key><real>-1</real>" +
           settings + "</dict></plist>";
}

TEST(ParticleExtremes, ImpossibleSettingsAreRefusedOrBounded) {
    struct Case {
        const char* name;
        std::string settings;
        bool valid;
    };
    const Case cases[] = {
        {"infinite rate", "<key>emissionRate</key><real>inf</real><key>maxParticles</key><integer>50</integer>", false},
        {"rate beyond float", "<key>emissionRate</key><real>1e300</real><key>maxParticles</key><integer>50</integer>", false},
        {"NaN size", "<key>startParticleSize</key><real>nan</real><key>maxParticles</key><integer>50</integer>", false},
        {"enormous rate", "<key>emissionRate</key><real>1e30</real><key>maxParticles</key><integer>50</integer>", true},
        {"huge count", "<key>emissionRate</key><real>1e30</real><key>maxParticles</key><real>1e12</real>", true},
        {"negative count", "<key>emissionRate</key><real>10</real><key>maxParticles</key><integer>-7</integer>", true},
        {"lifespan near zero",
         "<key>particleLifespan</key><real>1e-38</real><key>emissionRate</key><real>0</real>"
         "<key>maxParticles</key><integer>50</integer>",
         true},
    };
    HeadlessRun run;
    run.director().runWithScene(engine::Scene::create());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "extreme-" + std::to_string(&c - cases) + ".plist";
        std::ofstream(testing::TempDir() + name) << plist(c.settings);
        LogLines log;
        auto* effect = run.director().runningScene()->addChild(
            engine::ParticleEffect::create(testing::TempDir() + name));
        EXPECT_EQ(effect->valid(), c.valid);
        EXPECT_EQ(log.mentioning(name).size(), c.valid ? 0u : 1u);
        run.frames(5);
        EXPECT_LE(effect->liveParticles(), static_cast<std::size_t>(engine::kMaxParticles));
    }
}

}  // namespace
