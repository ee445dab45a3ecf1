// Reading pictures: the headless backend's PNG size reader and the picture cache.
#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"
#include "engine/HeadlessBackend.h"
#include "engine/PictureCache.h"
#include "engine/Sprite.h"
#include "support/EngineRun.h"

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

TEST(PictureCache, LoadsEachFileOnceAndSharesIt) {
    TempFolder dir;
    dir.writePng("a.png", 40, 30);
    EngineRun run({1024, 768}, dir.str());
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
