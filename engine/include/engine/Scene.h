#pragma once
#include "engine/Layer.h"
#include "engine/Node.h"

namespace engine {

// The root of what the director runs. Anchored at (0, 0); its content size is the
// visible size when it is made.
class Scene : public Node {
public:
    Scene();
    static std::unique_ptr<Scene> create() { return std::make_unique<Scene>(); }
    // The scene's content: its first child added, when that is a Layer; else null.
    Layer* layer() const;
    template <class T>
    T* layerAs() const {
        return dynamic_cast<T*>(layer());
    }
    // Class name of the scene's content for traces (its layer's, else "Scene").
    std::string className() const;
};

}  // namespace engine
