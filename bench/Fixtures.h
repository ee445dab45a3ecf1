#pragma once
// What the benchmarks measure on: a director over SDL's software renderer offscreen
// (SdlRun), a backend that records the drawing it forwards (DrawRecorder), and the
// level scene in mid-play (reachMidPlay), over either SdlRun or HeadlessRun.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Backend.h"
#include "engine/Director.h"
#include "engine/Geometry.h"
#include "engine/SdlBackend.h"
#include "platform/host/GameHost.h"

class LevelLayer;

namespace bench {

// Forwards every call to another backend. While recording, it keeps each draw call
// with the name of the texture it uses ("picture\nPATH" or "text\nFONT\nSIZE\nTEXT"), so
// the same frame can be drawn again without the engine.
class DrawRecorder : public engine::Backend {
public:
    struct Draw {
        std::string texture;  // empty: a solid colour
        std::vector<engine::Vertex> vertices;
        std::vector<int> indices;
    };
    explicit DrawRecorder(engine::Backend& inner) : inner_(inner) {}

    void record(bool on) {
        recording_ = on;
        if (on) draws_.clear();
    }
    const std::vector<Draw>& draws() const { return draws_; }

    engine::Size frameSize() const override { return inner_.frameSize(); }
    std::shared_ptr<engine::Texture> loadPicture(const std::string& path, std::string& error) override;
    std::shared_ptr<engine::Texture> renderText(const std::string& fontPath, int size, const std::string& text,
                                                std::string& error, float scale = 1) override;
    bool prepareText(const std::string& fontPath, int size, const std::string& text, float scale) override {
        return inner_.prepareText(fontPath, size, text, scale);
    }
    void beginFrame() override { inner_.beginFrame(); }
    void drawTriangles(const engine::Texture* texture, const engine::Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount) override;
    void endFrame() override { inner_.endFrame(); }
    bool saveScreenshot(const std::string& path, std::string& error) override {
        return inner_.saveScreenshot(path, error);
    }
    void playMusic(const std::string& path, bool loop) override { inner_.playMusic(path, loop); }
    void stopMusic() override { inner_.stopMusic(); }
    void pauseMusic() override { inner_.pauseMusic(); }
    void resumeMusic() override { inner_.resumeMusic(); }
    void playEffect(const std::string& path, float pitch, float pan, float gain) override {
        inner_.playEffect(path, pitch, pan, gain);
    }
    void stopAllEffects() override { inner_.stopAllEffects(); }
    void pauseAllEffects() override { inner_.pauseAllEffects(); }
    void resumeAllEffects() override { inner_.resumeAllEffects(); }
    bool pollEvent(engine::InputEvent& event) override { return inner_.pollEvent(event); }
    engine::Micros now() override { return inner_.now(); }

private:
    engine::Backend& inner_;
    bool recording_ = false;
    std::map<const engine::Texture*, std::string> names_;
    std::vector<Draw> draws_;
};

// The game brought up through GameHost (as a host does) over SDL's software renderer
// drawing into an offscreen surface, with the real assets; no audio device.
class SdlRun {
public:
    explicit SdlRun(engine::Size frame = {1366, 768});
    ~SdlRun();
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    engine::Director& director() { return host_->director(); }
    engine::SdlBackend& sdl() { return *sdl_; }
    DrawRecorder& recorder() { return *recorder_; }

    void frames(int n);
    void tapWorld(engine::Vec2 world);

private:
    std::unique_ptr<engine::SdlBackend> sdl_;
    std::unique_ptr<DrawRecorder> recorder_;
    std::unique_ptr<GameHost> host_;
    bool ok_ = false;
    std::string error_;
};

// The running level layer, or null.
LevelLayer* runningLevel(engine::Director& director);

// Clears the scheduler and the action list of what destroyed scenes left behind
// (their timers and actions are only marked and go at the next update).
void sweep(engine::Director& director);

// How many particle effects of the running scene are still alive.
int liveEffects(engine::Director& director);

// Brings a new scene of `level` to mid-play: the first group found, the second group
// in, the hint eye recharging, twenty floating labels (five finds, fifteen misses)
// left in the layer, and ten particle effects alive. `Run` is SdlRun or HeadlessRun.
template <class Run>
void reachMidPlay(Run& run, int level);

// Starts particle effects, as finds do, until `count` of the scene's are alive.
void topUpEffects(engine::Director& director, int count);

}  // namespace bench

// --- template ---------------------------------------------------------------------------

#include "engine/Sprite.h"
#include "scenes/level/LevelScreens.h"

namespace bench {

// Design points of the level picture, above the panel, that no object covers.
std::vector<engine::Vec2> blankPoints(LevelLayer& layer, int count);

template <class Run>
void reachMidPlay(Run& run, int level) {
    engine::Director& director = run.director();
    director.runWithScene(createLevelScene(level));
    run.frames(2);
    LevelLayer& layer = *runningLevel(director);
    for (engine::Vec2 at : blankPoints(layer, 15)) run.tapWorld(at);
    for (int k = 0; k < 5; ++k) {
        const engine::Rect box = layer.objectSprites[k]->boundingBox();
        run.tapWorld({box.x + box.width / 2, box.y + box.height / 2});
    }
    // ShowNextFour runs one second after the fifth find.
    run.frames(61);
    const engine::Rect eye = layer.hintEyeIdle->boundingBox();
    run.tapWorld({eye.x + eye.width / 2, eye.y + eye.height / 2});
    // The first group's effects end; the hint's marker goes on.
    run.frames(40);
    topUpEffects(director, 10);
    // A few frames so the new emitters have particles out.
    run.frames(6);
}

}  // namespace bench
