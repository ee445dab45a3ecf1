#pragma once
#include <memory>

#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Scene.h"

// The scene factory of every game screen: a new scene holding a freshly built layer
// of type T. When the layer fails to build, the scene stays empty and the failure is
// logged under `tag`.
template <class T>
std::unique_ptr<engine::Scene> sceneWithLayer(const char* tag) {
    auto scene = engine::Scene::create();
    if (auto layer = engine::createLayer<T>()) {
        scene->addChild(std::move(layer), 0);
    } else {
        engine::logDebug(tag, "the layer could not be built; the scene is empty");
    }
    return scene;
}
