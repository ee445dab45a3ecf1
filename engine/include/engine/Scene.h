#pragma once
#include "engine/Node.h"

namespace engine {

// The root of what the director runs. Anchored at (0, 0); its content size is the
// visible size when it is made.
class Scene : public Node {
public:
    Scene();
    static std::unique_ptr<Scene> create() { return std::make_unique<Scene>(); }
    // Class name of the scene's content for traces (the first child's class name
    // when it is a Layer with one, else "Scene").
    std::string className() const;
};

}  // namespace engine
