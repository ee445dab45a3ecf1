#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/Backend.h"
#include "engine/FreeTypeText.h"
#include "engine/View.h"

namespace engine {

class GlesDrawing;

// The browser backend (WebAssembly): draws into a WebGL 1 canvas through GlesDrawing's
// OpenGL ES 2 calls, has pictures decoded by the browser off the main thread
// (platform/web/pictures.js) or in wasm with stb_image, renders text with FreeType as
// the headless backend measures it, plays sound through Web Audio, and takes touch,
// mouse, keys, visibility and resizes from the page. The canvas has device pixels: its
// size is its CSS size times the device pixel ratio, refitted on every resize.
class WebBackend : public Backend {
public:
    struct Options {
        std::string canvas = "#canvas";  // CSS selector of the canvas
        // Pictures decoded by the browser off the main thread (pictures.js), their pixels
        // in a frame or two; otherwise in wasm at once (a script's screenshots need them).
        bool browserDecodes = true;
    };
    explicit WebBackend(Options options);
    ~WebBackend() override;
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    // Makes the WebGL context (opaque, no depth or stencil, whatever the surface
    // attributes the game set: the drawing needs none) and starts listening to the page. False with `error` set when
    // the browser has no WebGL.
    bool start(const SurfaceAttributes& surface, std::string& error);

    // Events go to `handler` the moment the page reports them (a page that is hidden
    // runs no more frames, so its Background must act inside the callback); without
    // one they wait for pollEvent.
    void setEventHandler(std::function<void(const InputEvent&)> handler) { handler_ = std::move(handler); }
    // The last frame drawn as a PNG file's bytes; call it in the turn that drew it.
    bool framePng(std::string& png, std::string& error);
    // More files are in: sounds asked for before their files were there load now
    // (music asked to play starts). With `complete`, every file that will come is in:
    // a sound still missing is reported.
    void filesArrived(bool complete);
    // Measures the canvas again (the page changed its layout).
    void refit();

    Size frameSize() const override { return frame_; }
    // The canvas keeps this many pixels from now on (scaled by the page to its CSS
    // size); the page's resizes no longer change it.
    bool requestFrameSize(Size size) override;
    void setTitle(const std::string& title) override;
    std::shared_ptr<Texture> loadPicture(const std::string& path, std::string& error) override;
    bool picturesDecodeLater() const override { return options_.browserDecodes; }
    // The page fetches the 2x set on a dense screen and puts it under 2x/NAME; a picture
    // whose 2x file is not there loads from the 1x set.
    bool offersDensePictures() const override { return true; }
    bool picturesOfOneSet() const override { return true; }
    std::shared_ptr<Texture> renderText(const std::string& fontPath, int size, const std::string& text,
                                        std::string& error, float scale = 1) override;
    bool prepareText(const std::string& fontPath, int size, const std::string& text, float scale) override;
    void beginFrame() override;
    void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                       int indexCount) override;
    void endFrame() override;
    bool saveScreenshot(const std::string& pngPath, std::string& error) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void playEffect(const std::string& path, float pitch, float pan, float gain) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    bool pollEvent(InputEvent& event) override;
    Micros now() override;

    // Page callbacks (html5.h); public for the C callbacks that forward to them.
    void deliver(const InputEvent& event);
    int touchIdOf(long identifier, bool add);
    void releaseTouch(long identifier) { touches_.erase(identifier); }
    bool mouseDown = false;
    const Options& options() const { return options_; }

private:
    enum class Sound { Loaded, Pending, Bad };
    Sound loadSound(const std::string& path);
    Options options_;
    Size frame_{};
    std::unique_ptr<GlesDrawing> drawing_;
    FreeTypeText text_;
    std::function<void(const InputEvent&)> handler_;
    std::deque<InputEvent> events_;
    std::map<long, int> touches_;          // page touch identifier -> engine touch id (1, 2, ...)
    std::set<std::string> sounds_;         // paths handed to Web Audio
    std::set<std::string> badSounds_;      // paths that could not be read (reported once)
    std::set<std::string> pendingSounds_;  // paths not in yet
    bool filesComplete_ = false;
    bool fixedFrame_ = false;  // requestFrameSize was used
};

}  // namespace engine
