#include "engine/WebBackend.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GlesDrawing.h"
#include "PngHeader.h"
#include "StbImage.h"
#include "engine/FileWriter.h"
#include "engine/Listeners.h"
#include "engine/Log.h"
#include "engine/View.h"

// Web Audio, in WebAudio.js: sounds by path, decoded once and kept.
extern "C" {
void web_audio_load(const char* path, const void* bytes, int length);
int web_audio_load_file(const char* path);
void web_audio_play_music(const char* path, int loop);
void web_audio_stop_music();
void web_audio_pause_music();
void web_audio_resume_music();
void web_audio_play_effect(const char* path, float pitch, float pan, float gain);
void web_audio_stop_all_effects();
void web_audio_pause_all_effects();
void web_audio_resume_all_effects();
}

namespace engine {

namespace {

// The page position of the canvas's top-left corner, in CSS pixels.
// clang-format off
EM_JS(void, canvasOrigin, (const char* selector, double* left, double* top), {
    const canvas = document.querySelector(UTF8ToString(selector));
    const r = canvas ? canvas.getBoundingClientRect() : { left: 0, top: 0 };
    HEAPF64[left >> 3] = r.left;
    HEAPF64[top >> 3] = r.top;
});
// clang-format on

// The file system's node of the file at `path`, or null: one path lookup, where
// FS.analyzePath makes three (a level's pictures cost a tap some 50 of them).
// clang-format off
EM_JS(void, defineFileNode, (), {
    globalThis.hiddenTenFileNode = (path) => {
        try {
            const node = FS.lookupPath(path, { follow: true }).node;
            return node && node.contents instanceof Uint8Array ? node : null;
        } catch (e) {
            return null;
        }
    };
});

// The first `count` bytes of the file at `path` in the page's file system, copied to
// `head`: how many there were, or -1 for no such file. One call, where reading through
// the file system's calls costs several.
EM_JS(int, fileHead, (const char* path, unsigned char* head, int count), {
    const node = globalThis.hiddenTenFileNode(UTF8ToString(path));
    if (!node) return -1;
    const n = Math.min(count, node.usedBytes);
    HEAPU8.set(node.contents.subarray(0, n), head);
    return n;
});

// Fills GL texture `id` (bound) with the picture file at `path`, width x height, as
// the page's worker decodes it (pictures.js, which hands it to the worker a frame or
// more later): transparent until then. A texture
// deleted meanwhile is no longer in emscripten's table under its name. 0 when the page
// can't.
EM_JS(int, fillFromBrowserDecoder, (const char* path, unsigned id, int width, int height), {
    const pictures = globalThis.hiddenTenPictures;
    const node = globalThis.hiddenTenFileNode(UTF8ToString(path));
    if (!pictures || !node) return 0;
    GLctx.texImage2D(GLctx.TEXTURE_2D, 0, GLctx.RGBA, 1, 1, 0, GLctx.RGBA, GLctx.UNSIGNED_BYTE, new Uint8Array(4));
    const texture = GL.textures[id];
    const alive = () => GL.textures[id] === texture;
    // the file's bytes copied when the picture goes to a worker, not in this frame
    const length = node.usedBytes;
    const readBytes = () => node.contents.slice(0, length);
    pictures.fill(GLctx, texture, alive, width, height, UTF8ToString(path), length, readBytes);
    return 1;
});
// clang-format on

WebBackend& self(void* userData) { return *static_cast<WebBackend*>(userData); }

// Canvas pixels of a point in CSS pixels relative to the canvas.
Vec2 toPixels(const WebBackend& backend, long x, long y) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(backend.options().canvas.c_str(), &cssW, &cssH);
    const Size frame = backend.frameSize();
    if (cssW <= 0 || cssH <= 0) return {static_cast<float>(x), static_cast<float>(y)};
    return {static_cast<float>(static_cast<double>(x) * frame.width / cssW),
            static_cast<float>(static_cast<double>(y) * frame.height / cssH)};
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* userData) {
    WebBackend& b = self(userData);
    using T = InputEvent::Type;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& p = e->touches[i];
        if (!p.isChanged) continue;
        const bool down = type == EMSCRIPTEN_EVENT_TOUCHSTART;
        const int id = b.touchIdOf(p.identifier, down);
        if (id < 0) continue;
        InputEvent out;
        out.type = down                                 ? T::TouchDown
                   : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? T::TouchMove
                   : type == EMSCRIPTEN_EVENT_TOUCHEND  ? T::TouchUp
                                                        : T::TouchCancel;
        if (out.type == T::TouchUp || out.type == T::TouchCancel) b.releaseTouch(p.identifier);
        const Vec2 at = toPixels(b, p.targetX, p.targetY);
        out.x = at.x;
        out.y = at.y;
        out.touchId = id;
        b.deliver(out);
    }
    // Handled: no scrolling, zooming or mouse events made up from the touch.
    return EM_TRUE;
}

// The left button is touch 0; moves count only while it is down. Up and move are
// watched on the whole window, so a release outside the canvas still ends the touch.
EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* userData) {
    WebBackend& b = self(userData);
    using T = InputEvent::Type;
    InputEvent out;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        if (e->button != 0 || b.mouseDown) return EM_FALSE;
        b.mouseDown = true;
        out.type = T::TouchDown;
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
        if (e->button != 0 || !b.mouseDown) return EM_FALSE;
        b.mouseDown = false;
        out.type = T::TouchUp;
    } else {
        if (!b.mouseDown) return EM_FALSE;
        out.type = T::TouchMove;
    }
    // The window's listeners see page coordinates: make them the canvas's.
    double left = 0, top = 0;
    canvasOrigin(b.options().canvas.c_str(), &left, &top);
    const Vec2 at = toPixels(b, e->clientX - static_cast<long>(left), e->clientY - static_cast<long>(top));
    out.x = at.x;
    out.y = at.y;
    out.touchId = 0;
    b.deliver(out);
    return EM_TRUE;
}

EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* e, void* userData) {
    InputEvent out;
    out.type = InputEvent::Type::KeyUp;
    out.key = std::strcmp(e->key, "Escape") == 0 || std::strcmp(e->key, "GoBack") == 0 ||
                      std::strcmp(e->key, "BrowserBack") == 0
                  ? kKeyBack
                  : static_cast<int>(e->keyCode);
    self(userData).deliver(out);
    return out.key == kKeyBack ? EM_TRUE : EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* userData) {
    InputEvent out;
    out.type = e->hidden ? InputEvent::Type::Background : InputEvent::Type::Foreground;
    self(userData).deliver(out);
    return EM_FALSE;
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void* userData) {
    self(userData).refit();
    return EM_FALSE;
}

}  // namespace

WebBackend::WebBackend(Options options)
    : options_(std::move(options)), drawing_(std::make_unique<GlesDrawing>()), text_(diskFiles()) {
    defineFileNode();
}

WebBackend::~WebBackend() = default;

bool WebBackend::start(const SurfaceAttributes&, std::string& error) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 1;
    attrs.minorVersion = 0;
    // Whatever the game asks for: the drawing uses no depth or stencil test and keeps
    // the frame opaque, and a canvas without alpha, depth and stencil costs the browser
    // less each frame (no depth and stencil planes to clear, nothing to blend with the page).
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_FALSE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_FALSE;
    attrs.premultipliedAlpha = EM_FALSE;
    attrs.preserveDrawingBuffer = EM_FALSE;
    const char* canvas = options_.canvas.c_str();
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvas, &attrs);
    if (context <= 0) {
        error = "this browser can't make a WebGL context on " + options_.canvas;
        return false;
    }
    emscripten_webgl_make_context_current(context);
    if (!drawing_->start(error)) return false;

    emscripten_set_touchstart_callback(canvas, this, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(canvas, this, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(canvas, this, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(canvas, this, EM_FALSE, onTouch);
    emscripten_set_mousedown_callback(canvas, this, EM_FALSE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onMouse);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onKeyUp);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, onVisibility);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onResize);
    refit();
    return true;
}

bool WebBackend::requestFrameSize(Size size) {
    if (size.width < 1 || size.height < 1) return false;
    fixedFrame_ = true;
    if (size == frame_) return true;
    emscripten_set_canvas_element_size(options_.canvas.c_str(), static_cast<int>(size.width),
                                       static_cast<int>(size.height));
    frame_ = size;
    InputEvent out;
    out.type = InputEvent::Type::Resize;
    out.x = size.width;
    out.y = size.height;
    deliver(out);
    return true;
}

void WebBackend::refit() {
    if (fixedFrame_) return;
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(options_.canvas.c_str(), &cssW, &cssH);
    const double ratio = emscripten_get_device_pixel_ratio();
    const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
    const Size size{static_cast<float>(w), static_cast<float>(h)};
    if (size == frame_) return;
    emscripten_set_canvas_element_size(options_.canvas.c_str(), w, h);
    const bool first = frame_.width == 0;
    frame_ = size;
    if (first) return;
    InputEvent out;
    out.type = InputEvent::Type::Resize;
    out.x = size.width;
    out.y = size.height;
    deliver(out);
}

void WebBackend::deliver(const InputEvent& event) {
    if (handler_) handler_(event);
    else events_.push_back(event);
}

int WebBackend::touchIdOf(long identifier, bool add) {
    auto it = touches_.find(identifier);
    if (it != touches_.end()) return it->second;
    if (!add) return -1;
    // The smallest id no finger holds now, as on the desktop.
    int id = 1;
    for (bool used = true; used; ++id) {
        used = false;
        for (const auto& [finger, held] : touches_)
            if (held == id) used = true;
        if (!used) break;
    }
    touches_[identifier] = id;
    return id;
}

void WebBackend::setTitle(const std::string& title) {
    // clang-format off
    EM_ASM({ document.title = UTF8ToString($0); }, title.c_str());
    // clang-format on
}

std::shared_ptr<Texture> WebBackend::loadPicture(const std::string& path, std::string& error) {
    // The size from the file's header (PNG, or the page's WebP copy), refused as on the
    // desktop; the pixels come from the browser's decoder off the main thread, into the
    // texture a frame or two later.
    if (options_.browserDecodes) {
        unsigned char head[kPictureHeadBytes];
        const int count = fileHead(path.c_str(), head, sizeof head);
        PngSize size;
        if (count < 0 ? !readPictureFileSize(files(), path, size, error)
                      : !readPictureSize(head, static_cast<std::size_t>(count), size, error))
            return nullptr;
        return drawing_->makeTexture(
            size.width, size.height,
            [&](unsigned id) { return fillFromBrowserDecoder(path.c_str(), id, size.width, size.height) != 0; }, error);
    }
    std::string bytes;
    if (files().read(path, bytes, error, Files::kWhole) != Files::Status::Ok) return nullptr;
    StbPicture picture;
    if (!decodePng(bytes, picture, error)) return nullptr;
    return drawing_->makeTexture(picture.rgba.data(), picture.width, picture.height, error);
}

bool WebBackend::prepareText(const std::string& fontPath, int size, const std::string& text, float scale) {
    return text_.prepare(fontPath, size, text, scale);
}

std::shared_ptr<Texture> WebBackend::renderText(const std::string& fontPath, int size, const std::string& text,
                                                std::string& error, float scale) {
    FreeTypeText::Line line;
    if (!text_.render(fontPath, size, text, line, error, scale)) return nullptr;
    // White glyphs whose alpha is their coverage, as SDL_ttf's blended text.
    std::vector<std::uint8_t> rgba(line.coverage.size() * 4, 255);
    for (std::size_t i = 0; i < line.coverage.size(); ++i) rgba[i * 4 + 3] = line.coverage[i];
    if (line.width <= 0) {
        auto empty = std::make_shared<Texture>();
        empty->height = line.height;
        return empty;
    }
    std::shared_ptr<Texture> texture = drawing_->makeTexture(rgba.data(), line.columns, line.rows, error);
    // Drawn at the line's size; its pixels are the finer ones.
    if (texture) {
        texture->width = line.width;
        texture->height = line.height;
    }
    return texture;
}

void WebBackend::beginFrame() { drawing_->beginFrame(static_cast<int>(frame_.width), static_cast<int>(frame_.height)); }

void WebBackend::drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                               int indexCount) {
    // A texture of this backend, or an empty line of text (no pixels at all).
    if (texture && texture->width == 0) return;
    drawing_->drawTriangles(texture, vertices, vertexCount, indices, indexCount);
}

void WebBackend::endFrame() { drawing_->endFrame(); }

bool WebBackend::framePng(std::string& png, std::string& error) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!drawing_->readFrame(rgba, w, h)) {
        error = "the frame can't be read back";
        return false;
    }
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return encodePng(rgba, w, h, png, error);
}

bool WebBackend::saveScreenshot(const std::string& pngPath, std::string& error) {
    std::string png;
    if (!framePng(png, error)) return false;
    return writeFile(pngPath, png, error);
}

// A sound whose file is not in yet (the page is still loading) is pending: the music
// waits for it, an effect is skipped.
WebBackend::Sound WebBackend::loadSound(const std::string& path) {
    if (sounds_.count(path)) return Sound::Loaded;
    if (badSounds_.count(path)) return Sound::Bad;
    // Handed to Web Audio from the page's file system, which costs a tap nothing.
    if (web_audio_load_file(path.c_str())) {
        pendingSounds_.erase(path);
        sounds_.insert(path);
        return Sound::Loaded;
    }
    std::string bytes, error;
    const Files::Status status = files().read(path, bytes, error, Files::kWhole);
    if (status == Files::Status::Missing && !filesComplete_) {
        pendingSounds_.insert(path);
        return Sound::Pending;
    }
    pendingSounds_.erase(path);
    if (status != Files::Status::Ok) {
        badSounds_.insert(path);
        logDebug("audio", "sound %s: %s", path.c_str(), error.c_str());
        return Sound::Bad;
    }
    web_audio_load(path.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    sounds_.insert(path);
    return Sound::Loaded;
}

void WebBackend::filesArrived(bool complete) {
    filesComplete_ = complete;
    const std::set<std::string> pending = pendingSounds_;
    for (const std::string& path : pending) loadSound(path);
}

void WebBackend::playMusic(const std::string& path, bool loop) {
    if (loadSound(path) != Sound::Bad) web_audio_play_music(path.c_str(), loop ? 1 : 0);
}
void WebBackend::stopMusic() { web_audio_stop_music(); }
void WebBackend::pauseMusic() { web_audio_pause_music(); }
void WebBackend::resumeMusic() { web_audio_resume_music(); }
void WebBackend::playEffect(const std::string& path, float pitch, float pan, float gain) {
    if (loadSound(path) == Sound::Loaded) web_audio_play_effect(path.c_str(), pitch, pan, gain);
}
void WebBackend::stopAllEffects() { web_audio_stop_all_effects(); }
void WebBackend::pauseAllEffects() { web_audio_pause_all_effects(); }
void WebBackend::resumeAllEffects() { web_audio_resume_all_effects(); }

bool WebBackend::pollEvent(InputEvent& event) {
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    return true;
}

Micros WebBackend::now() { return static_cast<Micros>(emscripten_get_now() * 1000.0); }

}  // namespace engine
