#include "engine/HeadlessBackend.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <map>

#include "engine/PngHeader.h"

namespace engine {

struct HeadlessBackend::Fonts {
    FT_Library library = nullptr;
    struct Face {
        std::string bytes;  // the font file; FreeType reads it while the face lives
        FT_Face face = nullptr;
    };
    std::map<std::string, Face> faces;  // by path; a null face for a file that failed
    ~Fonts() {
        for (auto& [path, f] : faces)
            if (f.face) FT_Done_Face(f.face);
        if (library) FT_Done_FreeType(library);
    }
};

HeadlessBackend::HeadlessBackend(Size frame, Files& files) : files_(files), frame_(frame) {}
HeadlessBackend::~HeadlessBackend() = default;

namespace {

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Next code point of UTF-8 text; malformed bytes read as themselves.
std::uint32_t nextCodePoint(const std::string& s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i++]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    std::uint32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    for (; extra > 0 && i < s.size(); --extra) {
        const auto n = static_cast<unsigned char>(s[i]);
        if ((n & 0xC0) != 0x80) break;
        cp = (cp << 6) | (n & 0x3F);
        ++i;
    }
    return cp;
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

std::shared_ptr<Texture> HeadlessBackend::renderText(const std::string& fontPath, int size,
                                                     const std::string& text, std::string& error) {
    if (text.empty()) {
        error = "empty text";
        return nullptr;
    }
    if (size <= 0) {
        error = "font size must be positive";
        return nullptr;
    }
    if (!fonts_) {
        fonts_ = std::make_unique<Fonts>();
        if (FT_Init_FreeType(&fonts_->library) != 0) fonts_->library = nullptr;
    }
    if (!fonts_->library) {
        error = "FreeType cannot start";
        return nullptr;
    }
    auto it = fonts_->faces.find(fontPath);
    if (it == fonts_->faces.end()) {
        it = fonts_->faces.emplace(fontPath, Fonts::Face{}).first;
        Fonts::Face& f = it->second;
        std::string why;
        if (files_.read(fontPath, f.bytes, why, Files::kWhole) == Files::Status::Ok &&
            FT_New_Memory_Face(fonts_->library, reinterpret_cast<const FT_Byte*>(f.bytes.data()),
                               static_cast<FT_Long>(f.bytes.size()), 0, &f.face) != 0) {
            f.face = nullptr;
        }
        if (!f.face) f.bytes = std::string();
    }
    FT_Face face = it->second.face;
    if (!face) {
        error = "cannot open font " + fontPath;
        return nullptr;
    }
    // SDL_ttf renders at 72 dpi, where points are pixels.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) {
        error = "font cannot be set to size " + std::to_string(size);
        return nullptr;
    }
    long width = 0;
    FT_UInt previous = 0;
    const bool kerning = FT_HAS_KERNING(face);
    for (std::size_t i = 0; i < text.size();) {
        const FT_UInt glyph = FT_Get_Char_Index(face, nextCodePoint(text, i));
        if (kerning && previous && glyph) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0) width += delta.x;
        }
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) width += face->glyph->advance.x;
        previous = glyph;
    }
    const FT_Size_Metrics& m = face->size->metrics;
    auto texture = std::make_shared<Texture>();
    texture->width = static_cast<int>((width + 63) >> 6);
    texture->height = static_cast<int>((m.ascender - m.descender + 63) >> 6);
    return texture;
}

void HeadlessBackend::drawTriangles(const Texture*, const Vertex* vertices, int vertexCount, const int*,
                                    int indexCount) {
    triangles_ += static_cast<std::size_t>(indexCount / 3);
    auto mix = [this](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) vertexHash_ = (vertexHash_ ^ bytes[i]) * 1099511628211ull;
    };
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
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

void HeadlessBackend::playMusic(const std::string& path, bool loop) { audio_.push_back({"playMusic", baseName(path), loop}); }
void HeadlessBackend::stopMusic() { audio_.push_back({"stopMusic", "", false}); }
void HeadlessBackend::pauseMusic() { audio_.push_back({"pauseMusic", "", false}); }
void HeadlessBackend::resumeMusic() { audio_.push_back({"resumeMusic", "", false}); }
void HeadlessBackend::playEffect(const std::string& path, float, float, float) {
    audio_.push_back({"playEffect", baseName(path), false});
}
void HeadlessBackend::stopAllEffects() { audio_.push_back({"stopAllEffects", "", false}); }
void HeadlessBackend::pauseAllEffects() { audio_.push_back({"pauseAllEffects", "", false}); }
void HeadlessBackend::resumeAllEffects() { audio_.push_back({"resumeAllEffects", "", false}); }

bool HeadlessBackend::pollEvent(InputEvent& event) {
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    return true;
}

}  // namespace engine
