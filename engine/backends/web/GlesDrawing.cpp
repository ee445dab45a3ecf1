#include "GlesDrawing.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <functional>

namespace engine {

namespace {

// A buffer offset where GL's API takes it, in a pointer argument.
const void* bufferOffset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr): GL's own convention
}

// One vertex as the shader takes it: window pixels, colour, texture coordinates.
struct GpuVertex {
    // Two floats, four bytes and two floats pack into 20 bytes; start() describes this layout to
    // GL, so a change here needs one there.
    float x, y;
    std::uint8_t r, g, b, a;
    float u, v;
};

// Turns pixels with y down into clip space with y up: in an 800x600 frame (0, 0) becomes (-1, 1),
// (400, 300) becomes (0, 0) and (800, 600) becomes (1, -1).
const char* const kVertexShader = R"(
attribute vec2 aPosition;
attribute vec4 aColor;
attribute vec2 aUv;
uniform vec2 uFrame;
varying vec4 vColor;
varying vec2 vUv;
void main() {
    vColor = aColor;
    vUv = aUv;
    gl_Position = vec4(aPosition.x / uFrame.x * 2.0 - 1.0, 1.0 - aPosition.y / uFrame.y * 2.0, 0.0, 1.0);
}
)";

// The vertex colour multiplies the texel, so a white texture gives the plain vertex colour and a
// lower vertex alpha fades a picture.
const char* const kFragmentShader = R"(
precision mediump float;
uniform sampler2D uTexture;
varying vec4 vColor;
varying vec2 vUv;
void main() {
    gl_FragColor = texture2D(uTexture, vUv) * vColor;
}
)";

// Index lists are 16-bit in ES 2: a batch holds at most this many vertices.
constexpr std::size_t kMaxBatchVertices = 65535;

// Owns one GL texture name and deletes it with the object, so the last reference must go while the
// context is current.
class GlesTexture : public Texture {
public:
    GlesTexture(GLuint id, int w, int h) : id_(id) {
        width = w;
        height = h;
    }
    ~GlesTexture() override { glDeleteTextures(1, &id_); }
    GLuint id() const { return id_; }

private:
    GLuint id_;
};

// Returns 0 with the compiler's log in `error` on failure, leaving no shader behind; otherwise the
// caller deletes the shader.
GLuint compile(GLenum kind, const char* source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// A frame's triangles wait in one vertex and one index list, a run of indices per
// texture, and go to the context in one upload each when the frame ends (or a list
// is full): a WebGL call costs far more than the copy it saves.
struct GlesDrawing::State {
    struct Run {
        GLuint texture;
        std::size_t first, count;  // in indices
    };
    GLuint program = 0;
    GLint frameUniform = -1;
    GLint maxTextureSize = 0;
    GLuint vertexBuffer = 0, indexBuffer = 0;
    GLuint white = 0;  // 1x1 white texture for untextured triangles
    std::vector<GpuVertex> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<Run> runs;
    GLuint boundTexture = 0;
    int width = 0, height = 0;
    int viewportWidth = 0, viewportHeight = 0;
    float frameUniformWidth = 0, frameUniformHeight = 0;
    // The buffers' sizes in bytes: they grow, and each frame's data goes into them in
    // place (no new storage each frame).
    std::size_t vertexBytes = 0, indexBytes = 0;
};

namespace {

// Puts `bytes` at the start of the bound buffer `target`, whose storage is `capacity`
// bytes, growing it (to twice what is asked, so growing stays rare) when it is short.
void upload(GLenum target, const void* data, std::size_t bytes, std::size_t& capacity) {
    if (bytes > capacity) {
        capacity = std::max<std::size_t>(2 * bytes, 16 * 1024);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace

GlesDrawing::GlesDrawing() : s_(std::make_unique<State>()) {}

GlesDrawing::~GlesDrawing() {
    if (s_->program) glDeleteProgram(s_->program);
    if (s_->vertexBuffer) glDeleteBuffers(1, &s_->vertexBuffer);
    if (s_->indexBuffer) glDeleteBuffers(1, &s_->indexBuffer);
    if (s_->white) glDeleteTextures(1, &s_->white);
}

bool GlesDrawing::start(std::string& error) {
    State& s = *s_;
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (!vs) return false;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    s.program = glCreateProgram();
    glAttachShader(s.program, vs);
    glAttachShader(s.program, fs);
    glBindAttribLocation(s.program, 0, "aPosition");
    glBindAttribLocation(s.program, 1, "aColor");
    glBindAttribLocation(s.program, 2, "aUv");
    glLinkProgram(s.program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(s.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetProgramInfoLog(s.program, sizeof log, nullptr, log);
        error = std::string("shader program: ") + log;
        return false;
    }
    glUseProgram(s.program);
    s.frameUniform = glGetUniformLocation(s.program, "uFrame");
    glUniform1i(glGetUniformLocation(s.program, "uTexture"), 0);

    glGenBuffers(1, &s.vertexBuffer);
    glGenBuffers(1, &s.indexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indexBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // The buffers stay bound, so the layout is set once.
    const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, bufferOffset(offsetof(GpuVertex, x)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, bufferOffset(offsetof(GpuVertex, r)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, bufferOffset(offsetof(GpuVertex, u)));
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &s.maxTextureSize);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &s.white);
    glBindTexture(GL_TEXTURE_2D, s.white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Straight alpha as the pictures have it; the frame's own alpha stays opaque, so
    // nothing of the page shows through the canvas.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glClearColor(0, 0, 0, 1);
    if (glGetError() != GL_NO_ERROR) {
        error = "the context reported an error at start";
        return false;
    }
    return true;
}

std::shared_ptr<Texture> GlesDrawing::makeTexture(const std::uint8_t* rgba, int width, int height, std::string& error) {
    // The upload runs before this returns and GL copies the pixels, so the caller may free `rgba`
    // afterwards.
    return makeTexture(
        width, height,
        [&](unsigned) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            return true;
        },
        error);
}

std::shared_ptr<Texture> GlesDrawing::makeTexture(int width, int height, const std::function<bool(unsigned)>& upload,
                                                  std::string& error) {
    State& s = *s_;
    // The limit is 0 until start() has read it, so before that every size is refused.
    if (width <= 0 || height <= 0 || width > s.maxTextureSize || height > s.maxTextureSize) {
        error = "a " + std::to_string(width) + "x" + std::to_string(height) + " texture is beyond this device's " +
                std::to_string(s.maxTextureSize);
        return nullptr;
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    s.boundTexture = id;
    // No glGetError after the upload: in a browser it waits for the GPU to finish every
    // command sent so far (tens of milliseconds on a phone). A context short of memory
    // is lost, and the page says so.
    if (!upload(id)) {
        glDeleteTextures(1, &id);
        // Deleting the bound texture makes GL bind 0, and the record follows.
        s.boundTexture = 0;
        error = "the picture can't be uploaded";
        return nullptr;
    }
    // Pictures of any size: no mipmaps and clamped edges (what ES 2 allows for them).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return std::make_shared<GlesTexture>(id, width, height);
}

void GlesDrawing::beginFrame(int width, int height) {
    State& s = *s_;
    s.width = width;
    s.height = height;
    s.vertices.clear();
    s.indices.clear();
    s.runs.clear();
    s.boundTexture = 0;  // the page may have bound another between frames (pictures.js)
    if (width != s.viewportWidth || height != s.viewportHeight) {
        glViewport(0, 0, width, height);
        s.viewportWidth = width;
        s.viewportHeight = height;
    }
    const float w = static_cast<float>(std::max(width, 1)), h = static_cast<float>(std::max(height, 1));
    if (w != s.frameUniformWidth || h != s.frameUniformHeight) {
        glUniform2f(s.frameUniform, w, h);
        s.frameUniformWidth = w;
        s.frameUniformHeight = h;
    }
    glClear(GL_COLOR_BUFFER_BIT);
}

void GlesDrawing::drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                                int indexCount) {
    State& s = *s_;
    if (vertexCount <= 0 || indexCount <= 0 || !s.program) return;
    if (static_cast<std::size_t>(vertexCount) > kMaxBatchVertices) return;  // more than one batch can hold
    // Flushing comes before the run is chosen, because it empties the run list. With 65000
    // vertices waiting, 600 more would make 65600, so the 65000 are drawn first.
    if (s.vertices.size() + static_cast<std::size_t>(vertexCount) > kMaxBatchVertices) flush();
    const GLuint id = texture ? static_cast<const GlesTexture*>(texture)->id() : s.white;
    // Only neighbours are merged: textures A, A, B, A make three runs. Joining the last A to the
    // first would change the drawing order, which blending depends on.
    if (s.runs.empty() || s.runs.back().texture != id) s.runs.push_back({id, s.indices.size(), 0});
    // Fits 16 bits: at least one vertex follows and the total is at most 65535, so no index passes
    // 65534.
    const auto base = static_cast<std::uint16_t>(s.vertices.size());
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        s.vertices.push_back({v.x, v.y, v.r, v.g, v.b, v.a, v.u, v.v});
    }
    const std::size_t before = s.indices.size();
    // Indices that don't complete a triangle are dropped: 7 indices give two triangles.
    for (int i = 0; i + 2 < indexCount; i += 3) {
        const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // The caller's indices count from its own first vertex; a triangle pointing outside its
        // vertices is skipped and the rest still drawn.
        if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        s.indices.insert(s.indices.end(), {static_cast<std::uint16_t>(base + a), static_cast<std::uint16_t>(base + b),
                                           static_cast<std::uint16_t>(base + c)});
    }
    s.runs.back().count += s.indices.size() - before;
}

void GlesDrawing::flush() {
    State& s = *s_;
    if (!s.indices.empty()) {
        upload(GL_ARRAY_BUFFER, s.vertices.data(), s.vertices.size() * sizeof(GpuVertex), s.vertexBytes);
        upload(GL_ELEMENT_ARRAY_BUFFER, s.indices.data(), s.indices.size() * sizeof(std::uint16_t), s.indexBytes);
        for (const State::Run& run : s.runs) {
            if (run.count == 0) continue;
            if (run.texture != s.boundTexture) {
                glBindTexture(GL_TEXTURE_2D, run.texture);
                s.boundTexture = run.texture;
            }
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count), GL_UNSIGNED_SHORT,
                           bufferOffset(run.first * sizeof(std::uint16_t)));
        }
    }
    s.vertices.clear();
    s.indices.clear();
    s.runs.clear();
}

void GlesDrawing::endFrame() { flush(); }

// Uses the size given to beginFrame, so it returns false before the first frame or for an empty
// one.
bool GlesDrawing::readFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    const State& s = *s_;
    width = s.width;
    height = s.height;
    if (width <= 0 || height <= 0) return false;
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    rgba.assign(rowBytes * static_cast<std::size_t>(height), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL's rows go bottom up.
    std::vector<std::uint8_t> row(rowBytes);
    // Swaps rows from the outside in; with 5 rows, 0 and 4 then 1 and 3 change places and row 2
    // stays.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* b = rgba.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        std::copy(a, a + rowBytes, row.data());
        std::copy(b, b + rowBytes, a);
        std::copy(row.data(), row.data() + rowBytes, b);
    }
    return true;
}

}  // namespace engine
