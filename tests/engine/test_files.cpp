// The one read path for game data: a host's own file store (here in memory, as a
// browser's would be) serves every picture, font, particle file and store read, and
// the file system's reader tells a missing file from an unreadable one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/HeadlessBackend.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/ParticleEffect.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "support/MemoryFiles.h"

using namespace engine;

namespace {

// The bundle holds four assets and a store, all in memory under "/bundle". The scene also asks for
// absent.png, which is left out on purpose, so one run covers both the reads that succeed and one
// that fails.
TEST(Files, AHostsOwnStoreServesEveryReadOfGameData) {
    MemoryFiles bundle;
    for (const char* name : {"mainscreen_bg.png", "Arial.ttf", "Star.plist", "particle_star.png"})
        bundle.addAsset("/bundle", name);
    bundle.files["/bundle/store.txt"] = "get_Hints=4\n";

    std::vector<std::string> log;
    setLogObserver([&](const std::string&, const std::string& text) { log.push_back(text); });
    {
        // Backend and director live in this inner block, so whatever they read or log while being
        // destroyed is recorded before the observer is removed and the lists are checked.
        HeadlessBackend backend({1024, 768}, bundle);
        Director director(backend);
        director.assets().setRoot("/bundle");
        director.store().load("/bundle/store.txt");
        EXPECT_EQ(director.store().getInteger("get_Hints", 0), 4);

        auto scene = Scene::create();
        Sprite* picture = scene->addChild(Sprite::create("mainscreen_bg.png"));
        Label* label = scene->addChild(Label::create("Play", "Arial.ttf", 40));
        ParticleEffect* stars = scene->addChild(ParticleEffect::create("Star.plist"));
        Sprite* absent = scene->addChild(Sprite::create("absent.png"));
        director.runWithScene(std::move(scene));
        // One frame is enough for the effect to have live particles, which the check on the stars
        // needs.
        director.frame(kFrameStep60Hz);

        EXPECT_EQ(picture->contentSize(), (Size{1024, 768}));
        EXPECT_GT(label->contentSize().width, 0);
        EXPECT_TRUE(stars->valid());
        EXPECT_GT(stars->liveParticles(), 0u);
        EXPECT_EQ(absent->contentSize(), (Size{0, 0}));
    }
    // The observer holds a reference to the local log, so it must be removed before the test
    // returns, or a later log line would write to a dead vector.
    setLogObserver({});

    // rfind with position 0 can match only at the start, so a result of 0 means the path begins
    // with "/bundle/".
    for (const std::string& path : bundle.asked) EXPECT_EQ(path.rfind("/bundle/", 0), 0u) << path;
    for (const char* path : {"/bundle/mainscreen_bg.png", "/bundle/Arial.ttf", "/bundle/Star.plist",
                             "/bundle/particle_star.png", "/bundle/store.txt", "/bundle/absent.png"})
        EXPECT_NE(std::find(bundle.asked.begin(), bundle.asked.end(), path), bundle.asked.end()) << path;
    // The missing picture is reported as before, naming the file.
    int absentLines = 0;
    // Each comparison adds 0 or 1, so the sum is the number of log lines that name the absent
    // picture. One failed load must give exactly one line.
    for (const std::string& line : log) absentLines += line.find("\"absent.png\": cannot open") != std::string::npos;
    EXPECT_EQ(absentLines, 1) << testing::PrintToString(log);
}

TEST(Files, TheFileSystemReaderTellsMissingFromUnreadableAndStopsAtTheLimit) {
    TempFolder dir;
    dir.write("text", "0123456789");
    std::filesystem::create_directory(dir.file("folder"));
    struct Case {
        const char* name;
        std::size_t maxBytes;
        Files::Status status;
        const char* bytes;
    };
    // A limit shorter than the file is no error: 4 of the ten bytes gives Ok with "0123", and 0
    // gives Ok with nothing. A path below a folder that does not exist counts as Missing too,
    // while a folder is there but cannot be read as a file, so it is Failed.
    const Case cases[] = {
        {"text", Files::kWhole, Files::Status::Ok, "0123456789"},
        {"text", 4, Files::Status::Ok, "0123"},
        {"text", 0, Files::Status::Ok, ""},
        {"none", Files::kWhole, Files::Status::Missing, ""},
        {"none/deeper", Files::kWhole, Files::Status::Missing, ""},
        {"folder", Files::kWhole, Files::Status::Failed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.maxBytes));
        // The buffer starts with old content so that the cases expecting "" prove a read that
        // fails also clears it.
        std::string bytes = "stale", error;
        EXPECT_EQ(diskFiles().read(dir.file(c.name), bytes, error, c.maxBytes), c.status);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(error.empty(), c.status == Files::Status::Ok) << error;
    }
}

}  // namespace
