#pragma once
#include <memory>
#include <string>

#include "engine/Node.h"

namespace engine {

class Texture;

// A line of text rendered in a TrueType font at a size, anchored at its centre; its
// content size is the rendered text's size. The colour tints the white glyphs. The
// glyphs are rasterised at the frame's pixels per design unit and drawn at the design
// size, so text is as sharp as the frame on a dense screen; a label drawn at another
// scale than it was rasterised at (the frame resized) is rasterised again.
class Label : public Node {
public:
    Label(const std::string& text, const std::string& fontFile, int size);
    static std::unique_ptr<Label> create(const std::string& text, const std::string& fontFile, int size) {
        return std::make_unique<Label>(text, fontFile, size);
    }
    void setText(const std::string& text);
    const std::string& text() const { return text_; }

    void draw(Renderer& renderer, const Affine& world, int opacity) override;
    void traceFields(JsonWriter& json) const override;

private:
    void render();
    std::string text_;
    std::string fontFile_;
    int fontSize_;
    float pixelScale_ = 1;  // frame pixels per design unit the texture was rasterised at
    std::shared_ptr<Texture> texture_;
};

}  // namespace engine
