#include "engine/FreeTypeText.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>

namespace engine {

struct FreeTypeText::Library {
    FT_Library library = nullptr;
    // A rendered glyph as FT_LOAD_RENDER leaves it in the slot.
    struct Bitmap {
        int left = 0, top = 0;
        FT_Bitmap bitmap{};  // `buffer` points into `pixels`
        std::vector<unsigned char> pixels;
    };
    struct Glyph {
        bool loaded = false;  // FT_Load_Glyph succeeded at this size
        long advance = 0;     // 26.6 pixels, hinted as FT_LOAD_DEFAULT gives it
        enum class Render { NotYet, Done, Failed } render = Render::NotYet;
        Bitmap bitmap;
    };
    // One size of a face: its own FT_Size, so switching between sizes (a label laid out
    // at its font size and drawn at the frame's) does not run the font's prep program
    // again, and the glyphs loaded at it. FreeType's glyph programs write into copies of
    // the control values and storage, so a glyph loads the same whatever was loaded
    // before: the cache gives what loading it again would.
    struct Sized {
        FT_Size size = nullptr;
        std::map<FT_UInt, Glyph> glyphs;
    };
    struct Face {
        std::string bytes;  // the font file; FreeType reads it while the face lives
        FT_Face face = nullptr;
        std::string why;                 // what is wrong with a file that failed
        FT_Size original = nullptr;      // the face's own size, active while no other is
        std::map<FT_UInt, Sized> sizes;  // by pixel size
        std::size_t glyphCount = 0;

        // The size of `pixels`, made active; null when the face can't take it. Sizes
        // and glyphs are kept within bounds; past them the face starts afresh.
        Sized* sized(FT_UInt pixels) {
            constexpr std::size_t kMaxSizes = 24, kMaxGlyphs = 4096;
            auto it = sizes.find(pixels);
            if (it != sizes.end()) {
                if (face->size != it->second.size && FT_Activate_Size(it->second.size) != 0) return nullptr;
                return &it->second;
            }
            if (!original) original = face->size;
            if (sizes.size() >= kMaxSizes || glyphCount >= kMaxGlyphs) {
                FT_Activate_Size(original);
                for (auto& [px, s] : sizes) FT_Done_Size(s.size);
                sizes.clear();
                glyphCount = 0;
            }
            FT_Size size = nullptr;
            if (FT_New_Size(face, &size) != 0) return nullptr;
            if (FT_Activate_Size(size) != 0 || FT_Set_Pixel_Sizes(face, 0, pixels) != 0) {
                FT_Activate_Size(original);
                FT_Done_Size(size);
                return nullptr;
            }
            return &sizes.emplace(pixels, Sized{size, {}}).first->second;
        }

        Glyph& entry(Sized& s, FT_UInt glyph) {
            auto [it, added] = s.glyphs.try_emplace(glyph);
            if (added) ++glyphCount;
            return it->second;
        }

        // A glyph at `s` (the active size) as the layout loads it, loaded once.
        const Glyph& loaded(Sized& s, FT_UInt glyph) {
            const bool fresh = s.glyphs.find(glyph) == s.glyphs.end();
            Glyph& g = entry(s, glyph);
            if (fresh) {
                g.loaded = FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0;
                if (g.loaded) g.advance = face->glyph->advance.x;
            }
            return g;
        }

        // A glyph's coverage at `s` (the active size), rendered once; null when it can't be.
        const Bitmap* rendered(Sized& s, FT_UInt glyph) {
            Glyph& g = entry(s, glyph);
            if (g.render == Glyph::Render::NotYet) {
                g.render = Glyph::Render::Failed;
                if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) return nullptr;
                const FT_GlyphSlot slot = face->glyph;
                Bitmap& b = g.bitmap;
                b.left = slot->bitmap_left;
                b.top = slot->bitmap_top;
                b.bitmap = slot->bitmap;
                // Rows packed at the bitmap's width; blit reads them through `pitch`.
                const unsigned width = slot->bitmap.width, rows = slot->bitmap.rows;
                b.pixels.resize(static_cast<std::size_t>(width) * rows);
                for (unsigned row = 0; row < rows; ++row) {
                    const unsigned char* src =
                        slot->bitmap.buffer + static_cast<std::ptrdiff_t>(row) * slot->bitmap.pitch;
                    std::copy(src, src + width, b.pixels.begin() + static_cast<std::ptrdiff_t>(row) * width);
                }
                b.bitmap.buffer = b.pixels.data();
                b.bitmap.pitch = static_cast<int>(width);
                g.render = Glyph::Render::Done;
            }
            return g.render == Glyph::Render::Done ? &g.bitmap : nullptr;
        }
    };
    std::map<std::string, Face> faces;  // by path; a null face for a file that failed
    ~Library() {
        for (auto& [path, f] : faces)
            if (f.face) FT_Done_Face(f.face);  // its sizes with it
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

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

// Adds a glyph's bitmap into the line's coverage with its top-left corner at (x, y).
void blit(const FT_Bitmap& bitmap, int x, int y, FreeTypeText::Line& line) {
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int ty = y + static_cast<int>(row);
        if (ty < 0 || ty >= line.rows) continue;
        const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        for (unsigned col = 0; col < bitmap.width; ++col) {
            const int tx = x + static_cast<int>(col);
            if (tx < 0 || tx >= line.columns) continue;
            std::uint8_t& dst = line.coverage[static_cast<std::size_t>(ty) * static_cast<std::size_t>(line.columns) +
                                              static_cast<std::size_t>(tx)];
            dst = static_cast<std::uint8_t>(std::min(255, dst + src[col]));
        }
    }
}

}  // namespace

// The 1e-3 keeps a product such as 30 x 3 from rounding up a pixel.
int FreeTypeText::pixelsAt(int units, float scale) {
    return static_cast<int>(std::ceil(static_cast<double>(units) * scale - 1e-3));
}

FreeTypeText::FreeTypeText(Files& files) : files_(files) {}
FreeTypeText::~FreeTypeText() = default;

bool FreeTypeText::measure(const std::string& fontPath, int size, const std::string& text, Line& line,
                           std::string& error) {
    return layout(fontPath, size, text, line, 0, error);
}

bool FreeTypeText::render(const std::string& fontPath, int size, const std::string& text, Line& line,
                          std::string& error, float scale) {
    if (!(scale > 0) || !std::isfinite(scale)) {
        error = "text cannot be drawn at scale " + std::to_string(scale);
        return false;
    }
    return layout(fontPath, size, text, line, scale, error);
}

bool FreeTypeText::prepare(const std::string& fontPath, int size, const std::string& text, float scale) {
    // A face is opened once and a file that is not there fails for good: not before
    // the file is in.
    if (!library_ || library_->faces.find(fontPath) == library_->faces.end()) {
        std::string probe, why;
        if (files_.read(fontPath, probe, why, 1) == Files::Status::Missing) return false;
    }
    Line line;
    std::string error;
    render(fontPath, size, text, line, error, scale);
    return true;
}

bool FreeTypeText::layout(const std::string& fontPath, int size, const std::string& text, Line& line, float drawScale,
                          std::string& error) {
    line = Line{};
    if (size <= 0) {
        error = "font size must be positive";
        return false;
    }
    if (!library_) {
        library_ = std::make_unique<Library>();
        if (FT_Init_FreeType(&library_->library) != 0) library_->library = nullptr;
    }
    if (!library_->library) {
        error = "FreeType cannot start";
        return false;
    }
    auto it = library_->faces.find(fontPath);
    if (it == library_->faces.end()) {
        it = library_->faces.emplace(fontPath, Library::Face{}).first;
        Library::Face& f = it->second;
        if (files_.read(fontPath, f.bytes, f.why, Files::kWhole) == Files::Status::Ok &&
            FT_New_Memory_Face(library_->library, reinterpret_cast<const FT_Byte*>(f.bytes.data()),
                               static_cast<FT_Long>(f.bytes.size()), 0, &f.face) != 0) {
            f.face = nullptr;
            f.why = f.bytes.empty() ? "empty file" : "not a font FreeType can read";
        }
        if (!f.face) f.bytes = std::string();
    }
    Library::Face& f = it->second;
    FT_Face face = f.face;
    if (!face) {
        error = "cannot open font " + fontPath + ": " + f.why;
        return false;
    }
    Library::Sized* layoutSize = f.sized(static_cast<FT_UInt>(size));
    if (!layoutSize) {
        error = "font cannot be set to size " + std::to_string(size);
        return false;
    }
    const bool kerning = FT_HAS_KERNING(face);
    const FT_Size_Metrics& m = face->size->metrics;
    // The layout at `size`: each glyph's pen position (26.6 pixels) and the line's size.
    struct Placed {
        FT_UInt glyph;
        long pen;
    };
    std::vector<Placed> placed;
    long pen = 0;
    FT_UInt previous = 0;
    for (std::size_t i = 0; i < text.size();) {
        const FT_UInt glyph = FT_Get_Char_Index(face, nextCodePoint(text, i));
        if (kerning && previous && glyph) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0) pen += delta.x;
        }
        const Library::Glyph& g = f.loaded(*layoutSize, glyph);
        if (g.loaded) {
            placed.push_back({glyph, pen});
            pen += g.advance;
        }
        previous = glyph;
    }
    line.width = static_cast<int>((pen + 63) >> 6);
    line.height = static_cast<int>((m.ascender - m.descender + 63) >> 6);
    const int baseline = static_cast<int>((m.ascender + 63) >> 6);
    if (drawScale <= 0) return true;

    // The glyphs at `size` x `scale`, each where the layout put it, scaled.
    const double scale = drawScale;
    line.columns = pixelsAt(line.width, drawScale);
    line.rows = pixelsAt(line.height, drawScale);
    line.coverage.assign(static_cast<std::size_t>(line.columns) * static_cast<std::size_t>(line.rows), 0);
    const auto pixels = static_cast<FT_UInt>(std::lround(size * scale));
    Library::Sized* drawSize = pixels == static_cast<FT_UInt>(size) ? layoutSize : f.sized(pixels);
    if (!drawSize) {
        error = "font cannot be set to size " + std::to_string(pixels);
        return false;
    }
    const int top = static_cast<int>(std::lround(baseline * scale));
    for (const Placed& p : placed) {
        const Library::Bitmap* b = f.rendered(*drawSize, p.glyph);
        if (!b) continue;
        const int x = static_cast<int>(std::floor(static_cast<double>(p.pen) * scale / 64.0));
        blit(b->bitmap, x + b->left, top - b->top, line);
    }
    return true;
}

}  // namespace engine
