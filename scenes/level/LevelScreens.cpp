#include "scenes/level/LevelScreens.h"

#include "engine/Log.h"
#include "scenes/SceneWithLayer.h"

std::unique_ptr<engine::Scene> LevelScreen_1::createScene() { return sceneWithLayer<LevelScreen_1>("level"); }
std::unique_ptr<engine::Scene> LevelScreen_2::createScene() { return sceneWithLayer<LevelScreen_2>("level"); }
std::unique_ptr<engine::Scene> LevelScreen_3::createScene() { return sceneWithLayer<LevelScreen_3>("level"); }
std::unique_ptr<engine::Scene> LevelScreen_4::createScene() { return sceneWithLayer<LevelScreen_4>("level"); }
std::unique_ptr<engine::Scene> LevelScreen_5::createScene() { return sceneWithLayer<LevelScreen_5>("level"); }
std::unique_ptr<engine::Scene> LevelScreen_6::createScene() { return sceneWithLayer<LevelScreen_6>("level"); }
std::unique_ptr<engine::Scene> LevelScreen_7::createScene() { return sceneWithLayer<LevelScreen_7>("level"); }
std::unique_ptr<engine::Scene> LevelScreen_8::createScene() { return sceneWithLayer<LevelScreen_8>("level"); }
std::unique_ptr<engine::Scene> LevelScreen_9::createScene() { return sceneWithLayer<LevelScreen_9>("level"); }
std::unique_ptr<engine::Scene> LevelScreen_10::createScene() { return sceneWithLayer<LevelScreen_10>("level"); }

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
