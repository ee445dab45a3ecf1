#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Backend.h"

namespace engine {

// The drawing half of a backend in OpenGL ES 2 calls only (WebGL 1 is ES 2), so any
// host with a current ES 2 context can use it: textures from RGBA pixels, a frame's
// textured triangles in window pixels sent in one upload, and reading the frame back.
// Small pictures share atlas pages (a cell each, given back when the picture goes), so
// a frame's triangles go out in few draw calls. It never makes or owns the context.
class GlesDrawing {
public:
    GlesDrawing();
    ~GlesDrawing();
    GlesDrawing(const GlesDrawing&) = delete;
    GlesDrawing& operator=(const GlesDrawing&) = delete;

    // Compiles the shader and makes the buffers on the current context; false with
    // `error` set when the context refuses.
    bool start(std::string& error);
    // A texture of width x height RGBA pixels, rows top first; null when the context
    // can't make it.
    std::shared_ptr<Texture> makeTexture(const std::uint8_t* rgba, int width, int height, std::string& error);
    // Where a texture's pixels go: the GL texture (bound to GL_TEXTURE_2D when `upload`
    // is called) and, for a cell of an atlas page, the cell's corner. A picture's own
    // texture has no storage yet; a cell is transparent until its pixels come.
    struct Region {
        unsigned texture;
        int x, y;
        bool cell;
    };
    // A texture of width x height whose pixels `upload` gives, by its own calls on the
    // region; null when it returns false.
    std::shared_ptr<Texture> makeTexture(int width, int height, const std::function<bool(const Region&)>& upload,
                                         std::string& error);
    // Called with a cell's region when its picture is gone (the cell may be given to
    // another picture next), so that pixels still on their way for it are dropped.
    void onCellReleased(std::function<void(const Region&)> released);

    void beginFrame(int width, int height);
    void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                       int indexCount);
    void endFrame();
    // The frame drawn last, RGBA rows top first. Call it before the frame is shown
    // (after endFrame, in the same turn of the host's loop).
    bool readFrame(std::vector<std::uint8_t>& rgba, int& width, int& height);

private:
    // A texture of width x height in a cell (cleared first when `clearCell`) or of its
    // own, bound, with where its pixels go; null when the device can't have it.
    std::shared_ptr<Texture> place(int width, int height, bool clearCell, Region& region, std::string& error);
    void flush();
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace engine
