#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/Backend.h"
#include "engine/FrameSize.h"
#include "engine/FreeTypeText.h"

namespace engine {

// No window, no audio device, no GPU. Picture sizes come from the files' headers and
// text sizes from the font's real metrics, both read through `files`; the latest audio
// calls are recorded; time is virtual (advanced by the caller); input comes from `push`.
class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(Size frame = {1024, 768}, Files& files = diskFiles());
    ~HeadlessBackend() override;

    struct AudioCall {
        std::string op;  // playMusic, stopMusic, pauseMusic, resumeMusic, playEffect, stopAllEffects, pauseAllEffects,
                         // resumeAllEffects
        std::string file;  // base name for playMusic / playEffect
        bool loop = false;
    };
    // The audio calls since the last clear, oldest first. A long run (a monkey, a
    // phone host that plays for hours) keeps only the latest: at kAudioLogLimit calls
    // the older half is dropped, so the log holds at least the last half of that.
    static constexpr std::size_t kAudioLogLimit = 4096;
    const std::vector<AudioCall>& audioLog() const { return audio_; }
    void clearAudioLog() { audio_.clear(); }
    std::size_t trianglesDrawn() const { return triangles_; }
    // A hash (FNV-1a) of every vertex drawn so far, in order: equal for two runs that
    // drew exactly the same thing.
    std::uint64_t drawnVertexHash() const { return vertexHash_; }
    std::size_t framesPresented() const { return frames_; }
    void push(const InputEvent& e) { events_.push_back(e); }
    void advance(Micros dt) { now_ += dt; }

    Files& files() override { return files_; }
    Size frameSize() const override { return frame_; }
    // False for a size beyond the largest frame (FrameSize.h).
    bool requestFrameSize(Size s) override {
        if (!frameSizeProblem(static_cast<long long>(s.width), static_cast<long long>(s.height)).empty()) return false;
        frame_ = s;
        events_.push_back({InputEvent::Type::Resize, s.width, s.height});
        return true;
    }
    std::shared_ptr<Texture> loadPicture(const std::string& path, std::string& error) override;
    // Stands in for a backend whose pixels come after loadPicture returns (tests of what
    // the game loads ahead for one).
    bool picturesDecodeLater() const override { return decodeLater_; }
    void setPicturesDecodeLater(bool later) { decodeLater_ = later; }
    bool picturesOfOneSet() const override { return oneSet_; }
    void setPicturesOfOneSet(bool one) { oneSet_ = one; }
    std::shared_ptr<Texture> renderText(const std::string& fontPath, int size, const std::string& text,
                                        std::string& error, float scale = 1) override;
    void beginFrame() override {}
    void drawTriangles(const Texture*, const Vertex* vertices, int vertexCount, const int*, int indexCount) override;
    void endFrame() override { ++frames_; }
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
    Micros now() override { return now_; }

private:
    Files& files_;
    Size frame_;
    void record(AudioCall call);
    std::vector<AudioCall> audio_;
    std::deque<InputEvent> events_;
    std::size_t triangles_ = 0;
    std::uint64_t vertexHash_ = 14695981039346656037ull;
    std::size_t frames_ = 0;
    Micros now_ = 0;
    bool decodeLater_ = false;
    bool oneSet_ = false;
    FreeTypeText text_;
};

}  // namespace engine
