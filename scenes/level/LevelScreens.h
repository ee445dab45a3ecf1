#pragma once
#include <memory>
#include <string>

#include "engine/Scene.h"
#include "scenes/level/LevelLayer.h"

// The ten level classes: one behaviour (LevelLayer), each on its own row of the level
// content table.
#define HIDDEN_TEN_LEVEL_SCREEN(n)                                              \
    class LevelScreen_##n final : public LevelLayer {                           \
    public:                                                                     \
        LevelScreen_##n() : LevelLayer(n) {}                                    \
        std::string className() const override { return "LevelScreen_" #n; }    \
        static std::unique_ptr<engine::Scene> createScene();                    \
    };

HIDDEN_TEN_LEVEL_SCREEN(1)
HIDDEN_TEN_LEVEL_SCREEN(2)
HIDDEN_TEN_LEVEL_SCREEN(3)
HIDDEN_TEN_LEVEL_SCREEN(4)
HIDDEN_TEN_LEVEL_SCREEN(5)
HIDDEN_TEN_LEVEL_SCREEN(6)
HIDDEN_TEN_LEVEL_SCREEN(7)
HIDDEN_TEN_LEVEL_SCREEN(8)
HIDDEN_TEN_LEVEL_SCREEN(9)
HIDDEN_TEN_LEVEL_SCREEN(10)

#undef HIDDEN_TEN_LEVEL_SCREEN

// A new scene of level n (1..10), built by the scene factory of LevelScreen_n.
std::unique_ptr<engine::Scene> createLevelScene(int level);
