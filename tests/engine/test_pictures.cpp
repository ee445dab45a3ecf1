// Reading pictures: the headless backend's PNG size reader and the picture cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "TestFiles.h"
#include "engine/HeadlessBackend.h"
#include "engine/PictureCache.h"
#include "engine/PngHeader.h"
#include "engine/Sprite.h"
#include "support/HeadlessRun.h"

using namespace engine;

namespace {

TEST(HeadlessBackend, ReadsPictureSizesAndRejectsBrokenFiles) {
    TempFolder dir;
    dir.writePng("ok.png", 300, 7);
    dir.write("empty.png", "");
    dir.write("text.png", "hello, not a picture at all");
    dir.write("short.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIH", 14));
    HeadlessBackend backend;
    std::string error;
    auto ok = backend.loadPicture(dir.file("ok.png"), error);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->width, 300);
    EXPECT_EQ(ok->height, 7);

    struct Case {
        const char* file;
        const char* why;
    };
    for (const Case& c : {Case{"missing.png", "cannot open"}, Case{"empty.png", "empty"}, Case{"text.png", "not a PNG"},
                          Case{"short.png", "truncated"}}) {
        error.clear();
        EXPECT_FALSE(backend.loadPicture(dir.file(c.file), error)) << c.file;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.file << ": " << error;
    }
    EXPECT_FALSE(backend.saveScreenshot(dir.file("shot.png"), error));
    EXPECT_EQ(error, "headless backend has no pixels");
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

TEST(PictureCache, LoadsEachFileOnceAndSharesIt) {
    TempFolder dir;
    dir.writePng("a.png", 40, 30);
    HeadlessRun run({1024, 768}, dir.str());
    PictureCache& cache = run.director().pictures();
    auto first = Sprite::create("a.png");
    auto second = Sprite::create("a.png");
    EXPECT_EQ(cache.loadCount(), 1u);
    EXPECT_EQ(cache.get("a.png"), cache.get("a.png"));
    EXPECT_EQ(first->contentSize(), (Size{40, 30}));
    EXPECT_EQ(first->boundingBox(), (Rect{-20, -15, 40, 30}));  // anchored at the centre

    // A missing picture is tried once, has size 0 and draws nothing.
    auto missing = Sprite::create("nope.png");
    auto again = Sprite::create("nope.png");
    EXPECT_EQ(cache.loadCount(), 2u);
    EXPECT_EQ(missing->contentSize(), (Size{0, 0}));

    first.reset();
    second.reset();
    cache.releaseUnused();
    cache.get("a.png");
    EXPECT_EQ(cache.loadCount(), 3u);  // released, so read again
}

}  // namespace
