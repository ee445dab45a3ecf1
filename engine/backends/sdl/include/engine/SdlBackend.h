#pragma once
#include <memory>
#include <string>

#include "engine/Backend.h"
#include "engine/View.h"

namespace engine {

// The desktop backend over SDL2: a window or an offscreen surface drawn with
// SDL_Renderer, pictures through SDL_image, text through the engine's FreeType layout
// (the sizes headless runs measure), audio through SDL_mixer. Holds no SDL types in
// its interface.
//
// Two steps: start() brings SDL up (and the audio device); openSurface() makes the
// window or the offscreen target, so the game can set the surface attributes in
// between. Pictures and text need the surface.
class SdlBackend : public Backend {
public:
    enum class Mode { Window, Offscreen };
    struct Options {
        Mode mode = Mode::Window;
        Size size{1024, 768};
        bool fullscreen = false;
        bool vsync = true;
        bool audio = true;  // false: every audio call is a no-op
        // The process ends with this backend: its destructor stops the sound at once
        // and leaves the audio device to the process's end instead of waiting for its
        // close (some 25 ms of SDL draining its buffers). Off for a backend that a
        // process makes again (tests), which closes everything.
        bool endsWithProcess = false;
        std::string title = "Hidden Ten";
        Files* files = nullptr;  // where pictures, fonts and sounds are read; null: the file system
    };

    explicit SdlBackend(Options options);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // False with `error` set when SDL can't start (no display in window mode).
    bool start(std::string& error);
    // Creates the window (with these colour, depth and stencil sizes) or the offscreen
    // target. False with `error` set when it can't be made.
    bool openSurface(std::string& error, const SurfaceAttributes& attributes = {});
    bool audioAvailable() const;
    // Off: frames are not drawn at all, for offscreen runs whose pictures nobody
    // looks at (a script draws only the frames before its screenshots).
    void setDrawing(bool on);
    bool drawing() const;
    // Window mode: the next frame is read back before it is presented, for a
    // saveScreenshot after it (a window keeps no pixels once presented, and reading
    // every frame back would cost each one its copy). Offscreen frames need nothing.
    void captureNextFrame();
    // Window mode: waits up to `timeoutMs` for an event (used while the app is in
    // the background, so the loop doesn't spin).
    void waitForEvent(int timeoutMs);

    Files& files() override;
    Size frameSize() const override;
    // A window is resized (leaving full screen first); offscreen, drawing moves to a
    // target of the new size. Either way the Resize event comes at the next poll.
    bool requestFrameSize(Size size) override;
    void setTitle(const std::string& title) override;
    std::shared_ptr<Texture> loadPicture(const std::string& path, std::string& error) override;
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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
