#include "engine/Layer.h"

#include "engine/Director.h"

namespace engine {

Layer::Layer() {
    setAnchor({0, 0});
    if (Director::exists()) setContentSize(Director::get().visibleSize());
}

void Layer::traceState(JsonWriter&) const {}

}  // namespace engine
