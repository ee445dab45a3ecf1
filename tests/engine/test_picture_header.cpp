// The picture sizes read from file headers alone: PNG, and the WebP kinds the browser's
// copies of the pictures come in, with their refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PngHeader.h"

namespace {

using namespace engine;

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
        {"WebP of another chunk", riff("ALPH", {}), 0, 0, "WebP without a VP8, VP8L or VP8X chunk"},
        {"lossy WebP without its start code", riff("VP8 ", {0, 0, 0, 1, 2, 3, 44, 1, 200, 0}), 0, 0,
         "WebP whose VP8 frame is not a key frame"},
        {"neither", Bytes(30, 'x'), 0, 0, "not a PNG or WebP file"},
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

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(HIDDEN_TEN_WEBP_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The browser build's pictures come as WebP under their PNG names: their sizes come
// from the header of each kind cwebp writes (tests/engine/webp/: `cwebp -q 80` and
// `-lossless` of a 300 x 7 picture, `-q 80 -alpha_q 100` of a 5 x 1000 one with alpha,
// which is VP8X), and a broken file
// is refused with a reason, never read past its end.
TEST(PictureHeader, ReadsWebpSizesOfEachChunkKindAndRefusesBrokenOnes) {
    struct Good {
        const char* file;
        int width, height;
    };
    for (const Good& c : {Good{"lossy.webp", 300, 7}, Good{"lossless.webp", 300, 7}, Good{"alpha.webp", 5, 1000}}) {
        const std::string bytes = fixture(c.file);
        ASSERT_GE(bytes.size(), kPictureHeadBytes) << c.file;
        PngSize size;
        std::string error;
        EXPECT_TRUE(
            readPictureSize(reinterpret_cast<const unsigned char*>(bytes.data()), kPictureHeadBytes, size, error))
            << c.file << ": " << error;
        EXPECT_EQ(size.width, c.width) << c.file;
        EXPECT_EQ(size.height, c.height) << c.file;
    }

    std::string lossy = fixture("lossy.webp"), huge = fixture("alpha.webp"), unknown = lossy, inter = lossy;
    huge[24] = huge[25] = '\xFF';  // a canvas 65536 pixels wide
    unknown.replace(12, 4, "ALPH");
    inter[20] = static_cast<char>(inter[20] | 1);  // not a key frame
    struct Bad {
        std::string bytes;
        const char* why;
    };
    for (const Bad& c :
         {Bad{"", "empty file"}, Bad{"RIFF", "truncated WebP header"},
          Bad{lossy.substr(0, 16), "truncated WebP header"}, Bad{lossy.substr(0, 25), "truncated WebP header"},
          Bad{fixture("lossless.webp").substr(0, 22), "truncated WebP header"},
          Bad{std::string("RIFF\x10\0\0\0WAVEfmt ", 16), "not a WebP file"},
          Bad{"GIF89a, not a picture we read", "not a PNG or WebP file"},
          Bad{unknown, "WebP without a VP8, VP8L or VP8X chunk"}, Bad{inter, "not a key frame"},
          Bad{huge, "WebP of 65536 x 1000 pixels, over the limit"}}) {
        PngSize size;
        std::string error;
        const std::size_t count = std::min(c.bytes.size(), kPictureHeadBytes);
        EXPECT_FALSE(readPictureSize(reinterpret_cast<const unsigned char*>(c.bytes.data()), count, size, error))
            << c.why;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.why << " / " << error;
    }
}

}  // namespace
