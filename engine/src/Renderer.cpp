#include "engine/Renderer.h"

#include <algorithm>

namespace engine {

namespace {

// Two triangles over the corners of a quad given in order around it.
constexpr int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

std::uint8_t alphaOf(int opacity) { return static_cast<std::uint8_t>(std::clamp(opacity, 0, 255)); }

// True when the window-space box of the points misses the frame entirely.
bool offFrame(const Vertex* v, int count, Size frame) {
    float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, v[i].x);
        maxX = std::max(maxX, v[i].x);
        minY = std::min(minY, v[i].y);
        maxY = std::max(maxY, v[i].y);
    }
    return maxX < 0 || maxY < 0 || minX > frame.width || minY > frame.height;
}

}  // namespace

void Renderer::drawQuad(const Texture* texture, Size size, const Affine& world, Color tint, int opacity) {
    if (opacity <= 0 || size.width <= 0 || size.height <= 0) return;
    const Affine m = worldToWindow_ * world;
    if (m.determinant() == 0.0f) return;
    const std::uint8_t a = alphaOf(opacity);
    // Local y goes up, texture v goes down: the local bottom edge is v = 1.
    const Vec2 p0 = m.apply({0, 0}), p1 = m.apply({size.width, 0}),
               p2 = m.apply({size.width, size.height}), p3 = m.apply({0, size.height});
    const Vertex v[4] = {{p0.x, p0.y, tint.r, tint.g, tint.b, a, 0, 1},
                         {p1.x, p1.y, tint.r, tint.g, tint.b, a, 1, 1},
                         {p2.x, p2.y, tint.r, tint.g, tint.b, a, 1, 0},
                         {p3.x, p3.y, tint.r, tint.g, tint.b, a, 0, 0}};
    if (offFrame(v, 4, backend_.frameSize())) return;
    backend_.drawTriangles(texture, v, 4, kQuadIndices, 6);
}

void Renderer::drawTriangles(const Texture* texture, const Affine& world, Vertex* vertices, int vertexCount,
                             const int* indices, int indexCount) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    const Affine m = worldToWindow_ * world;
    for (Vertex* v = vertices; v != vertices + vertexCount; ++v) {
        const Vec2 p = m.apply({v->x, v->y});
        v->x = p.x;
        v->y = p.y;
    }
    if (offFrame(vertices, vertexCount, backend_.frameSize())) return;
    backend_.drawTriangles(texture, vertices, vertexCount, indices, indexCount);
}

void Renderer::fillFrame(Color color, int opacity) {
    if (opacity <= 0) return;
    const Size f = backend_.frameSize();
    const std::uint8_t a = alphaOf(opacity);
    const Vertex v[4] = {{0, 0, color.r, color.g, color.b, a, 0, 0},
                         {f.width, 0, color.r, color.g, color.b, a, 1, 0},
                         {f.width, f.height, color.r, color.g, color.b, a, 1, 1},
                         {0, f.height, color.r, color.g, color.b, a, 0, 1}};
    backend_.drawTriangles(nullptr, v, 4, kQuadIndices, 6);
}

}  // namespace engine
