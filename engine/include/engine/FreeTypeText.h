#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Files.h"

namespace engine {

// One line of text through FreeType at 72 dpi (a size in points is a size in pixels),
// with one face kept open per font file. The headless backend measures with it and a
// drawing backend renders with it too, so a label has the same size on both.
class FreeTypeText {
public:
    // Font files are read through `files`.
    explicit FreeTypeText(Files& files);
    ~FreeTypeText();
    FreeTypeText(const FreeTypeText&) = delete;
    FreeTypeText& operator=(const FreeTypeText&) = delete;

    // The line's size: the sum of the glyph advances (with kerning) by the font's
    // ascender-to-descender height, both rounded up to whole pixels (empty text: no
    // width, the font's height). `coverage`, when asked for, gets width x height bytes
    // of glyph coverage, top row first.
    struct Line {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> coverage;
    };
    bool measure(const std::string& fontPath, int size, const std::string& text, Line& line, std::string& error);
    bool render(const std::string& fontPath, int size, const std::string& text, Line& line, std::string& error);

private:
    bool layout(const std::string& fontPath, int size, const std::string& text, Line& line, bool draw,
                std::string& error);
    struct Library;
    Files& files_;
    std::unique_ptr<Library> library_;  // started on first use
};

}  // namespace engine
