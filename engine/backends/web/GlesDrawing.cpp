#include "GlesDrawing.h"

#include "AtlasCells.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <functional>

namespace engine {

namespace {

// A buffer offset where GL's API takes it, in a pointer argument.
const void* bufferOffset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr): GL's own convention
}

// One vertex as the shader takes it: window pixels, colour, texture coordinates, and
// the texture coordinates' bounds (a cell's outer texel centres).
struct GpuVertex {
    float x, y;
    std::uint8_t r, g, b, a;
    float u, v;
    float u0, v0, u1, v1;
};

// Two programs: one for textures of their own (most of the frame's pixels: the
// backdrop), and one for atlas cells, which clamps the coordinates to the cell's outer
// texel centres, so a cell is sampled as clamped edges sample a texture of its own
// (linear filtering reads no neighbour); that needs high precision to address the
// texels of an atlas page, and costs the pixels it draws a little more.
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

const char* const kFragmentShader = R"(
precision mediump float;
uniform sampler2D uTexture;
varying vec4 vColor;
varying vec2 vUv;
void main() {
    gl_FragColor = texture2D(uTexture, vUv) * vColor;
}
)";

const char* const kCellVertexShader = R"(
attribute vec2 aPosition;
attribute vec4 aColor;
attribute vec2 aUv;
attribute vec4 aBounds;
uniform vec2 uFrame;
varying vec4 vColor;
varying vec2 vUv;
varying vec4 vBounds;
void main() {
    vColor = aColor;
    vUv = aUv;
    vBounds = aBounds;
    gl_Position = vec4(aPosition.x / uFrame.x * 2.0 - 1.0, 1.0 - aPosition.y / uFrame.y * 2.0, 0.0, 1.0);
}
)";

const char* const kCellFragmentShader = R"(
precision mediump float;
uniform sampler2D uTexture;
varying vec4 vColor;
varying highp vec2 vUv;
varying highp vec4 vBounds;
void main() {
    gl_FragColor = texture2D(uTexture, clamp(vUv, vBounds.xy, vBounds.zw)) * vColor;
}
)";

// A texture of its own has no bounds (its program reads none).
constexpr float kNoBounds[4] = {0, 0, 1, 1};

// Atlas pages are this many texels a side, or the device's largest texture if smaller.
constexpr int kPageSide = 1024;

// Index lists are 16-bit in ES 2: a batch holds at most this many vertices.
constexpr std::size_t kMaxBatchVertices = 65535;

// The atlas pages: a texture each, as AtlasCells hands out their cells.
class Atlas {
public:
    explicit Atlas(int side) : cells_(side) {}
    ~Atlas() {
        for (GLuint id : pages_) glDeleteTextures(1, &id);
    }
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    std::function<void(const GlesDrawing::Region&)> released;

    int side() const { return cells_.side(); }
    bool admits(int w, int h) const { return cells_.admits(w, h); }
    GLuint texture(std::size_t page) const { return pages_[page]; }

    AtlasCells::Cell take(int w, int h, bool& fresh) {
        const AtlasCells::Cell cell = cells_.take(w, h, fresh);
        while (pages_.size() < cells_.pages()) {
            // a new page's texels are transparent black (WebGL clears new storage)
            GLuint id = 0;
            glGenTextures(1, &id);
            glBindTexture(GL_TEXTURE_2D, id);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side(), side(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            pages_.push_back(id);
        }
        return cell;
    }
    void give(const AtlasCells::Cell& cell) {
        if (released) released({pages_[cell.page], cell.x, cell.y, true});
        cells_.give(cell);
    }

private:
    AtlasCells cells_;
    std::vector<GLuint> pages_;
};

// A picture's texture: a GL texture of its own, or a cell of an atlas page. Its
// coordinates go to the page's as offset + coordinate * scale.
class GlesTexture : public Texture {
public:
    GlesTexture(GLuint id, int w, int h) : id_(id) {
        width = w;
        height = h;
        std::copy(std::begin(kNoBounds), std::end(kNoBounds), bounds);
    }
    GlesTexture(std::shared_ptr<Atlas> atlas, const AtlasCells::Cell& cell, int w, int h)
        : id_(atlas->texture(cell.page)), atlas_(std::move(atlas)), cell_(cell) {
        width = w;
        height = h;
        const auto side = static_cast<float>(atlas_->side());
        offset[0] = static_cast<float>(cell.x) / side;
        offset[1] = static_cast<float>(cell.y) / side;
        scale[0] = static_cast<float>(w) / side;
        scale[1] = static_cast<float>(h) / side;
        bounds[0] = (static_cast<float>(cell.x) + 0.5f) / side;
        bounds[1] = (static_cast<float>(cell.y) + 0.5f) / side;
        bounds[2] = (static_cast<float>(cell.x + w) - 0.5f) / side;
        bounds[3] = (static_cast<float>(cell.y + h) - 0.5f) / side;
    }
    ~GlesTexture() override {
        if (atlas_) atlas_->give(cell_);
        else glDeleteTextures(1, &id_);
    }
    GlesTexture(const GlesTexture&) = delete;
    GlesTexture& operator=(const GlesTexture&) = delete;
    GLuint id() const { return id_; }
    bool inAtlas() const { return atlas_ != nullptr; }

    float offset[2] = {0, 0}, scale[2] = {1, 1};
    float bounds[4];

private:
    GLuint id_;
    std::shared_ptr<Atlas> atlas_;
    AtlasCells::Cell cell_{};
};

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

// The program of these two shaders with the vertex attributes at 0, 1, 2 (and 3), its
// texture unit 0; 0 with `error` set when the context refuses.
GLuint link(const char* vertexSource, const char* fragmentSource, std::string& error) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return 0;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "aPosition");
    glBindAttribLocation(program, 1, "aColor");
    glBindAttribLocation(program, 2, "aUv");
    glBindAttribLocation(program, 3, "aBounds");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("shader program: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
    return program;
}

}  // namespace

// A frame's triangles wait in one vertex and one index list, a run of indices per
// texture, and go to the context in one upload each when the frame ends (or a list
// is full): a WebGL call costs far more than the copy it saves.
struct GlesDrawing::State {
    struct Run {
        GLuint texture;
        bool cell;
        std::size_t first, count;  // in indices
    };
    struct Program {
        GLuint id = 0;
        GLint frameUniform = -1;
        float frameWidth = 0, frameHeight = 0;  // what uFrame holds
    };
    Program own, cells;  // for textures of their own, for atlas cells
    const Program* used = nullptr;
    GLint maxTextureSize = 0;
    GLuint vertexBuffer = 0, indexBuffer = 0;
    std::shared_ptr<Atlas> atlas;  // none where the fragment shader can't address its texels
    std::function<void(const Region&)> released;
    std::shared_ptr<Texture> white;  // one white texel for untextured triangles
    std::vector<GpuVertex> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<Run> runs;
    GLuint boundTexture = 0;
    int width = 0, height = 0;
    int viewportWidth = 0, viewportHeight = 0;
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
    if (s_->own.id) glDeleteProgram(s_->own.id);
    if (s_->cells.id) glDeleteProgram(s_->cells.id);
    if (s_->vertexBuffer) glDeleteBuffers(1, &s_->vertexBuffer);
    if (s_->indexBuffer) glDeleteBuffers(1, &s_->indexBuffer);
    s_->white.reset();
}

bool GlesDrawing::start(std::string& error) {
    State& s = *s_;
    s.own.id = link(kVertexShader, kFragmentShader, error);
    if (!s.own.id) return false;
    s.own.frameUniform = glGetUniformLocation(s.own.id, "uFrame");
    // Atlas pages only where the fragment shader has full float precision; elsewhere
    // every picture has its own texture.
    GLint range[2] = {}, precision = 0;
    glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
    if (precision >= 23) {
        s.cells.id = link(kCellVertexShader, kCellFragmentShader, error);
        if (!s.cells.id) return false;
        s.cells.frameUniform = glGetUniformLocation(s.cells.id, "uFrame");
    }
    glUseProgram(s.own.id);
    s.used = &s.own;

    glGenBuffers(1, &s.vertexBuffer);
    glGenBuffers(1, &s.indexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indexBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glEnableVertexAttribArray(3);
    // The buffers stay bound, so the layout is set once.
    const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, bufferOffset(offsetof(GpuVertex, x)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, bufferOffset(offsetof(GpuVertex, r)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, bufferOffset(offsetof(GpuVertex, u)));
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, bufferOffset(offsetof(GpuVertex, u0)));
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &s.maxTextureSize);

    if (s.cells.id) {
        s.atlas = std::make_shared<Atlas>(std::min(kPageSide, s.maxTextureSize));
        s.atlas->released = s.released;
    }
    const std::uint8_t white[4] = {255, 255, 255, 255};
    s.white = makeTexture(white, 1, 1, error);
    if (!s.white) return false;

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

void GlesDrawing::onCellReleased(std::function<void(const Region&)> released) {
    s_->released = std::move(released);
    if (s_->atlas) s_->atlas->released = s_->released;
}

std::shared_ptr<Texture> GlesDrawing::place(int width, int height, bool clearCell, Region& region, std::string& error) {
    State& s = *s_;
    if (width <= 0 || height <= 0 || width > s.maxTextureSize || height > s.maxTextureSize) {
        error = "a " + std::to_string(width) + "x" + std::to_string(height) + " texture is beyond this device's " +
                std::to_string(s.maxTextureSize);
        return nullptr;
    }
    if (s.atlas && s.atlas->admits(width, height)) {
        bool fresh = false;
        const AtlasCells::Cell cell = s.atlas->take(width, height, fresh);
        region = {s.atlas->texture(cell.page), cell.x, cell.y, true};
        glBindTexture(GL_TEXTURE_2D, region.texture);
        s.boundTexture = region.texture;
        if (clearCell && !fresh) {
            const std::vector<std::uint8_t> clear(static_cast<std::size_t>(width) * height * 4, 0);
            glTexSubImage2D(GL_TEXTURE_2D, 0, cell.x, cell.y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, clear.data());
        }
        return std::make_shared<GlesTexture>(s.atlas, cell, width, height);
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    s.boundTexture = id;
    // Pictures of any size: no mipmaps and clamped edges (what ES 2 allows for them).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    region = {id, 0, 0, false};
    return std::make_shared<GlesTexture>(id, width, height);
}

std::shared_ptr<Texture> GlesDrawing::makeTexture(const std::uint8_t* rgba, int width, int height, std::string& error) {
    Region region{};
    std::shared_ptr<Texture> texture = place(width, height, false, region, error);
    if (!texture) return nullptr;
    if (region.cell)
        glTexSubImage2D(GL_TEXTURE_2D, 0, region.x, region.y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return texture;
}

std::shared_ptr<Texture> GlesDrawing::makeTexture(int width, int height,
                                                  const std::function<bool(const Region&)>& upload,
                                                  std::string& error) {
    Region region{};
    std::shared_ptr<Texture> texture = place(width, height, true, region, error);
    // No glGetError after the upload: in a browser it waits for the GPU to finish every
    // command sent so far (tens of milliseconds on a phone). A context short of memory
    // is lost, and the page says so.
    if (texture && !upload(region)) {
        error = "the picture can't be uploaded";
        return nullptr;
    }
    return texture;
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
    glClear(GL_COLOR_BUFFER_BIT);
}

void GlesDrawing::drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                                int indexCount) {
    State& s = *s_;
    if (vertexCount <= 0 || indexCount <= 0 || !s.own.id) return;
    if (static_cast<std::size_t>(vertexCount) > kMaxBatchVertices) return;  // more than one batch can hold
    if (s.vertices.size() + static_cast<std::size_t>(vertexCount) > kMaxBatchVertices) flush();
    const auto& t = static_cast<const GlesTexture&>(texture ? *texture : *s.white);
    if (s.runs.empty() || s.runs.back().texture != t.id()) s.runs.push_back({t.id(), t.inAtlas(), s.indices.size(), 0});
    const auto base = static_cast<std::uint16_t>(s.vertices.size());
    const float* b = t.bounds;
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        s.vertices.push_back({v.x, v.y, v.r, v.g, v.b, v.a, t.offset[0] + v.u * t.scale[0],
                              t.offset[1] + v.v * t.scale[1], b[0], b[1], b[2], b[3]});
    }
    const std::size_t before = s.indices.size();
    for (int i = 0; i + 2 < indexCount; i += 3) {
        const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        s.indices.insert(s.indices.end(), {static_cast<std::uint16_t>(base + a), static_cast<std::uint16_t>(base + b),
                                           static_cast<std::uint16_t>(base + c)});
    }
    s.runs.back().count += s.indices.size() - before;
}

void GlesDrawing::flush() {
    State& s = *s_;
    // The run's program, its uFrame the frame's size.
    const auto use = [&s](State::Program& program) {
        if (s.used != &program) {
            glUseProgram(program.id);
            s.used = &program;
        }
        const float w = static_cast<float>(std::max(s.width, 1)), h = static_cast<float>(std::max(s.height, 1));
        if (w != program.frameWidth || h != program.frameHeight) {
            glUniform2f(program.frameUniform, w, h);
            program.frameWidth = w;
            program.frameHeight = h;
        }
    };
    if (!s.indices.empty()) {
        upload(GL_ARRAY_BUFFER, s.vertices.data(), s.vertices.size() * sizeof(GpuVertex), s.vertexBytes);
        upload(GL_ELEMENT_ARRAY_BUFFER, s.indices.data(), s.indices.size() * sizeof(std::uint16_t), s.indexBytes);
        for (const State::Run& run : s.runs) {
            if (run.count == 0) continue;
            use(run.cell ? s.cells : s.own);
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
