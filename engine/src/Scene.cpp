#include "engine/Scene.h"

#include "engine/Director.h"
#include "engine/Layer.h"

namespace engine {

Scene::Scene() {
    setAnchor({0, 0});
    if (Director::exists()) setContentSize(Director::get().visibleSize());
}

Layer* Scene::layer() const {
    // The first child added, whatever its z.
    Node* first = nullptr;
    for (Node* c : childrenInDrawOrder())
        if (!first || c->addSeq_ < first->addSeq_) first = c;
    return dynamic_cast<Layer*>(first);
}

std::string Scene::className() const {
    const Layer* content = layer();
    return content ? content->className() : "Scene";
}

}  // namespace engine
