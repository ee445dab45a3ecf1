/*
 * Sizes a layer to the director's visible area at construction and records that size.
 */
#include "engine/Layer.h"

#include "engine/Director.h"

namespace engine {

Layer::Layer() {
    setAnchor({0, 0});
    if (director() != nullptr) builtVisibleSize_ = director()->visibleSize();
    setContentSize(builtVisibleSize_);
}

void Layer::traceState(JsonWriter&) const {}

}  // namespace engine
