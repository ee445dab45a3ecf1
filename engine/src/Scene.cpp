#include "engine/Scene.h"

#include "engine/Director.h"
#include "engine/Layer.h"

namespace engine {

Scene::Scene() {
    setAnchor({0, 0});
    if (director() != nullptr) setContentSize(director()->visibleSize());
}

Layer* Scene::layer() const {
    // Children are kept in order of addition: the first is the first added, whatever its z.
    return children_.empty() ? nullptr : dynamic_cast<Layer*>(children_.front().get());
}

std::string Scene::className() const {
    const Layer* content = layer();
    return content ? content->className() : "Scene";
}

}  // namespace engine
