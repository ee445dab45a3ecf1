#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Files.h"
#include "engine/Geometry.h"
#include "engine/Time.h"

namespace engine {

// A picture or rendered text owned by a backend. Its size is the one it is drawn at in
// design units: a picture's pixels, a line of text's size at its font size. The
// backend may hold finer pixels behind it (text rasterised for a dense frame).
class Texture {
public:
    virtual ~Texture() = default;
    int width = 0;
    int height = 0;
};

// One vertex of a textured triangle, in window pixels (y down).
struct Vertex {
    float x, y;
    std::uint8_t r, g, b, a;
    float u, v;
};

// Input as the platform delivers it, in window pixels (y down).
struct InputEvent {
    enum class Type { TouchDown, TouchMove, TouchUp, TouchCancel, KeyUp, Background, Foreground, Resize, Quit };
    Type type = Type::Quit;
    float x = 0, y = 0;  // touches: window pixels; Resize: new frame size
    int touchId = 0;
    int key = 0;  // KeyUp: engine key code (kKeyBack for Escape/back)
};

// The narrow seam between the engine and a platform: pictures, text, drawing, audio,
// input, time. Holds no engine types beyond plain data, so a browser backend can
// implement it too.
class Backend {
public:
    virtual ~Backend() = default;

    // Where game data is read from: the backend loads pictures, fonts and sounds
    // through it, the engine particle files and the store. The file system unless the
    // backend brings its own.
    virtual Files& files() { return diskFiles(); }

    // Frame size in pixels.
    virtual Size frameSize() const = 0;
    // Changes the frame size as a user resizing the window would: the Resize event
    // follows from pollEvent. False when this backend's frame can't change size.
    virtual bool requestFrameSize(Size /*size*/) { return false; }
    virtual void setTitle(const std::string& /*title*/) {}

    // Pictures and text; null with `error` set when the file can't be used. Text is
    // laid out at `size`, which gives the texture's size, and its glyphs are drawn at
    // `size` x `scale` pixels: as sharp as the frame when `scale` is the frame's pixels
    // per design unit. A backend without pixels only measures.
    virtual std::shared_ptr<Texture> loadPicture(const std::string& path, std::string& error) = 0;
    // True when loadPicture returns before the pixels are in (a browser decoding off
    // its main thread): the texture draws transparent until they come.
    virtual bool picturesDecodeLater() const { return false; }
    // True when the asset folder's 2x set ("2x/NAME") may be read (PictureCache).
    virtual bool offersDensePictures() const { return true; }
    // True when the asset folder holds one set of each picture, chosen once (a browser
    // page fetches the 2x set or the 1x one): a picture whose 1x file is not there loads
    // from its 2x file whatever the frame (PictureCache).
    virtual bool picturesOfOneSet() const { return false; }
    virtual std::shared_ptr<Texture> renderText(const std::string& fontPath, int size, const std::string& text,
                                                std::string& error, float scale = 1) = 0;
    // Renders the glyphs of `text` ahead, as renderText at that size and scale would,
    // into the backend's glyph cache only, so that a later renderText of them costs no
    // glyph rendering; nothing is drawn and no texture made. False while the font's
    // file is not there yet: ask again later. A backend without pixels has nothing to do.
    virtual bool prepareText(const std::string& /*fontPath*/, int /*size*/, const std::string& /*text*/,
                             float /*scale*/) {
        return true;
    }

    // Drawing: triangles with a texture (null = solid colour), then present.
    virtual void beginFrame() = 0;
    virtual void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                               int indexCount) = 0;
    virtual void endFrame() = 0;
    virtual bool saveScreenshot(const std::string& pngPath, std::string& error) = 0;

    // Audio.
    virtual void playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void playEffect(const std::string& path, float pitch, float pan, float gain) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;

    // Input and time.
    virtual bool pollEvent(InputEvent& event) = 0;
    // Monotonic microseconds (virtual for headless).
    virtual Micros now() = 0;
};

}  // namespace engine
