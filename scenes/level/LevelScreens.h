#pragma once
#include <memory>
#include <string>

#include "engine/Scene.h"
#include "scenes/level/LevelLayer.h"
#include "scenes/level/content/LevelContent.h"

// "LevelScreen_<n>": the class name of level n, as traces and scene checks see it.
std::string levelClassName(int level);

// The level classes: one behaviour (LevelLayer), each on its own row of the level
// content table. There is one for every row; LevelScreen_1 .. LevelScreen_10 name them.
template <int N>
class LevelScreen final : public LevelLayer {
    static_assert(N >= 1 && N <= kLevelCount, "a level class needs its row of the level content table");

public:
    LevelScreen() : LevelLayer(N) {}
    std::string className() const override { return levelClassName(N); }
    static std::unique_ptr<engine::Scene> createScene();
};

using LevelScreen_1 = LevelScreen<1>;
using LevelScreen_2 = LevelScreen<2>;
using LevelScreen_3 = LevelScreen<3>;
using LevelScreen_4 = LevelScreen<4>;
using LevelScreen_5 = LevelScreen<5>;
using LevelScreen_6 = LevelScreen<6>;
using LevelScreen_7 = LevelScreen<7>;
using LevelScreen_8 = LevelScreen<8>;
using LevelScreen_9 = LevelScreen<9>;
using LevelScreen_10 = LevelScreen<10>;

// A new scene of level n (1..kLevelCount), built by the scene factory of LevelScreen_n;
// any other n logs a line and opens level 1.
std::unique_ptr<engine::Scene> createLevelScene(int level);
