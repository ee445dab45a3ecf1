#pragma once
#include <memory>

#include "engine/Layer.h"
#include "engine/Scene.h"

// The title scene's layer.
class HelloWorld : public engine::Layer {
public:
    static std::unique_ptr<engine::Scene> createScene();
    // (members and steps follow)
};
