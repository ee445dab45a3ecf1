#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "support/EngineRun.h"

using namespace engine;

namespace {

std::unique_ptr<Scene> sceneOf(const std::vector<std::string>& pictures) {
    auto scene = Scene::create();
    for (const std::string& p : pictures) scene->addChild(Sprite::create(p));
    return scene;
}

// When a scene is destroyed, the pictures only it used leave the cache; pictures the
// next scene shares, or that something else still holds, stay loaded.
TEST(ScenePictures, ReleasedWhenTheSceneThatUsedThemEnds) {
    struct Case {
        const char* name;
        double fade;
    };
    for (const Case& c : {Case{"direct", 0.0}, Case{"fade", 0.5}}) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        for (const char* f : {"old.png", "shared.png", "new.png", "held.png"}) dir.writePng(f, 8, 8);
        EngineRun run({1024, 768}, dir.str());
        PictureCache& cache = run.director().pictures();
        run.director().runWithScene(sceneOf({"old.png", "shared.png", "held.png"}));
        run.frames(1);
        std::shared_ptr<const Picture> held = cache.get("held.png");

        run.director().replaceScene(sceneOf({"shared.png", "new.png"}), c.fade);
        run.frames(1);
        if (c.fade > 0) {
            EXPECT_EQ(cache.size(), 4u);  // the outgoing scene still shows
            run.wait(c.fade);
        }
        EXPECT_EQ(cache.size(), 3u);  // shared, new, held
        EXPECT_EQ(cache.loadCount(), 4u);
        cache.get("shared.png");
        cache.get("held.png");
        EXPECT_EQ(cache.loadCount(), 4u);  // never read twice
        cache.get("old.png");
        EXPECT_EQ(cache.loadCount(), 5u);  // released, so read again
    }
}

// A file that failed to load holds nothing and stays known, so a later scene using it
// neither reads it again nor reports it again.
TEST(ScenePictures, FailedFilesAreNotReadAgainAfterASceneEnds) {
    TempFolder dir;
    dir.writePng("ok.png", 8, 8);
    EngineRun run({1024, 768}, dir.str());
    PictureCache& cache = run.director().pictures();
    run.director().runWithScene(sceneOf({"missing.png", "ok.png"}));
    run.frames(1);
    run.director().runWithScene(sceneOf({}));
    EXPECT_EQ(cache.size(), 1u);
    run.director().runWithScene(sceneOf({"missing.png"}));
    EXPECT_EQ(cache.loadCount(), 2u);
}

}  // namespace
