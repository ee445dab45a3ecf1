#pragma once
#include "engine/Backend.h"
#include "engine/Geometry.h"

namespace engine {

// Turns node drawing into backend triangles: maps world (design, y up) coordinates
// to window pixels (y down) and skips what can't show. Triangles with a corner that is
// not a finite number are dropped, and those reaching far beyond the frame are cut to
// a band around it, so a backend only ever gets triangles of about the frame's size.
class Renderer {
public:
    explicit Renderer(Backend& backend) : backend_(backend) {}
    // World -> window pixel mapping for this frame.
    void setWorldToWindow(const Affine& m) { worldToWindow_ = m; }
    const Affine& worldToWindow() const { return worldToWindow_; }

    // Draws `texture` over the local rectangle (0,0)-(size) under `world`, tinted.
    void drawQuad(const Texture* texture, Size size, const Affine& world, Color tint, int opacity);
    // Draws triangles in one call. The vertices are in the local space under `world`;
    // they are mapped to window pixels in place.
    void drawTriangles(const Texture* texture, const Affine& world, Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount);
    // Fills the whole frame (fades).
    void fillFrame(Color color, int opacity);
    // Fills a rectangle of window pixels (the borders around a fitted scene).
    void fillRect(Rect window, Color color, int opacity);
    Backend& backend() { return backend_; }

private:
    // Hands triangles already in window pixels to the backend, as the class comment says.
    void drawMapped(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                    int indexCount);
    Backend& backend_;
    Affine worldToWindow_{};
};

}  // namespace engine
