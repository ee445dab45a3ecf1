// Text labels in the committed TrueType font.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/FreeTypeText.h"
#include "engine/Label.h"
#include "support/HeadlessRun.h"

using namespace engine;

namespace {

TEST(Label, SizeFollowsItsText) {
    // The font is a committed asset: without it this fails rather than skips.
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(HIDDEN_TEN_ASSET_DIR) + "/Arial.ttf"));
    HeadlessRun run;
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
        ASSERT_TRUE(text.render(font, 40, line, rendered, error)) << error;
        EXPECT_EQ(rendered.width, measured.width);
        EXPECT_EQ(rendered.height, measured.height);
        ASSERT_EQ(rendered.coverage.size(), static_cast<std::size_t>(rendered.width * rendered.height));
        // The glyphs leave ink in the line.
        std::size_t ink = 0;
        for (const auto c : rendered.coverage) ink += c > 128;
        EXPECT_GT(ink, rendered.coverage.size() / 50);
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
