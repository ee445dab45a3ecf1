// Text labels in the committed TrueType font.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/FreeTypeText.h"
#include "engine/HeadlessBackend.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "support/EngineRun.h"
#include "support/MemoryFiles.h"

using namespace engine;

namespace {

TEST(Label, SizeFollowsItsText) {
    // The font is a committed asset: without it this fails rather than skips.
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(HIDDEN_TEN_ASSET_DIR) + "/Arial.ttf"));
    EngineRun run;
    auto label = Label::create("1", "Arial.ttf", 40);
    const Size one = label->contentSize();
    EXPECT_GT(one.width, 0);
    EXPECT_GE(one.height, 40);  // ascent + descent of a 40-pixel font
    EXPECT_LT(one.height, 60);
    label->setText("1111");
    // Four of them, give or take the font's kerning of the pairs.
    EXPECT_GT(label->contentSize().width, 3 * one.width);
    EXPECT_LT(label->contentSize().width, 4 * one.width + 4);
    EXPECT_EQ(label->contentSize().height, one.height);
    label->setText("");
    EXPECT_EQ(label->contentSize(), (Size{0, 0}));
    auto bigger = Label::create("1", "Arial.ttf", 80);
    EXPECT_GT(bigger->contentSize().width, one.width * 1.8f);

    // A font that cannot be read leaves an empty label, not a crash.
    auto broken = Label::create("text", "no-such-font.ttf", 40);
    EXPECT_EQ(broken->contentSize(), (Size{0, 0}));
}

}  // namespace

// A drawing backend renders the line at exactly the size headless runs measure, with
// the glyphs' ink inside it: label sizes (hit boxes) are the same on every backend.
TEST(FreeTypeText, RendersALineAtTheSizeItMeasures) {
    FreeTypeText text(diskFiles());
    const std::string font = std::string(HIDDEN_TEN_ASSET_DIR) + "/Arial.ttf";
    for (const char* line : {"1", "00:58", "Teapot", "+10", "Wg"}) {
        SCOPED_TRACE(line);
        FreeTypeText::Line measured, rendered;
        std::string error;
        ASSERT_TRUE(text.measure(font, 40, line, measured, error)) << error;
        EXPECT_TRUE(measured.coverage.empty());
        // At the frame's scale the same line in finer pixels: a phone's 1170 / 768,
        // a tablet's 2, a phone's 3.
        for (float scale : {1.0f, 1170.0f / 768, 2.0f, 3.0f}) {
            SCOPED_TRACE(scale);
            ASSERT_TRUE(text.render(font, 40, line, rendered, error, scale)) << error;
            EXPECT_EQ(rendered.width, measured.width);
            EXPECT_EQ(rendered.height, measured.height);
            EXPECT_EQ(rendered.columns, static_cast<int>(std::ceil(measured.width * scale - 1e-3)));
            EXPECT_EQ(rendered.rows, static_cast<int>(std::ceil(measured.height * scale - 1e-3)));
            ASSERT_EQ(rendered.coverage.size(), static_cast<std::size_t>(rendered.columns * rendered.rows));
            // The glyphs leave ink in the line.
            std::size_t ink = 0;
            for (const auto c : rendered.coverage) ink += c > 128;
            EXPECT_GT(ink, rendered.coverage.size() / 50);
        }
    }
    FreeTypeText::Line none;
    std::string error;
    // An empty line has no width but the font's height, measured or rendered.
    ASSERT_TRUE(text.render(font, 40, "", none, error)) << error;
    EXPECT_EQ(none.width, 0);
    EXPECT_GE(none.height, 40);
    EXPECT_FALSE(text.render(std::string(HIDDEN_TEN_ASSET_DIR) + "/no-such-font.ttf", 40, "x", none, error));
    EXPECT_NE(error.find("cannot open font"), std::string::npos);
}

namespace {

// Records the scale each line of text is rasterised at, and keeps a weak hold on each
// texture it hands out, to count those still alive.
class TextRecorder : public HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    std::shared_ptr<Texture> renderText(const std::string& fontPath, int size, const std::string& text,
                                        std::string& error, float scale = 1) override {
        auto texture = HeadlessBackend::renderText(fontPath, size, text, error, scale);
        scales.push_back(scale);
        textures.push_back(texture);
        return texture;
    }
    std::size_t alive() const {
        std::size_t n = 0;
        for (const auto& t : textures) n += !t.expired();
        return n;
    }
    std::vector<float> scales;
    std::vector<std::weak_ptr<Texture>> textures;
};

}  // namespace

// A label is rasterised at the frame's pixels per design unit from the start, again
// when the frame changes size (once, at its next draw), and never otherwise; it holds
// one texture whatever the resizes, and its size in design units stays.
TEST(Label, RasterisesAtTheFramesScaleAndAgainOnlyWhenItChanges) {
    TextRecorder backend({1536, 1152});
    Director director(backend);
    setLogQuiet(true);
    director.assets().setRoot(HIDDEN_TEN_ASSET_DIR);
    director.setView("test");
    director.view()->setDesignResolution(1024, 768, ResolutionPolicy::FixedHeight);
    auto scene = Scene::create();
    Label* label = scene->addChild(Label::create("00:58", "Arial.ttf", 30));
    director.runWithScene(std::move(scene));
    ASSERT_EQ(backend.scales, std::vector<float>{1.5f});
    const Size designSize = label->contentSize();

    for (int f = 0; f < 3; ++f) director.frame(kFrameStep60Hz);
    EXPECT_EQ(backend.scales.size(), 1u) << "no new raster while the frame stays";

    // The running scene keeps its design space: fitted to 2048 x 1536 it has 2 pixels
    // a unit, then 3 on a 3072 x 2304 frame.
    for (float scale : {2.0f, 3.0f, 1.0f}) {
        // A host's resize: the backend's frame changes and its Resize event reaches the director.
        backend.requestFrameSize({1024 * scale, 768 * scale});
        InputEvent resized;
        while (backend.pollEvent(resized)) director.setFrameSize({resized.x, resized.y});
        director.frame(kFrameStep60Hz);
        director.frame(kFrameStep60Hz);
        EXPECT_EQ(backend.scales.back(), scale);
        EXPECT_EQ(label->contentSize(), designSize);
    }
    EXPECT_EQ(backend.scales.size(), 4u);
    EXPECT_EQ(backend.alive(), 1u);

    // New text is rasterised at the scale of the last draw.
    label->setText("00:57");
    EXPECT_EQ(backend.scales.back(), 1.0f);
    EXPECT_EQ(backend.alive(), 1u);
}

// Glyphs rendered ahead leave a later line exactly as a fresh cache renders it; a font
// not in yet (a browser still fetching it) is waited for rather than failed for good,
// and a broken one is done with at once.
TEST(FreeTypeText, GlyphsRenderedAheadGiveTheSameLineAndWaitForTheirFont) {
    MemoryFiles files;
    FreeTypeText ahead(files);
    const float scale = 1170.0f / 768;
    EXPECT_FALSE(ahead.prepare("fonts/Arial.ttf", 30, "0", scale));
    files.addAsset("fonts", "Arial.ttf");
    for (const char glyph : std::string("0123456789:+-"))
        EXPECT_TRUE(ahead.prepare("fonts/Arial.ttf", 30, {glyph}, scale));
    FreeTypeText fresh(files);
    for (const char* text : {"01:00", "-5", "+10", "1234567890"}) {
        SCOPED_TRACE(text);
        FreeTypeText::Line expected, line;
        std::string error;
        ASSERT_TRUE(fresh.render("fonts/Arial.ttf", 30, text, expected, error, scale)) << error;
        ASSERT_TRUE(ahead.render("fonts/Arial.ttf", 30, text, line, error, scale)) << error;
        EXPECT_EQ(line.width, expected.width);
        EXPECT_EQ(line.columns, expected.columns);
        EXPECT_EQ(line.rows, expected.rows);
        EXPECT_EQ(line.coverage, expected.coverage);
    }
    files.files["fonts/broken.ttf"] = "not a font";
    EXPECT_TRUE(ahead.prepare("fonts/broken.ttf", 30, "0", scale));
    FreeTypeText::Line none;
    std::string error;
    EXPECT_FALSE(ahead.render("fonts/broken.ttf", 30, "0", none, error));
}

namespace {

// Notes each glyph the director has rendered ahead; the font is there once `ready`.
class GlyphsAheadRecorder : public HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    bool prepareText(const std::string& fontPath, int size, const std::string& text, float scale) override {
        if (!ready) return false;
        glyphs.push_back(fontPath + " " + std::to_string(size) + " " + text);
        scales.push_back(scale);
        return true;
    }
    bool ready = false;
    std::vector<std::string> glyphs;
    std::vector<float> scales;
};

}  // namespace

// Glyphs go ahead a few a frame, a whole code point each, at the frame's pixels per
// design unit, from the frame after the request on and only once their font is in.
TEST(Director, RendersGlyphsAheadAFewAFrameOnceTheirFontIsIn) {
    GlyphsAheadRecorder backend({1536, 1152});
    Director director(backend);
    setLogQuiet(true);
    director.assets().setRoot("assets");
    director.setView("test");
    director.view()->setDesignResolution(1024, 768, ResolutionPolicy::FixedHeight);
    director.runWithScene(Scene::create());
    director.renderGlyphsAhead("Arial.ttf", 30, "1\xC3\xA9:");  // "1é:"
    director.renderGlyphsAhead("Other.ttf", 12, "x");
    director.frame(kFrameStep60Hz);
    director.renderGlyphsAhead("Arial.ttf", 30, "1\xC3\xA9:");  // still waiting: not queued twice
    director.frame(kFrameStep60Hz);
    EXPECT_TRUE(backend.glyphs.empty());
    backend.ready = true;
    static_assert(Director::kGlyphsAheadPerFrame == 2);
    const std::vector<std::vector<std::string>> byFrame = {
        {"assets/Arial.ttf 30 1", "assets/Arial.ttf 30 \xC3\xA9"},
        {"assets/Arial.ttf 30 1", "assets/Arial.ttf 30 \xC3\xA9", "assets/Arial.ttf 30 :", "assets/Other.ttf 12 x"},
        {"assets/Arial.ttf 30 1", "assets/Arial.ttf 30 \xC3\xA9", "assets/Arial.ttf 30 :", "assets/Other.ttf 12 x"},
    };
    for (const auto& expected : byFrame) {
        director.frame(kFrameStep60Hz);
        EXPECT_EQ(backend.glyphs, expected);
    }
    EXPECT_EQ(backend.scales, std::vector<float>(4, 1.5f));
}
