#pragma once
#include <memory>

#include "engine/Scene.h"

// A new scene of level n (1..10), built by the scene factory of LevelScreen_n.
std::unique_ptr<engine::Scene> createLevelScene(int level);
