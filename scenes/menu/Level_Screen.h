#pragma once
#include <memory>

#include "engine/Layer.h"
#include "engine/Scene.h"

// The level select scene's layer.
class Level_Screen : public engine::Layer {
public:
    static std::unique_ptr<engine::Scene> createScene();
    // (members and steps follow)
};
