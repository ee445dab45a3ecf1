#include "engine/Layer.h"

#include "engine/Director.h"

namespace engine {

Layer::Layer() {
    setAnchor({0, 0});
    if (Director::exists()) builtVisibleSize_ = Director::get().visibleSize();
    setContentSize(builtVisibleSize_);
}

void Layer::traceState(JsonWriter&) const {}

}  // namespace engine
