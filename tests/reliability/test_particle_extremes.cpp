// Particle files that parse but ask for the impossible: an endless or enormous
// emission rate, a huge particle count, a lifespan near zero, speeds and sizes
// beyond any screen. Before the reader and the emitter bounded them, such a file
// froze the game in one frame, ate memory, or (drawn by SDL) crashed it.
#include <gtest/gtest.h>

#include <fstream>

#include "AssetCopy.h"
#include "engine/ParticleEffect.h"
#include "engine/Scene.h"
#include "engine/TestFiles.h"
#include "support/HeadlessRun.h"

namespace {

// The case's settings follow the fixed keys, so a case can name a key the wrapper already holds:
// the near-zero lifespan case puts a second particleLifespan after the 1 given here. Duration is
// -1 in every case.
std::string plist(const std::string& settings) {
    return "<plist><dict><key>textureFileName</key><string>particle_star.png</string>"
           "<key>particleLifespan</key><real>1</real><key>duration</key><real>-1</real>" +
           settings + "</dict></plist>";
}

TEST(ParticleExtremes, ImpossibleSettingsAreRefusedOrBounded) {
    // The flag `valid` settles two checks: what the effect reports of itself, and whether the load
    // may log a line about the file.
    struct Case {
        const char* name;
        std::string settings;
        bool valid;
    };
    // The numbers sit on both sides of several limits. 1e300 is finite as a double but above the
    // largest float, about 3.4e38, while 1e30 fits and must be accepted. 3e38 fits a float too,
    // yet is expected to be refused. Size squared times count is 2e9 for the 2,000 large particles
    // and 9e6 for the 10,000 small ones.
    const Case cases[] = {
        {"infinite rate", "<key>emissionRate</key><real>inf</real><key>maxParticles</key><integer>50</integer>", false},
        {"rate beyond float", "<key>emissionRate</key><real>1e300</real><key>maxParticles</key><integer>50</integer>",
         false},
        {"NaN size", "<key>startParticleSize</key><real>nan</real><key>maxParticles</key><integer>50</integer>", false},
        {"enormous rate", "<key>emissionRate</key><real>1e30</real><key>maxParticles</key><integer>50</integer>", true},
        {"huge count", "<key>emissionRate</key><real>1e30</real><key>maxParticles</key><real>1e12</real>", true},
        {"negative count", "<key>emissionRate</key><real>10</real><key>maxParticles</key><integer>-7</integer>", true},
        {"speed beyond any screen", "<key>speed</key><real>3e38</real><key>maxParticles</key><integer>10000</integer>",
         false},
        {"gravity beyond any screen",
         "<key>gravityy</key><real>-3e38</real><key>maxParticles</key><integer>50</integer>", false},
        {"start size 1e7", "<key>startParticleSize</key><real>1e7</real><key>maxParticles</key><integer>50</integer>",
         false},
        {"finish size 1e7", "<key>finishParticleSize</key><real>1e7</real><key>maxParticles</key><integer>50</integer>",
         false},
        {"two particles of size 2e4",
         "<key>startParticleSize</key><real>2e4</real><key>maxParticles</key><integer>2</integer>", false},
        {"rotation beyond float", "<key>rotationEnd</key><real>3e38</real><key>maxParticles</key><integer>50</integer>",
         false},
        {"2,000 particles the size of the screen",
         "<key>startParticleSize</key><real>1000</real><key>maxParticles</key><integer>2000</integer>", false},
        {"10,000 small particles",
         "<key>startParticleSize</key><real>30</real><key>maxParticles</key><integer>10000</integer>", true},
        {"lifespan near zero",
         "<key>particleLifespan</key><real>1e-38</real><key>emissionRate</key><real>0</real>"
         "<key>maxParticles</key><integer>50</integer>",
         true},
    };
    TempFolder dir;
    HeadlessRun run;
    // A scene has to be running before the loop, which adds each effect to the running scene.
    run.director().runWithScene(engine::Scene::create());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `c` must stay a reference into the array, since the subtraction yields its index: the
        // first case writes extreme-0.plist.
        const std::string name = "extreme-" + std::to_string(&c - cases) + ".plist";
        dir.write(name, plist(c.settings));
        // Declared before the effect is created, so that the load happens within its lifetime, and
        // anew for each case.
        LogLines log;
        // A refused file must still give a node, as the pointer is used unchecked below.
        auto* effect = run.director().runningScene()->addChild(engine::ParticleEffect::create(dir.file(name)));
        EXPECT_EQ(effect->valid(), c.valid);
        EXPECT_EQ(log.mentioning(name).size(), c.valid ? 0u : 1u);
        // At 1e30 particles a second, one frame of 1/60 s alone asks for about 1.7e28, so
        // unbounded emission would not get through these five.
        run.frames(5);
        EXPECT_LE(effect->liveParticles(), static_cast<std::size_t>(engine::kMaxParticles));
    }
}

}  // namespace
