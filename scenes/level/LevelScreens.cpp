#include "scenes/level/LevelScreens.h"

#include "engine/Log.h"

namespace {

template <class T>
std::unique_ptr<engine::Scene> makeLevelScene() {
    auto scene = engine::Scene::create();
    if (auto layer = engine::createLayer<T>()) {
        scene->addChild(std::move(layer), 0);
    } else {
        engine::logDebug("level", "the level layer could not be built; the scene stays empty");
    }
    return scene;
}

}  // namespace

std::unique_ptr<engine::Scene> LevelScreen_1::createScene() { return makeLevelScene<LevelScreen_1>(); }
std::unique_ptr<engine::Scene> LevelScreen_2::createScene() { return makeLevelScene<LevelScreen_2>(); }
std::unique_ptr<engine::Scene> LevelScreen_3::createScene() { return makeLevelScene<LevelScreen_3>(); }
std::unique_ptr<engine::Scene> LevelScreen_4::createScene() { return makeLevelScene<LevelScreen_4>(); }
std::unique_ptr<engine::Scene> LevelScreen_5::createScene() { return makeLevelScene<LevelScreen_5>(); }
std::unique_ptr<engine::Scene> LevelScreen_6::createScene() { return makeLevelScene<LevelScreen_6>(); }
std::unique_ptr<engine::Scene> LevelScreen_7::createScene() { return makeLevelScene<LevelScreen_7>(); }
std::unique_ptr<engine::Scene> LevelScreen_8::createScene() { return makeLevelScene<LevelScreen_8>(); }
std::unique_ptr<engine::Scene> LevelScreen_9::createScene() { return makeLevelScene<LevelScreen_9>(); }
std::unique_ptr<engine::Scene> LevelScreen_10::createScene() { return makeLevelScene<LevelScreen_10>(); }

std::unique_ptr<engine::Scene> createLevelScene(int level) {
    switch (level) {
        case 1: return LevelScreen_1::createScene();
        case 2: return LevelScreen_2::createScene();
        case 3: return LevelScreen_3::createScene();
        case 4: return LevelScreen_4::createScene();
        case 5: return LevelScreen_5::createScene();
        case 6: return LevelScreen_6::createScene();
        case 7: return LevelScreen_7::createScene();
        case 8: return LevelScreen_8::createScene();
        case 9: return LevelScreen_9::createScene();
        case 10: return LevelScreen_10::createScene();
        default:
            engine::logDebug("level", "no level %d; opening level 1", level);
            return LevelScreen_1::createScene();
    }
}
