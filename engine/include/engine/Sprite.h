#pragma once
#include <memory>
#include <string>

#include "engine/Node.h"

namespace engine {

struct Picture;

// A node that draws one picture, anchored at its centre, sized to the picture.
class Sprite : public Node {
public:
    explicit Sprite(const std::string& picture);
    static std::unique_ptr<Sprite> create(const std::string& picture) { return std::make_unique<Sprite>(picture); }
    // Changes the picture (through the picture cache); the content size follows.
    void setPicture(const std::string& picture);
    const std::string& picture() const;

    void draw(Renderer& renderer, const Affine& world, int opacity) override;
    void traceFields(JsonWriter& json) const override;

private:
    std::shared_ptr<const Picture> picture_;
    std::string pictureName_;
};

}  // namespace engine
