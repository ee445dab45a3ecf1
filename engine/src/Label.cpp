#include "engine/Label.h"

#include <cmath>

#include "Renderer.h"
#include "engine/Backend.h"
#include "engine/Director.h"
#include "engine/FreeTypeText.h"
#include "engine/Log.h"
#include "engine/Trace.h"

namespace engine {

namespace {
// Frame pixels per design unit of a world-to-window mapping (uniform, y flipped).
float pixelsPerUnit(const Affine& worldToWindow) { return std::sqrt(std::abs(worldToWindow.determinant())); }
}  // namespace

Label::Label(const std::string& text, const std::string& fontFile, int size)
    : text_(text), fontFile_(fontFile), fontSize_(size) {
    setAnchor({0.5f, 0.5f});
    // Rasterised for the frame as it is now, so the first draw need not do it again.
    if (Director* built = director()) pixelScale_ = pixelsPerUnit(built->worldToWindow());
    render();
}

void Label::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    render();
}

void Label::render() {
    texture_.reset();
    setContentSize({});
    // Empty text has no pixels; not an error.
    Director* director = this->director();
    if (text_.empty() || director == nullptr) return;
    std::string error;
    texture_ =
        director->backend().renderText(director->assets().pathOf(fontFile_), fontSize_, text_, error, pixelScale_);
    if (!texture_) {
        // A broken font would otherwise be reported by every label and every new text.
        if (error.empty()) error = "cannot be rendered";
        if (director->firstReport("font " + fontFile_ + ": " + error))
            logDebug("engine", "label \"%s\" in font \"%s\": %s", text_.c_str(), fontFile_.c_str(), error.c_str());
        return;
    }
    setContentSize({static_cast<float>(texture_->width), static_cast<float>(texture_->height)});
}

void Label::draw(Renderer& renderer, const Affine& world, int opacity) {
    if (!texture_) return;
    const float scale = pixelsPerUnit(renderer.worldToWindow());
    if (scale > 0 && std::isfinite(scale) && scale != pixelScale_) {
        // The texture it replaces goes now: one texture a label, whatever the resizes.
        pixelScale_ = scale;
        render();
        if (!texture_) return;
    }
    const Size line{static_cast<float>(texture_->width), static_cast<float>(texture_->height)};
    const Affine m = renderer.worldToWindow() * world;
    if (m.b != 0 || m.c != 0 || m.a == 0 || m.d == 0) {
        renderer.drawQuad(texture_.get(), line, world, color(), opacity);
        return;
    }
    // Upright: the texture's own pixels from a whole frame pixel at the line's top left
    // corner, so an unscaled label's glyphs land one texel a pixel, where filtering
    // would blur each across two.
    const Size size{static_cast<float>(FreeTypeText::pixelsAt(texture_->width, pixelScale_)) / pixelScale_,
                    static_cast<float>(FreeTypeText::pixelsAt(texture_->height, pixelScale_)) / pixelScale_};
    const Vec2 corner = m.apply({0, line.height});
    const Affine snapped{1,
                         0,
                         0,
                         1,
                         (std::round(corner.x) - corner.x) / m.a,
                         (std::round(corner.y) - corner.y) / m.d + line.height - size.height};
    renderer.drawQuad(texture_.get(), size, world * snapped, color(), opacity);
}

void Label::traceFields(JsonWriter& json) const { json.key("text").value(text_); }

}  // namespace engine
