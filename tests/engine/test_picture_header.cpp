// The picture sizes read from file headers alone: PNG, and the WebP kinds the browser's
// copies of the pictures come in, with their refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PngHeader.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes riff(const std::string& chunk, const Bytes& payload) {
    const std::string text = std::string("RIFF\0\0\0\0WEBP", 12) + chunk + std::string(4, '\0');
    Bytes b(text.begin(), text.end());
    for (unsigned char c : payload) b.push_back(c);
    if (b.size() < engine::kPictureHeadBytes) b.resize(engine::kPictureHeadBytes, 0);
    return b;
}

// 300 x 200 in each kind of WebP, and a 5000-pixel-wide one.
const Bytes kLossy = riff("VP8 ", {0, 0, 0, 0x9d, 0x01, 0x2a, 300 & 0xff, 300 >> 8, 200 & 0xff, 200 >> 8});
const Bytes kLossless = [] {
    const unsigned bits = (300 - 1) | ((200 - 1) << 14);
    return riff("VP8L", {0x2f, static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                         static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)});
}();
const Bytes kExtended = riff("VP8X", {0x10, 0, 0, 0, (300 - 1) & 0xff, (300 - 1) >> 8, 0, (200 - 1) & 0xff, 0, 0});
const Bytes kHuge = riff("VP8X", {0, 0, 0, 0, (5000 - 1) & 0xff, (5000 - 1) >> 8, 0, 9, 0, 0});
const Bytes kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                    'I',  'H', 'D', 'R', 0,    0,    1,    44,   0, 0, 0, 200};

struct Case {
    const char* what;
    Bytes bytes;
    int width, height;  // 0: refused
    const char* error;
};

TEST(PictureHeader, SizesOfPngAndEveryWebpKindAndTheirRefusals) {
    const std::vector<Case> cases = {
        {"PNG", kPng, 300, 200, ""},
        {"lossy WebP", kLossy, 300, 200, ""},
        {"lossless WebP", kLossless, 300, 200, ""},
        {"extended WebP", kExtended, 300, 200, ""},
        {"WebP over the side limit", kHuge, 0, 0, "WebP of 5000 x 10 pixels, over the limit of 4096 x 4096"},
        {"WebP cut short", Bytes(kLossy.begin(), kLossy.begin() + 20), 0, 0, "truncated WebP header"},
        {"WebP of another chunk", riff("ALPH", {}), 0, 0, "WebP of an unknown kind"},
        {"lossy WebP without its start code", riff("VP8 ", {0, 0, 0, 1, 2, 3, 44, 1, 200, 0}), 0, 0,
         "WebP of an unknown kind"},
        {"neither", Bytes(30, 'x'), 0, 0, "not a PNG file"},
    };
    for (const Case& c : cases) {
        engine::PngSize size;
        std::string error;
        const bool ok = engine::readPictureSize(c.bytes.data(), c.bytes.size(), size, error);
        EXPECT_EQ(ok, c.width > 0) << c.what;
        if (ok) {
            EXPECT_EQ(size.width, c.width) << c.what;
            EXPECT_EQ(size.height, c.height) << c.what;
        } else {
            EXPECT_EQ(error, c.error) << c.what;
        }
    }
}

}  // namespace
