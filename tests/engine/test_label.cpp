// Text labels in the committed TrueType font.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
