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
// It never makes or owns the context.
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
    // A texture of width x height whose pixels `upload` gives, by its own calls on the
    // texture (GL name given, bound to GL_TEXTURE_2D); null when it returns false.
    std::shared_ptr<Texture> makeTexture(int width, int height, const std::function<bool(unsigned)>& upload,
                                         std::string& error);

    void beginFrame(int width, int height);
    void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                       int indexCount);
    void endFrame();
    // The frame drawn last, RGBA rows top first. Call it before the frame is shown
    // (after endFrame, in the same turn of the host's loop).
    bool readFrame(std::vector<std::uint8_t>& rgba, int& width, int& height);

private:
    void flush();
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace engine
