/*
 * Draws one named picture as a quad, fetching it from the director's picture cache when the name
 * is set and taking its size as the node's content size.
 */
#include "engine/Sprite.h"

#include "Renderer.h"
#include "engine/Director.h"
#include "engine/PictureCache.h"
#include "engine/Trace.h"

namespace engine {

Sprite::Sprite(const std::string& picture) {
    setAnchor({0.5f, 0.5f});
    setPicture(picture);
}

void Sprite::setPicture(const std::string& picture) {
    pictureName_ = picture;
    // Without a director the name is still kept, but the picture is null, so draw returns early.
    picture_ = director() != nullptr ? director()->pictures().get(picture) : nullptr;
    setContentSize(picture_ ? picture_->size : Size{});
}

const std::string& Sprite::picture() const { return pictureName_; }

void Sprite::draw(Renderer& renderer, const Affine& world, int opacity) {
    if (!picture_ || !picture_->texture) return;
    renderer.drawQuad(picture_->texture.get(), picture_->size, world, color(), opacity);
}

void Sprite::traceFields(JsonWriter& json) const { json.key("picture").value(pictureName_); }

}  // namespace engine
