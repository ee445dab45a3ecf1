#include "engine/Label.h"

#include "engine/Backend.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Trace.h"

namespace engine {

Label::Label(const std::string& text, const std::string& fontFile, int size)
    : text_(text), fontFile_(fontFile), fontSize_(size) {
    setAnchor({0.5f, 0.5f});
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
    texture_ = director->backend().renderText(director->assets().pathOf(fontFile_), fontSize_, text_, error);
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
    const Size size{static_cast<float>(texture_->width), static_cast<float>(texture_->height)};
    renderer.drawQuad(texture_.get(), size, world, color(), opacity);
}

void Label::traceFields(JsonWriter& json) const { json.key("text").value(text_); }

}  // namespace engine
