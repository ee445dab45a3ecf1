#include "Renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// Two triangles over the corners of a quad given in order around it.
constexpr int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

std::uint8_t alphaOf(int opacity) { return static_cast<std::uint8_t>(std::clamp(opacity, 0, 255)); }

// The window-space box of some points, and whether they are all finite numbers.
struct Box {
    float minX, minY, maxX, maxY;
    bool finite;
};

Box boxOf(const Vertex* v, int count) {
    Box b{v[0].x, v[0].y, v[0].x, v[0].y, true};
    for (int i = 0; i < count; ++i) {
        b.finite = b.finite && std::isfinite(v[i].x) && std::isfinite(v[i].y);
        b.minX = std::min(b.minX, v[i].x);
        b.maxX = std::max(b.maxX, v[i].x);
        b.minY = std::min(b.minY, v[i].y);
        b.maxY = std::max(b.maxY, v[i].y);
    }
    return b;
}

bool missesFrame(const Box& b, Size frame) {
    return b.maxX < 0 || b.maxY < 0 || b.minX > frame.width || b.minY > frame.height;
}

// The frame with one frame's width and height added on every side. Triangles are
// handed to the backend as they are inside it and cut to it beyond it, so no backend
// ever sees a triangle far larger than the frame (a software filler's cost and its
// arithmetic grow with a triangle's size, whatever of it shows).
Box guardBand(Size frame) { return {-frame.width, -frame.height, 2 * frame.width, 2 * frame.height, true}; }

bool inside(const Box& b, const Box& band) {
    return b.minX >= band.minX && b.minY >= band.minY && b.maxX <= band.maxX && b.maxY <= band.maxY;
}

// The point a fraction t of the way from p to q. In double, so corners near the float
// range's ends cannot overflow on the way.
Vertex between(const Vertex& p, const Vertex& q, double t) {
    const auto mix = [t](double a, double b) { return static_cast<float>(a * (1 - t) + b * t); };
    const auto mixByte = [t](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(a * (1 - t) + b * t), 0L, 255L));
    };
    return {mix(p.x, q.x),     mix(p.y, q.y),     mixByte(p.r, q.r), mixByte(p.g, q.g),
            mixByte(p.b, q.b), mixByte(p.a, q.a), mix(p.u, q.u),     mix(p.v, q.v)};
}

// The part of triangle (a, b, c) inside `band`, as a convex polygon: each of the four
// sides cuts off at most one corner and adds two, so 7 corners at most. Texture
// coordinates and colours are interpolated along the cut edges.
int clipTriangle(const Vertex& a, const Vertex& b, const Vertex& c, const Box& band, Vertex (&out)[8]) {
    Vertex buffer[8];
    Vertex* from = out;
    Vertex* to = buffer;
    from[0] = a;
    from[1] = b;
    from[2] = c;
    int count = 3;
    // Signed distance outside each side of the band (inside when <= 0).
    const auto outside = [&](int side, const Vertex& v) -> double {
        switch (side) {
        case 0: return static_cast<double>(band.minX) - v.x;
        case 1: return static_cast<double>(v.x) - band.maxX;
        case 2: return static_cast<double>(band.minY) - v.y;
        default: return static_cast<double>(v.y) - band.maxY;
        }
    };
    for (int side = 0; side < 4 && count > 0; ++side) {
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            const Vertex& p = from[i];
            const Vertex& q = from[(i + 1) % count];
            const double dp = outside(side, p), dq = outside(side, q);
            if (dp <= 0) to[kept++] = p;
            if ((dp <= 0) == (dq <= 0)) continue;
            Vertex cut = between(p, q, dp / (dp - dq));
            // On the side exactly: from corners 1e30 away the interpolated coordinate
            // is off by far more than the frame, and later sides interpolate from it.
            float& along = side < 2 ? cut.x : cut.y;
            along = side == 0 ? band.minX : side == 1 ? band.maxX : side == 2 ? band.minY : band.maxY;
            to[kept++] = cut;
        }
        count = kept;
        std::swap(from, to);
    }
    if (from != out) std::copy(from, from + count, out);
    return count;
}

}  // namespace

void Renderer::drawQuad(const Texture* texture, Size size, const Affine& world, Color tint, int opacity) {
    if (opacity <= 0 || size.width <= 0 || size.height <= 0) return;
    const Affine m = worldToWindow_ * world;
    if (m.determinant() == 0.0f) return;
    const std::uint8_t a = alphaOf(opacity);
    // Local y goes up, texture v goes down: the local bottom edge is v = 1.
    const Vec2 p0 = m.apply({0, 0}), p1 = m.apply({size.width, 0}), p2 = m.apply({size.width, size.height}),
               p3 = m.apply({0, size.height});
    const Vertex v[4] = {{p0.x, p0.y, tint.r, tint.g, tint.b, a, 0, 1},
                         {p1.x, p1.y, tint.r, tint.g, tint.b, a, 1, 1},
                         {p2.x, p2.y, tint.r, tint.g, tint.b, a, 1, 0},
                         {p3.x, p3.y, tint.r, tint.g, tint.b, a, 0, 0}};
    drawMapped(texture, v, 4, kQuadIndices, 6);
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
    drawMapped(texture, vertices, vertexCount, indices, indexCount);
}

void Renderer::drawMapped(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                          int indexCount) {
    const Size frame = backend_.frameSize();
    const Box box = boxOf(vertices, vertexCount);
    const Box band = guardBand(frame);
    if (box.finite && missesFrame(box, frame)) return;
    if (box.finite && inside(box, band)) {
        backend_.drawTriangles(texture, vertices, vertexCount, indices, indexCount);
        return;
    }
    // Rare: something is not a number (a broken transform or effect) or reaches far
    // beyond the frame. Each triangle is dropped, kept or cut on its own.
    std::vector<Vertex> kept;
    std::vector<int> keptIndices;
    for (int i = 0; i + 2 < indexCount; i += 3) {
        const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (std::min({a, b, c}) < 0 || std::max({a, b, c}) >= vertexCount) continue;
        const Vertex corners[3] = {vertices[a], vertices[b], vertices[c]};
        const Box t = boxOf(corners, 3);
        if (!t.finite || missesFrame(t, frame)) continue;
        Vertex polygon[8] = {corners[0], corners[1], corners[2]};
        int n = 3;
        if (!inside(t, band)) n = clipTriangle(corners[0], corners[1], corners[2], band, polygon);
        const int base = static_cast<int>(kept.size());
        kept.insert(kept.end(), polygon, polygon + n);
        for (int k = 1; k + 1 < n; ++k) keptIndices.insert(keptIndices.end(), {base, base + k, base + k + 1});
    }
    if (keptIndices.empty()) return;
    backend_.drawTriangles(texture, kept.data(), static_cast<int>(kept.size()), keptIndices.data(),
                           static_cast<int>(keptIndices.size()));
}

void Renderer::fillFrame(Color color, int opacity) {
    const Size f = backend_.frameSize();
    fillRect({0, 0, f.width, f.height}, color, opacity);
}

void Renderer::fillRect(Rect r, Color color, int opacity) {
    if (opacity <= 0 || r.width <= 0 || r.height <= 0) return;
    const std::uint8_t a = alphaOf(opacity);
    const float x1 = r.x + r.width, y1 = r.y + r.height;
    const Vertex v[4] = {{r.x, r.y, color.r, color.g, color.b, a, 0, 0},
                         {x1, r.y, color.r, color.g, color.b, a, 1, 0},
                         {x1, y1, color.r, color.g, color.b, a, 1, 1},
                         {r.x, y1, color.r, color.g, color.b, a, 0, 1}};
    backend_.drawTriangles(nullptr, v, 4, kQuadIndices, 6);
}

}  // namespace engine
