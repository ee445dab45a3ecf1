#include "engine/SdlBackend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "PictureDecoder.h"
#include "PngHeader.h"
#include "SdlAudio.h"
#include "engine/FileWriter.h"
#include "engine/Files.h"
#include "engine/FrameSize.h"
#include "engine/FreeTypeText.h"
#include "engine/Listeners.h"
#include "engine/Log.h"
#include "engine/View.h"

namespace engine {

namespace {

// A texture of this backend. It holds a weak reference to the renderer's lifetime
// token, so a texture released after the renderer (which frees its textures itself)
// does not touch it. A picture's pixels may still be decoding: until then it holds
// the decoder's job, and the backend makes the SDL texture once they are in (at the
// latest when it is first drawn).
class SdlTexture : public Texture {
public:
    SdlTexture(SDL_Texture* texture, int w, int h, std::weak_ptr<void> alive, bool opaque = false)
        : texture_(texture), alive_(std::move(alive)), opaque_(opaque) {
        width = w;
        height = h;
    }
    SdlTexture(std::shared_ptr<PictureDecoder::Job> job, int w, int h, std::weak_ptr<void> alive)
        : SdlTexture(nullptr, w, h, std::move(alive)) {
        job_ = std::move(job);
    }
    ~SdlTexture() override {
        if (job_) job_->cancel();
        if (pixels_) SDL_FreeSurface(pixels_);
        if (alive_.expired()) return;
        if (texture_) SDL_DestroyTexture(texture_);
        if (scaled_) SDL_DestroyTexture(scaled_);
    }
    SDL_Texture* get() const { return texture_; }
    // Every pixel fully covers what is under it (a picture without an alpha channel).
    bool opaque() const { return opaque_; }
    // Its pixels are not all in its texture yet (decoding, or being uploaded).
    bool pending() const { return job_ || pixels_; }
    PictureDecoder::Job* decoding() const { return job_.get(); }
    // The decoded pixels are in (texture null when they could not be used).
    void finish(SDL_Texture* texture, bool opaque) {
        texture_ = texture;
        opaque_ = opaque;
        job_.reset();
    }
    // The decoded pixels go into `texture` a band of rows at a time (uploadRows): a
    // large picture's upload is spread over frames instead of stalling one.
    void startUpload(SDL_Texture* texture, SDL_Surface* pixels, bool opaque) {
        finish(texture, opaque);
        pixels_ = pixels;
        rowsIn_ = 0;
    }
    // Uploads up to `budget` pixels' worth of rows (at least one row; all of them for
    // a budget of 0) and returns the pixels uploaded; the surface goes when all are in.
    long uploadRows(long budget) {
        if (!pixels_) return 0;
        const int w = pixels_->w, h = pixels_->h;
        const int rows =
            budget <= 0 ? h - rowsIn_ : std::clamp(static_cast<int>(budget / std::max(w, 1)), 1, h - rowsIn_);
        const SDL_Rect band{0, rowsIn_, w, rows};
        SDL_UpdateTexture(texture_, &band, static_cast<const Uint8*>(pixels_->pixels) + rowsIn_ * pixels_->pitch,
                          pixels_->pitch);
        rowsIn_ += rows;
        if (rowsIn_ >= h) SDL_FreeSurface(std::exchange(pixels_, nullptr));
        return static_cast<long>(rows) * w;
    }
    // Software renderer: the picture scaled once to `w` x `h` (made on first use, and
    // again when the size changes), so a background stretched to the frame is copied
    // pixel for pixel each frame instead of stretched. Null when it can't be made.
    SDL_Texture* scaledTo(SDL_Renderer* renderer, int w, int h) {
        if (scaled_ && scaledW_ == w && scaledH_ == h) return scaled_;
        if (scaled_) SDL_DestroyTexture(std::exchange(scaled_, nullptr));
        SDL_Texture* scaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!scaled) return nullptr;
        // The same stretch the frame would make, drawn once into the copy.
        SDL_Texture* target = SDL_GetRenderTarget(renderer);
        SDL_SetRenderTarget(renderer, scaled);
        SDL_SetTextureColorMod(texture_, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture_, 255);
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        const bool drawn = SDL_RenderCopy(renderer, texture_, nullptr, nullptr) == 0;
        SDL_SetRenderTarget(renderer, target);
        if (!drawn) {
            SDL_DestroyTexture(scaled);
            return nullptr;
        }
        scaled_ = scaled;
        scaledW_ = w;
        scaledH_ = h;
        return scaled_;
    }

private:
    SDL_Texture* texture_;
    SDL_Texture* scaled_ = nullptr;
    int scaledW_ = 0, scaledH_ = 0;
    std::weak_ptr<void> alive_;
    bool opaque_;
    std::shared_ptr<PictureDecoder::Job> job_;
    SDL_Surface* pixels_ = nullptr;  // decoded pixels not all uploaded yet
    int rowsIn_ = 0;
};

std::string sdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

SDL_Vertex toSdl(const Vertex& v) { return {{v.x, v.y}, {v.r, v.g, v.b, v.a}, {v.u, v.v}}; }

SDL_Vertex midpoint(const SDL_Vertex& a, const SDL_Vertex& b) {
    auto mid = [](Uint8 x, Uint8 y) { return static_cast<Uint8>((x + y + 1) / 2); };
    return {
        {(a.position.x + b.position.x) / 2, (a.position.y + b.position.y) / 2},
        {mid(a.color.r, b.color.r), mid(a.color.g, b.color.g), mid(a.color.b, b.color.b), mid(a.color.a, b.color.a)},
        {(a.tex_coord.x + b.tex_coord.x) / 2, (a.tex_coord.y + b.tex_coord.y) / 2}};
}

// A 24-bit RGB surface as PNG bytes, in memory: what reaches the file is then written
// and checked by the file writer, never by a PNG library's own file calls.
bool encodePng(SDL_Surface* rgb, std::string& png, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(rgb->w);
    image.height = static_cast<png_uint_32>(rgb->h);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t bytes = 0;
    if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, rgb->pixels, rgb->pitch, nullptr)) {
        error = std::string("can't encode the PNG: ") + image.message;
        return false;
    }
    try {
        png.resize(bytes);
    } catch (const std::bad_alloc&) {
        error = "out of memory for the PNG's " + std::to_string(bytes) + " bytes";
        return false;
    }
    if (!png_image_write_to_memory(&image, png.data(), &bytes, 0, rgb->pixels, rgb->pitch, nullptr)) {
        error = std::string("can't encode the PNG: ") + image.message;
        return false;
    }
    png.resize(bytes);
    return true;
}

}  // namespace

struct SdlBackend::Impl {
    explicit Impl(Options o)
        : options(std::move(o)), files(options.files ? *options.files : diskFiles()), audio(files) {}
    Options options;
    Files& files;
    bool sdlStarted = false;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;  // offscreen target
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* frameTexture = nullptr;  // offscreen at a size other than the surface's
    bool captureNext = false;             // window: read the next frame back before presenting it
    SDL_Surface* captured = nullptr;      // window: the last frame presented, when it was read back
    bool resizePending = false;           // requestFrameSize: a Resize event for the next poll
    std::shared_ptr<int> alive;           // lifetime token of `renderer`
    Size frame{};
    std::unique_ptr<PictureDecoder> decoder;
    std::vector<std::weak_ptr<SdlTexture>> decoding;  // pictures whose pixels are not in yet
    std::set<std::string> undecodable;                // files whose pixels failed, reported once
    FreeTypeText text{files};
    std::vector<SDL_Vertex> vertices;
    bool drawing = true;
    bool software = false;  // SDL's software renderer (offscreen, or no GPU)
    // Vsync was asked for but the renderer can't wait for the display: endFrame
    // paces frames to 60 Hz itself, so the loop doesn't spin.
    bool paceFrames = false;
    std::chrono::steady_clock::time_point lastPresent{};
    SdlAudio audio;
    bool background = false;
    bool mouseDown = false;
    std::map<SDL_FingerID, int> fingers;  // SDL finger -> engine touch id (1, 2, ...)
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    void updateFrameSize() {
        if (!renderer || !window) return;
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer, &w, &h) == 0) frame = {static_cast<float>(w), static_cast<float>(h)};
    }

    // The frame being drawn, as 24-bit RGB; null with `error` set when it can't be read.
    SDL_Surface* readFrame(std::string& error) {
        int w = static_cast<int>(frame.width), h = static_cast<int>(frame.height);
        SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
        if (!pixels) {
            error = sdlError("SDL_CreateRGBSurfaceWithFormat");
            return nullptr;
        }
        if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, pixels->pixels, pixels->pitch) != 0) {
            error = sdlError("SDL_RenderReadPixels");
            SDL_FreeSurface(pixels);
            return nullptr;
        }
        return pixels;
    }

    // Offscreen: draws into the surface at its own size, else into a target texture
    // of the frame's size (the software renderer can't change its surface).
    bool makeOffscreenTarget() {
        if (frameTexture) SDL_DestroyTexture(frameTexture);
        frameTexture = nullptr;
        SDL_SetRenderTarget(renderer, nullptr);
        const int w = static_cast<int>(frame.width), h = static_cast<int>(frame.height);
        if (w == surface->w && h == surface->h) return true;
        frameTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        return frameTexture && SDL_SetRenderTarget(renderer, frameTexture) == 0;
    }

    // Window pixels from window coordinates (they differ on high-DPI displays).
    Vec2 toPixels(float x, float y) const {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        if (ww <= 0 || wh <= 0) return {x, y};
        return {x * frame.width / static_cast<float>(ww), y * frame.height / static_cast<float>(wh)};
    }

    int touchIdOf(SDL_FingerID finger, bool add) {
        auto it = fingers.find(finger);
        if (it != fingers.end()) return it->second;
        if (!add) return -1;
        auto used = [&](int id) {
            for (auto& [f, i] : fingers)
                if (i == id) return true;
            return false;
        };
        int id = 1;
        while (used(id)) ++id;
        fingers[finger] = id;
        return id;
    }

    void toggleFullscreen() {
        bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            logDebug("sdl", "can't toggle full screen: %s", SDL_GetError());
    }

    // Software renderer only. SDL 2.26's software triangle filler reads past the
    // texture for textured triangles whose bounding box exceeds about 2^19 pixels, so
    // large ones are cut into four (by their edges' midpoints) until they are small.
    // The renderer hands over only finite triangles of about the frame's size; one
    // that is not (a corner or a box that is no finite number) is dropped rather than
    // cut 4^8 ways into pieces that are still too large.
    void splitLarge(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int depth) {
        constexpr float kMaxBoxArea = 1 << 17;
        for (const SDL_Vertex* v : {&a, &b, &c})
            if (!std::isfinite(v->position.x) || !std::isfinite(v->position.y)) return;
        float minX = std::min({a.position.x, b.position.x, c.position.x});
        float maxX = std::max({a.position.x, b.position.x, c.position.x});
        float minY = std::min({a.position.y, b.position.y, c.position.y});
        float maxY = std::max({a.position.y, b.position.y, c.position.y});
        const float boxArea = (maxX - minX) * (maxY - minY);
        if (!std::isfinite(boxArea)) return;
        if (boxArea <= kMaxBoxArea || depth >= 8) {
            vertices.insert(vertices.end(), {a, b, c});
            return;
        }
        SDL_Vertex ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
        splitLarge(a, ab, ca, depth + 1);
        splitLarge(ab, b, bc, depth + 1);
        splitLarge(ca, bc, c, depth + 1);
        splitLarge(ab, bc, ca, depth + 1);
    }

    // Pictures at least this large (in frame pixels) drawn opaque at another size are
    // scaled once: backgrounds, not the small pictures a pulse animates.
    static constexpr int kScaledOnceArea = 256 * 256;

    // Software renderer only: a whole picture on an unmirrored rectangle in one
    // colour (what sprites and labels draw) goes through SDL's blitter, which is
    // faster there than triangle filling. False when the quad is not of that kind.
    bool drawQuad(const SdlTexture& picture, const Vertex* v, int vertexCount, const int* indices, int indexCount) {
        SDL_Texture* texture = picture.get();
        static const int kQuad[6] = {0, 1, 2, 0, 2, 3};
        if (vertexCount != 4 || indexCount != 6 || !std::equal(indices, indices + 6, kQuad)) return false;
        // Corners: bottom-left, bottom-right, top-right, top-left of the picture.
        static const float kUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int i = 0; i < 4; ++i) {
            if (v[i].u != kUv[i][0] || v[i].v != kUv[i][1]) return false;
            if (v[i].r != v[0].r || v[i].g != v[0].g || v[i].b != v[0].b || v[i].a != v[0].a) return false;
        }
        float ex = v[1].x - v[0].x, ey = v[1].y - v[0].y;  // along the picture's width
        float fx = v[3].x - v[0].x, fy = v[3].y - v[0].y;  // along its height, upwards
        float w = std::hypot(ex, ey), h = std::hypot(fx, fy);
        if (w <= 0 || h <= 0) return true;  // nothing to see
        // A rectangle (no shear) and not mirrored: in y-down pixels the height
        // direction is the width direction turned a quarter counter-clockwise.
        if (std::abs(ex * fx + ey * fy) > 1e-3f * w * h || ex * fy - ey * fx >= 0) return false;
        if (std::abs(v[2].x - (v[1].x + fx)) > 0.01f || std::abs(v[2].y - (v[1].y + fy)) > 0.01f) return false;
        const SDL_FRect dst{(v[0].x + v[2].x - w) / 2, (v[0].y + v[2].y - h) / 2, w, h};
        double angle = std::atan2(ey, ex) * 180.0 / M_PI;
        // An opaque picture upright at full opacity and at another size than its own
        // (a background fitted to the frame): its copy at that size, made once.
        const int iw = static_cast<int>(std::lround(w)), ih = static_cast<int>(std::lround(h));
        if (picture.opaque() && v[0].a == 255 && std::abs(angle) < 1e-4 &&
            (iw != picture.width || ih != picture.height) && iw * ih >= kScaledOnceArea) {
            if (SDL_Texture* scaled = const_cast<SdlTexture&>(picture).scaledTo(renderer, iw, ih)) texture = scaled;
        }
        SDL_SetTextureColorMod(texture, v[0].r, v[0].g, v[0].b);
        SDL_SetTextureAlphaMod(texture, v[0].a);
        // An opaque picture drawn at full opacity replaces what is under it: copied
        // without blending, which the software blitter does far faster.
        SDL_SetTextureBlendMode(texture, picture.opaque() && v[0].a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (std::abs(angle) < 1e-4) SDL_RenderCopyF(renderer, texture, nullptr, &dst);
        else SDL_RenderCopyExF(renderer, texture, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
        return true;
    }

    // A texture of the surface's pixels, which it frees; null with `error` set when
    // the renderer refuses it.
    SDL_Texture* sdlTextureFrom(SDL_Surface* pixels, std::string& error) {
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, pixels);
        SDL_FreeSurface(pixels);
        if (!texture) {
            error = sdlError("SDL_CreateTextureFromSurface");
            return nullptr;
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        return texture;
    }

    std::shared_ptr<Texture> textureFrom(SDL_Surface* pixels, bool opaque, std::string& error) {
        const int w = pixels->w, h = pixels->h;
        SDL_Texture* texture = sdlTextureFrom(pixels, error);
        if (!texture) return nullptr;
        return std::make_shared<SdlTexture>(texture, w, h, alive, opaque);
    }

    // Takes a decoded picture's pixels (waiting for them if need be) into a texture of
    // its size, whose rows uploadRows fills. A file whose pixels can't be used logs one
    // line and draws nothing; its size stays the header's.
    void startUpload(SdlTexture& picture) {
        PictureDecoder::Job& job = *picture.decoding();
        bool opaque = false;
        std::string error;
        SDL_Texture* texture = nullptr;
        SDL_Surface* pixels = decoder->take(job, opaque, error);
        if (pixels) {
            texture =
                SDL_CreateTexture(renderer, pixels->format->format, SDL_TEXTUREACCESS_STATIC, pixels->w, pixels->h);
            if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            else error = sdlError("SDL_CreateTexture");
        }
        if (!texture && undecodable.insert(job.path()).second)
            logDebug("sdl", "picture %s: %s", job.path().c_str(), error.c_str());
        if (texture) picture.startUpload(texture, pixels, opaque);
        else {
            if (pixels) SDL_FreeSurface(pixels);
            picture.finish(nullptr, opaque);
        }
    }

    // A picture's pixels are needed now: all of them into its texture, waiting for
    // them if they are still decoding.
    void finishDecoding(SdlTexture& picture) {
        if (picture.decoding()) {
            decoder->release();  // the workers decode the frame's other new pictures meanwhile
            startUpload(picture);
        }
        picture.uploadRows(0);
    }

    // Pixels uploaded to textures per frame at most (1 MB) when no draw waits for
    // them: the level's 1024 x 768 background goes in over three frames, and all of a
    // level's pictures (1.6 M pixels) well before the fade's half-way, where they are
    // first drawn (at half of this, their last rows were taken in that frame).
    static constexpr long kUploadPixelsPerFrame = 256 * 1024;

    // Uploads the pixels of the pictures decoded since the last frame (oldest first, up
    // to a frame's budget), and forgets those released before they were drawn.
    void collectDecoded() {
        long budget = kUploadPixelsPerFrame;
        auto end = std::remove_if(decoding.begin(), decoding.end(), [&](const std::weak_ptr<SdlTexture>& weak) {
            std::shared_ptr<SdlTexture> picture = weak.lock();
            if (!picture || !picture->pending()) return true;
            if (budget <= 0) return false;
            if (picture->decoding()) {
                if (!picture->decoding()->done()) return false;
                startUpload(*picture);
            }
            budget -= picture->uploadRows(budget);
            return !picture->pending();
        });
        decoding.erase(end, decoding.end());
    }

    // Maps one SDL event; false when it means nothing to the engine.
    bool translate(const SDL_Event& e, InputEvent& out);
};

SdlBackend::SdlBackend(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
    impl_->frame = impl_->options.size;
}

SdlBackend::~SdlBackend() {
    Impl& s = *impl_;
    // Closing the audio device waits for SDL's mixing thread to play out its last
    // buffers (some 25 ms). When the process ends next, the sound stops now and the
    // device is left open for the process's end; otherwise it closes beside the rest of
    // the teardown, which touches no audio, and ends before SDL quits.
    const bool leaveAudio = s.options.endsWithProcess && s.audio.available();
    std::thread audioClosing;
    if (leaveAudio) s.audio.silenceForExit();
    else if (s.audio.available())
        audioClosing = std::thread([&s] {
            s.audio.close();
            SDL_TLSCleanup();  // SDL's per-thread error text, on a thread SDL did not start
        });
    s.decoder.reset();
    // Textures still held elsewhere see the token expire and leave their SDL texture
    // to the renderer, which frees it.
    s.alive.reset();
    if (s.frameTexture) SDL_DestroyTexture(s.frameTexture);
    if (s.captured) SDL_FreeSurface(s.captured);
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.surface) SDL_FreeSurface(s.surface);
    if (s.window) SDL_DestroyWindow(s.window);
    if (audioClosing.joinable()) audioClosing.join();
    if (s.sdlStarted) {
        IMG_Quit();
        // SDL_Quit would close the audio device and wait for it; video goes, audio stays.
        if (leaveAudio) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        else SDL_Quit();
    }
}

bool SdlBackend::start(std::string& error) {
    Impl& s = *impl_;
    // Mouse and touch are separate inputs here; SDL must not turn one into the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    Uint32 flags = s.options.mode == Mode::Window ? SDL_INIT_VIDEO | SDL_INIT_EVENTS : 0;
    if (SDL_Init(flags) != 0) {
        error = sdlError("SDL_Init");
        return false;
    }
    s.sdlStarted = true;
    // With no display, SDL falls back to a driver whose windows no one sees, and the
    // game would run for ever unseen. Only when asked for by name is such a driver used.
    if (s.options.mode == Mode::Window && !SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        const char* driver = SDL_GetCurrentVideoDriver();
        for (const char* unseen : {"offscreen", "dummy", "evdev"})
            if (driver && std::strcmp(driver, unseen) == 0) {
                error = std::string("no display found; SDL chose its \"") + driver + "\" video driver";
                return false;
            }
    }
    IMG_Init(IMG_INIT_PNG);
    if (s.options.audio) s.audio.open();
    return true;
}

bool SdlBackend::openSurface(std::string& error, const SurfaceAttributes& a) {
    Impl& s = *impl_;
    int w = static_cast<int>(s.options.size.width);
    int h = static_cast<int>(s.options.size.height);
    if (s.options.mode == Mode::Offscreen) {
        s.surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s.surface) {
            error = sdlError("SDL_CreateRGBSurfaceWithFormat");
            return false;
        }
        s.renderer = SDL_CreateSoftwareRenderer(s.surface);
        if (!s.renderer) {
            error = sdlError("SDL_CreateSoftwareRenderer");
            return false;
        }
    } else {
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencil);
        Uint32 flags = SDL_WINDOW_RESIZABLE | (s.options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        s.window =
            SDL_CreateWindow(s.options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!s.window) {
            error = sdlError("SDL_CreateWindow");
            return false;
        }
        Uint32 vsync = s.options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
        s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED | vsync);
        if (!s.renderer) {
            logDebug("sdl", "no accelerated renderer (%s): drawing in software", SDL_GetError());
            s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!s.renderer) {
            error = sdlError("SDL_CreateRenderer");
            return false;
        }
        s.updateFrameSize();
    }
    SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info;
    s.software = SDL_GetRendererInfo(s.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    s.paceFrames = s.window && s.options.vsync && (info.flags & SDL_RENDERER_PRESENTVSYNC) == 0;
    s.alive = std::make_shared<int>(0);
    return true;
}

bool SdlBackend::audioAvailable() const { return impl_->audio.available(); }

void SdlBackend::setDrawing(bool on) { impl_->drawing = on; }
void SdlBackend::captureNextFrame() { impl_->captureNext = true; }
bool SdlBackend::drawing() const { return impl_->drawing; }

void SdlBackend::waitForEvent(int timeoutMs) {
    if (impl_->window) SDL_WaitEventTimeout(nullptr, timeoutMs);
}

Files& SdlBackend::files() { return impl_->files; }

Size SdlBackend::frameSize() const { return impl_->frame; }

bool SdlBackend::requestFrameSize(Size size) {
    Impl& s = *impl_;
    if (!s.renderer) return false;
    if (const std::string why =
            frameSizeProblem(static_cast<long long>(size.width), static_cast<long long>(size.height));
        !why.empty()) {
        logDebug("sdl", "can't resize the frame: %s", why.c_str());
        return false;
    }
    if (s.window) {
        if (SDL_GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) SDL_SetWindowFullscreen(s.window, 0);
        SDL_SetWindowSize(s.window, static_cast<int>(size.width), static_cast<int>(size.height));
        // The size is taken at once, so what follows sees it; the window manager's own
        // event for it then finds nothing changed.
        s.updateFrameSize();
    } else {
        s.frame = size;
        if (!s.makeOffscreenTarget()) {
            logDebug("sdl", "can't make an offscreen target of %gx%g: %s", size.width, size.height, SDL_GetError());
            return false;
        }
    }
    s.resizePending = true;
    return true;
}

void SdlBackend::setTitle(const std::string& title) {
    impl_->options.title = title;
    if (impl_->window) SDL_SetWindowTitle(impl_->window, title.c_str());
}

std::shared_ptr<Texture> SdlBackend::loadPicture(const std::string& path, std::string& error) {
    Impl& s = *impl_;
    if (!s.renderer) {
        error = "no drawing surface yet";
        return nullptr;
    }
    // PNG is the only format the game uses: the header is checked first (by content,
    // whatever the name says), so nothing else reaches a decoder and no picture over
    // the size limit is allocated. The size is known at once; the pixels are decoded
    // off this thread and are in before the picture is first drawn.
    PngSize size;
    std::string bytes;
    if (s.files.read(path, bytes, error, Files::kWhole) != Files::Status::Ok) {
        error = "cannot open " + path + ": " + error;
        return nullptr;
    }
    if (!readPngSize(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), size, error)) return nullptr;
    // A file whose pixels failed before has been reported: the same empty picture again.
    if (s.undecodable.count(path)) return std::make_shared<SdlTexture>(nullptr, size.width, size.height, s.alive);
    if (!s.decoder) s.decoder = std::make_unique<PictureDecoder>();
    auto picture =
        std::make_shared<SdlTexture>(s.decoder->submit(path, std::move(bytes), size), size.width, size.height, s.alive);
    s.decoding.push_back(picture);
    return picture;
}

bool SdlBackend::prepareText(const std::string& fontPath, int size, const std::string& text, float scale) {
    return impl_->text.prepare(fontPath, size, text, scale);
}

std::shared_ptr<Texture> SdlBackend::renderText(const std::string& fontPath, int size, const std::string& text,
                                                std::string& error, float scale) {
    Impl& s = *impl_;
    if (!s.renderer) {
        error = "no drawing surface yet";
        return nullptr;
    }
    // The same FreeType layout the headless backend measures with, so a label has the
    // same size (and a run the same trace) on both.
    FreeTypeText::Line line;
    if (!s.text.render(fontPath, size, text, line, error, scale)) return nullptr;
    // Nothing to draw, but the line still has the font's height.
    if (line.width <= 0 || line.height <= 0) return std::make_shared<SdlTexture>(nullptr, 0, line.height, s.alive);
    SDL_Surface* rendered = SDL_CreateRGBSurfaceWithFormat(0, line.columns, line.rows, 32, SDL_PIXELFORMAT_RGBA32);
    if (!rendered) {
        error = sdlError("SDL_CreateRGBSurfaceWithFormat");
        return nullptr;
    }
    // White, with the glyphs' coverage as alpha: the label's colour comes from its tint.
    for (int y = 0; y < line.rows; ++y) {
        auto* row = static_cast<std::uint8_t*>(rendered->pixels) + y * rendered->pitch;
        for (int x = 0; x < line.columns; ++x) {
            std::uint8_t* p = row + x * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = line.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(line.columns) +
                                 static_cast<std::size_t>(x)];
        }
    }
    std::shared_ptr<Texture> texture = s.textureFrom(rendered, false, error);
    // Drawn at the line's size; its pixels are the finer ones.
    if (texture) {
        texture->width = line.width;
        texture->height = line.height;
    }
    return texture;
}

void SdlBackend::beginFrame() {
    Impl& s = *impl_;
    if (!s.renderer) return;
    s.collectDecoded();
    if (!s.drawing) return;
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
}

void SdlBackend::drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                               int indexCount) {
    Impl& s = *impl_;
    if (!s.renderer || !s.drawing || vertexCount <= 0 || indexCount <= 0) return;
    if (texture) {
        // The picture's pixels are needed now: wait for them if they are not in yet.
        auto& picture = const_cast<SdlTexture&>(static_cast<const SdlTexture&>(*texture));
        if (picture.pending()) s.finishDecoding(picture);
    }
    SDL_Texture* sdlTexture = texture ? static_cast<const SdlTexture*>(texture)->get() : nullptr;
    if (texture && !sdlTexture) return;  // an empty text line
    if (sdlTexture && s.software) {
        const auto& picture = *static_cast<const SdlTexture*>(texture);
        if (s.drawQuad(picture, vertices, vertexCount, indices, indexCount)) return;
        // Triangles carry their own alpha: blended, whatever an earlier quad set.
        if (picture.opaque()) SDL_SetTextureBlendMode(sdlTexture, SDL_BLENDMODE_BLEND);
        s.vertices.clear();
        for (int i = 0; i + 2 < indexCount; i += 3) {
            int a = indices[i], b = indices[i + 1], c = indices[i + 2];
            if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
            s.splitLarge(toSdl(vertices[a]), toSdl(vertices[b]), toSdl(vertices[c]), 0);
        }
        SDL_RenderGeometry(s.renderer, sdlTexture, s.vertices.data(), static_cast<int>(s.vertices.size()), nullptr, 0);
        return;
    }
    s.vertices.resize(static_cast<std::size_t>(vertexCount));
    bool fullOpacity = true;
    for (int i = 0; i < vertexCount; ++i) {
        s.vertices[static_cast<std::size_t>(i)] = toSdl(vertices[i]);
        fullOpacity = fullOpacity && vertices[i].a == 255;
    }
    // As in software: an opaque picture at full opacity replaces what is under it, and
    // unblended it costs the GPU (or Mesa's rasteriser) less.
    if (sdlTexture && static_cast<const SdlTexture*>(texture)->opaque())
        SDL_SetTextureBlendMode(sdlTexture, fullOpacity ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(s.renderer, sdlTexture, s.vertices.data(), vertexCount, indices, indexCount);
}

void SdlBackend::endFrame() {
    Impl& s = *impl_;
    if (!s.renderer) return;
    if (!s.drawing) {
        if (s.decoder) s.decoder->release();
        return;
    }
    if (s.window) {
        // A window's pixels are gone once presented: read back only the frames a
        // screenshot was asked for, and never keep an older one.
        if (s.captured) SDL_FreeSurface(std::exchange(s.captured, nullptr));
        std::string error;
        if (std::exchange(s.captureNext, false) && !(s.captured = s.readFrame(error)))
            logDebug("sdl", "can't keep the frame for a screenshot: %s", error.c_str());
    }
    SDL_RenderPresent(s.renderer);
    // The pictures loaded in this frame (a level built in its tap) are decoded from
    // now on, not while it presents; a frame that draws one first starts them sooner.
    if (s.decoder) s.decoder->release();
    if (s.paceFrames) {
        using namespace std::chrono;
        auto due = s.lastPresent + microseconds(kFrameStep60Hz);
        auto now = steady_clock::now();
        if (now < due) SDL_Delay(static_cast<Uint32>(duration_cast<milliseconds>(due - now).count()));
        s.lastPresent = steady_clock::now();
    }
}

bool SdlBackend::saveScreenshot(const std::string& pngPath, std::string& error) {
    Impl& s = *impl_;
    if (!s.renderer) {
        error = "no drawing surface";
        return false;
    }
    // A window's last frame, read back before it was presented; else the target's
    // pixels (offscreen they stay after present).
    SDL_Surface* shot = s.captured ? s.captured : s.readFrame(error);
    if (!shot) return false;
    std::string png;
    const bool encoded = encodePng(shot, png, error);
    if (shot != s.captured) SDL_FreeSurface(shot);
    // Under a name of its own, then renamed: a run stopped half-way through, or a
    // full disk, never leaves half a picture under the name asked for.
    return encoded && writeFile(pngPath, png, error);
}

void SdlBackend::playMusic(const std::string& path, bool loop) { impl_->audio.playMusic(path, loop); }
void SdlBackend::stopMusic() { impl_->audio.stopMusic(); }
void SdlBackend::pauseMusic() { impl_->audio.pauseMusic(); }
void SdlBackend::resumeMusic() { impl_->audio.resumeMusic(); }
void SdlBackend::playEffect(const std::string& path, float pitch, float pan, float gain) {
    impl_->audio.playEffect(path, pitch, pan, gain);
}
void SdlBackend::stopAllEffects() { impl_->audio.stopAllEffects(); }
void SdlBackend::pauseAllEffects() { impl_->audio.pauseAllEffects(); }
void SdlBackend::resumeAllEffects() { impl_->audio.resumeAllEffects(); }

bool SdlBackend::Impl::translate(const SDL_Event& e, InputEvent& out) {
    using T = InputEvent::Type;
    switch (e.type) {
    case SDL_QUIT: out.type = T::Quit; return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return false;
        if (e.type == SDL_MOUSEMOTION) {
            if (!mouseDown) return false;
            out.type = T::TouchMove;
            Vec2 p = toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            out.x = p.x;
            out.y = p.y;
        } else {
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (down == mouseDown) return false;  // an up without a down (or twice down)
            mouseDown = down;
            out.type = down ? T::TouchDown : T::TouchUp;
            Vec2 p = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            out.x = p.x;
            out.y = p.y;
        }
        out.touchId = 0;
        return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        int id = touchIdOf(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (id < 0) return false;
        if (e.type == SDL_FINGERUP) fingers.erase(e.tfinger.fingerId);
        out.type = e.type == SDL_FINGERDOWN ? T::TouchDown : e.type == SDL_FINGERUP ? T::TouchUp : T::TouchMove;
        out.touchId = id;
        out.x = e.tfinger.x * frame.width;
        out.y = e.tfinger.y * frame.height;
        return true;
    }
    case SDL_KEYDOWN: {
        SDL_Keycode k = e.key.keysym.sym;
        if (k == SDLK_q && (e.key.keysym.mod & KMOD_CTRL)) {
            out.type = T::Quit;
            return true;
        }
        if (k == SDLK_F11 && !e.key.repeat) toggleFullscreen();
        return false;
    }
    case SDL_KEYUP: {
        SDL_Keycode k = e.key.keysym.sym;
        if (k == SDLK_F11 || (k == SDLK_q && (e.key.keysym.mod & KMOD_CTRL))) return false;
        out.type = T::KeyUp;
        out.key = (k == SDLK_ESCAPE || k == SDLK_AC_BACK) ? kKeyBack : static_cast<int>(k);
        return true;
    }
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            if (background) return false;
            background = true;
            out.type = T::Background;
            return true;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            if (!background) return false;
            background = false;
            out.type = T::Foreground;
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            Size before = frame;
            updateFrameSize();
            if (frame == before) return false;
            out.type = T::Resize;
            out.x = frame.width;
            out.y = frame.height;
            return true;
        }
        default: return false;
        }
    default: return false;
    }
}

bool SdlBackend::pollEvent(InputEvent& event) {
    Impl& s = *impl_;
    if (s.resizePending) {
        s.resizePending = false;
        event = InputEvent{};
        event.type = InputEvent::Type::Resize;
        event.x = s.frame.width;
        event.y = s.frame.height;
        return true;
    }
    if (!s.sdlStarted || !s.window) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        event = InputEvent{};
        if (s.translate(e, event)) return true;
    }
    return false;
}

Micros SdlBackend::now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - impl_->start)
        .count();
}

}  // namespace engine
