#pragma once
#include "engine/Director.h"
#include "engine/Scene.h"
#include "scenes/DesignSpace.h"

// The window point of a design point (1024 x 768, y up) of the running scene. A scene
// keeps the space it was built in when the window is resized, so a player aims at
// that space, not at the director's current visible size (which is for scenes built
// from now on).
inline engine::Vec2 windowOfDesign(const engine::Director& director, engine::Vec2 design) {
    const engine::Scene* scene = director.runningScene();
    const engine::Layer* layer = scene ? scene->layer() : nullptr;
    const engine::Size space = layer ? layer->builtVisibleSize() : director.visibleSize();
    return director.worldToWindow(designToVisible(space, design));
}
