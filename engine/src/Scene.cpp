#include "engine/Scene.h"

#include "engine/Director.h"
#include "engine/Layer.h"

namespace engine {

Scene::Scene() {
    setAnchor({0, 0});
    if (Director::exists()) setContentSize(Director::get().visibleSize());
}

std::string Scene::className() const {
    const auto& children = childrenInDrawOrder();
    // The first child added, whatever its z.
    const Node* first = nullptr;
    for (const Node* c : children)
        if (!first || c->addSeq_ < first->addSeq_) first = c;
    if (const auto* layer = dynamic_cast<const Layer*>(first)) return layer->className();
    return "Scene";
}

}  // namespace engine
