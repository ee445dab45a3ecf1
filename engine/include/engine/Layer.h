#pragma once
#include <memory>
#include <string>

#include "engine/Node.h"

namespace engine {

class JsonWriter;

// A full-screen node that takes input. Game screens derive from it.
class Layer : public Node {
public:
    Layer();
    // The layer's set-up step; returns false when it fails.
    virtual bool init() { return true; }
    // Class name for traces ("HelloWorld", "LevelScreen_3", ...).
    virtual std::string className() const { return "Layer"; }
    // Writes the layer's integer members for the trace's "state" line.
    virtual void traceState(JsonWriter& json) const;
    // The visible size when the layer was made: the space its scene is built in. A
    // window resized while the scene runs leaves it unchanged (the director fits the
    // scene to the new frame with borders), so hit tests and placements use it rather
    // than the director's current visible size, which is for scenes built from now on.
    Size builtVisibleSize() const { return builtVisibleSize_; }

private:
    Size builtVisibleSize_{};
};

// Layer factory: construct (members zero-initialised), run init(); on failure the
// layer is destroyed and nullptr returned.
template <class T>
std::unique_ptr<T> createLayer() {
    auto layer = std::unique_ptr<T>(new T());
    if (!layer->init()) return nullptr;
    return layer;
}

}  // namespace engine
