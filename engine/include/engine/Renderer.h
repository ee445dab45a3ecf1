#pragma once
#include <vector>

#include "engine/Backend.h"
#include "engine/Geometry.h"

namespace engine {

// Turns node drawing into backend triangles: maps world (design, y up) coordinates
// to window pixels (y down) and skips what can't show.
class Renderer {
public:
    explicit Renderer(Backend& backend) : backend_(backend) {}
    // World -> window pixel mapping for this frame.
    void setWorldToWindow(const Affine& m) { worldToWindow_ = m; }
    const Affine& worldToWindow() const { return worldToWindow_; }

    // Draws `texture` over the local rectangle (0,0)-(size) under `world`, tinted.
    void drawQuad(const Texture* texture, Size size, const Affine& world, Color tint, int opacity);
    // Draws prepared world-space triangles in one call.
    void drawTriangles(const Texture* texture, std::vector<Vertex>& worldVertices, std::vector<int>& indices);
    // Fills the whole frame (fades).
    void fillFrame(Color color, int opacity);
    Backend& backend() { return backend_; }

private:
    Backend& backend_;
    Affine worldToWindow_{};
};

}  // namespace engine
