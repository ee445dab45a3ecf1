#pragma once
#include "engine/Geometry.h"

namespace engine {
class Scene;
}

// The scene a touch opens, asked of the scene it begins on with the same hit test its
// own touch handler makes. A host that brings the game's files in while it runs (the
// browser) holds such a touch until that scene's files are in.
struct NextScene {
    enum class Kind { None, LevelSelect, Level };
    Kind kind = Kind::None;
    int level = 0;  // Level: 1..kLevelCount
    friend bool operator==(const NextScene&, const NextScene&) = default;
};

// What a touch beginning at `world` (design coordinates) on `running` opens: the level
// select from the title's play button, a level from its button on the level select.
// Every other touch opens nothing whose files could be missing (the title, and a
// level's own restart, need only files that were in before).
NextScene nextSceneAt(const engine::Scene& running, engine::Vec2 world);
