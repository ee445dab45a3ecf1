/*
 * Picks the hit test by the running scene's layer type, after converting the touch into that
 * layer's own coordinates.
 */
#include "app/NextScene.h"

#include "engine/Scene.h"
#include "scenes/menu/HelloWorld.h"
#include "scenes/menu/Level_Screen.h"

NextScene nextSceneAt(const engine::Scene& running, engine::Vec2 world) {
    if (const auto* title = running.layerAs<HelloWorld>())
        return title->playAt(title->worldToNode(world)) ? NextScene{NextScene::Kind::LevelSelect} : NextScene{};
    if (const auto* select = running.layerAs<Level_Screen>()) {
        // A 0 from levelAt means no level, so it falls through to None.
        if (const int level = select->levelAt(select->worldToNode(world))) return {NextScene::Kind::Level, level};
    }
    return {};
}
