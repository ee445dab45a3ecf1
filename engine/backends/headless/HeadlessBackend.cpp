/*
 * Stands in for a drawing and sounding backend without producing pixels or audio. Pictures and
 * text lines become textures that carry only a width and height, taken from the PNG header or from
 * font measurement. Draw calls are reduced to a running triangle count and a hash of their
 * vertices, audio calls go through one bounded log, and input comes from a queue drained one event
 * at a time.
 */
#include "engine/HeadlessBackend.h"

#include <cstdint>
#include <utility>

#include "PngHeader.h"

namespace engine {

HeadlessBackend::HeadlessBackend(Size frame, Files& files) : files_(files), frame_(frame), text_(files) {}
HeadlessBackend::~HeadlessBackend() = default;

namespace {

// Splits at the last slash of either kind, so "a/b\c.ogg" gives "c.ogg"; a path ending in a slash
// gives an empty name.
std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::shared_ptr<Texture> HeadlessBackend::loadPicture(const std::string& path, std::string& error) {
    // Only the size is needed: read the header, decode nothing.
    PngSize size;
    if (!readPngFileSize(files_, path, size, error)) return nullptr;
    auto texture = std::make_shared<Texture>();
    texture->width = size.width;
    texture->height = size.height;
    return texture;
}

std::shared_ptr<Texture> HeadlessBackend::renderText(const std::string& fontPath, int size, const std::string& text,
                                                     std::string& error, float /*scale*/) {
    // Measured only: the size a drawing backend renders the line at.
    FreeTypeText::Line line;
    if (!text_.measure(fontPath, size, text, line, error)) return nullptr;
    auto texture = std::make_shared<Texture>();
    texture->width = line.width;
    texture->height = line.height;
    return texture;
}

void HeadlessBackend::drawTriangles(const Texture*, const Vertex* vertices, int vertexCount, const int*,
                                    int indexCount) {
    // Whole triangles only: 7 indices add 2.
    triangles_ += static_cast<std::size_t>(indexCount / 3);
    auto mix = [this](const void* data, std::size_t size) {
        // Each byte is XORed in before the multiply, so the hash depends on the order of vertices
        // and of draw calls. Textures and index values never enter it.
        const auto* bytes = static_cast<const unsigned char*>(data);
        // The analyzer does not follow a float read as its bytes and takes them for
        // uninitialised; every byte is set.
        // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult)
        for (std::size_t i = 0; i < size; ++i) vertexHash_ = (vertexHash_ ^ bytes[i]) * 1099511628211ull;
    };
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        // Copying the fields into arrays fixes their order and keeps any padding in Vertex out of
        // the hash.
        const float position[4] = {v.x, v.y, v.u, v.v};
        const std::uint8_t colour[4] = {v.r, v.g, v.b, v.a};
        mix(position, sizeof position);
        mix(colour, sizeof colour);
    }
}

bool HeadlessBackend::saveScreenshot(const std::string&, std::string& error) {
    error = "headless backend has no pixels";
    return false;
}

void HeadlessBackend::record(AudioCall call) {
    // A full log loses its older half before the append: with a limit of 100, the call after the
    // 100th leaves 51 entries. Positions noted earlier then no longer match.
    if (audio_.size() >= kAudioLogLimit)
        audio_.erase(audio_.begin(), audio_.begin() + static_cast<std::ptrdiff_t>(kAudioLogLimit / 2));
    audio_.push_back(std::move(call));
}

void HeadlessBackend::playMusic(const std::string& path, bool loop) { record({"playMusic", baseName(path), loop}); }
void HeadlessBackend::stopMusic() { record({"stopMusic", "", false}); }
void HeadlessBackend::pauseMusic() { record({"pauseMusic", "", false}); }
void HeadlessBackend::resumeMusic() { record({"resumeMusic", "", false}); }
// The three floats are dropped, so plays differing only in them log alike.
void HeadlessBackend::playEffect(const std::string& path, float, float, float) {
    record({"playEffect", baseName(path), false});
}
void HeadlessBackend::stopAllEffects() { record({"stopAllEffects", "", false}); }
void HeadlessBackend::pauseAllEffects() { record({"pauseAllEffects", "", false}); }
void HeadlessBackend::resumeAllEffects() { record({"resumeAllEffects", "", false}); }

bool HeadlessBackend::pollEvent(InputEvent& event) {
    // With nothing queued, the caller's event is left untouched.
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    return true;
}

}  // namespace engine
