#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Files.h"

namespace engine {

// One line of text through FreeType at 72 dpi (a size in points is a size in pixels),
// with one face kept open per font file, and per face its sizes and the glyphs loaded
// and rendered at each (a label whose text changes loads only glyphs it has not shown). The headless backend measures
// with it and a drawing backend renders with it too, so a label has the same size on both.
class FreeTypeText {
public:
    // Font files are read through `files`.
    explicit FreeTypeText(Files& files);
    ~FreeTypeText();
    FreeTypeText(const FreeTypeText&) = delete;
    FreeTypeText& operator=(const FreeTypeText&) = delete;

    // The line's size: the sum of the glyph advances (with kerning) by the font's
    // ascender-to-descender height, both rounded up to whole pixels (empty text: no
    // width, the font's height). `coverage`, when asked for, gets columns x rows bytes
    // of glyph coverage, top row first.
    //
    // render() at a scale lays the line out at `size`, as measure() does, and draws its
    // glyphs at `size` x `scale` pixels where the layout puts them, scaled: the line
    // covers the same shape in finer pixels (a label on a frame with more pixels than
    // design units), columns x rows = width x height times the scale, rounded up.
    struct Line {
        int width = 0;
        int height = 0;
        int columns = 0;
        int rows = 0;
        std::vector<std::uint8_t> coverage;
    };
    // Pixels that `units` of a line cover at a scale: the columns or rows render() gives.
    static int pixelsAt(int units, float scale);
    bool measure(const std::string& fontPath, int size, const std::string& text, Line& line, std::string& error);
    bool render(const std::string& fontPath, int size, const std::string& text, Line& line, std::string& error,
                float scale = 1);
    // Loads and renders the glyphs of `text` as render() at that scale would, into the
    // cache only: a later render() of them renders no glyph again. False while the
    // font's file is not there (a browser still fetching it), so the caller asks again
    // later; a font that is there but broken is failed as render() fails it.
    bool prepare(const std::string& fontPath, int size, const std::string& text, float scale);

private:
    bool layout(const std::string& fontPath, int size, const std::string& text, Line& line, float drawScale,
                std::string& error);
    struct Library;
    Files& files_;
    std::unique_ptr<Library> library_;  // started on first use
};

}  // namespace engine
