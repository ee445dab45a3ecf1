#pragma once
#include <memory>
#include <string>

#include "engine/Node.h"

namespace engine {

class Texture;

// A line of text rendered in a TrueType font at a size, anchored at its centre; its
// content size is the rendered text's size. The colour tints the white glyphs.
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
    std::shared_ptr<Texture> texture_;
};

}  // namespace engine
