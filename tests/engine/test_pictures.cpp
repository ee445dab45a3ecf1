// Reading pictures: the headless backend's PNG size reader and the picture cache.
#include <gtest/gtest.h>

#include <filesystem>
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
    // The length is given because the text holds null bytes, which would end it early. The 14
    // bytes are the 8 of the signature, a 4-byte chunk length and the first two letters of IHDR.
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
        // Otherwise the reason left by the case before could satisfy this one.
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

// The 2x set ("2x/NAME") loads where the frame shows more than 1.25 device pixels per
// design unit and the file is there and is twice a size, or where only its file is
// there; the picture's size in design units is the same in both sets.
TEST(PictureCache, PicksThe2xSetByTheFramesDevicePixelsPerDesignUnit) {
    TempFolder dir;
    std::filesystem::create_directories(dir.file("2x"));
    dir.writePng("a.png", 40, 30);
    dir.writePng("2x/a.png", 80, 60);
    dir.writePng("only1x.png", 40, 30);
    dir.writePng("odd.png", 40, 30);
    dir.writePng("2x/odd.png", 81, 60);
    dir.writePng("2x/only2x.png", 80, 60);
    dir.writePng("2x/also2x.png", 80, 60);
    struct Case {
        Size frame;
        ResolutionPolicy policy;
        int density;  // of a.png
    };
    for (const Case& c :
         {Case{{1024, 768}, ResolutionPolicy::ShowAll, 1}, Case{{1280, 960}, ResolutionPolicy::ShowAll, 1},
          Case{{1400, 1050}, ResolutionPolicy::ShowAll, 2}, Case{{844, 390}, ResolutionPolicy::ExactFit, 1},
          Case{{2532, 1170}, ResolutionPolicy::ExactFit, 2}}) {
        SCOPED_TRACE(testing::Message() << c.frame.width << " x " << c.frame.height);
        EngineRun run(c.frame, dir.str());
        run.director().view()->setDesignResolution(1024, 768, c.policy);
        PictureCache& cache = run.director().pictures();
        auto a = cache.get("a.png");
        EXPECT_EQ(a->density, c.density);
        EXPECT_EQ(a->texture->width, 40 * c.density);
        EXPECT_EQ(a->size, (Size{40, 30}));
        for (const char* name : {"only1x.png", "odd.png"}) {
            auto p = cache.get(name);
            EXPECT_EQ(p->density, 1) << name;
            EXPECT_EQ(p->size, (Size{40, 30})) << name;
        }
        // only the 2x file there: from it on a dense frame, else missing, but where the
        // folder holds one set (a browser page that fetched the 2x set) from it at any frame
        EXPECT_EQ(cache.get("only2x.png")->density, c.density);
        EXPECT_EQ(cache.get("only2x.png")->texture == nullptr, c.density == 1);
        run.backend().setPicturesOfOneSet(true);
        auto only2x = cache.get("also2x.png");
        ASSERT_NE(only2x->texture, nullptr);
        EXPECT_EQ(only2x->density, 2);
        EXPECT_EQ(only2x->size, (Size{40, 30}));
    }
}

}  // namespace
