/*
 * Checks how a View turns a frame in pixels and a design of 1024 x 768 units into a visible size
 * and a scale for each axis. The first two tests walk a table of frames with a new View for each
 * row; the last one keeps a single View and changes its frame and policy in turn, so each step has
 * to recompute from what the View already holds.
 */
#include <gtest/gtest.h>

#include "engine/View.h"

using namespace engine;

namespace {

TEST(View, FixedHeightKeepsTheDesignHeightAndWidensToTheFrame) {
    struct Case {
        Size frame;
        Size visible;
        float scale;
    };
    const Case cases[] = {
        {{1024, 768}, {1024, 768}, 1.0f},        {{1366, 768}, {1366, 768}, 1.0f},
        {{1920, 1080}, {1366, 768}, 1.40625f},                                           // 1365.33 rounds up
        {{2560, 1600}, {1229, 768}, 2.0833333f},                                         // 1228.8 rounds up
        {{800, 600}, {1024, 768}, 0.78125f},     {{768, 1024}, {576, 768}, 1.3333333f},  // exact: no extra column
    };
    for (const Case& c : cases) {
        View view("test", c.frame);
        // The height alone sets the scale of both axes: 1080 / 768 = 1.40625, and 1920 / 1.40625 =
        // 1365.33 gives 1366 columns.
        view.setDesignResolution(1024, 768, ResolutionPolicy::FixedHeight);
        EXPECT_EQ(view.visibleSize(), c.visible) << c.frame.width << "x" << c.frame.height;
        // The design size follows the widened width too; it does not stay at the 1024 passed in.
        EXPECT_EQ(view.designSize(), c.visible);
        EXPECT_FLOAT_EQ(view.scaleX(), c.scale);
        EXPECT_FLOAT_EQ(view.scaleY(), c.scale);
        EXPECT_EQ(view.visibleOrigin(), (Vec2{0, 0}));
    }
}

// Keep: whatever the game's policy, the design is shown whole at one scale.
TEST(View, KeepShapeShowsTheDesignSizeAtOneScale) {
    struct Case {
        Size frame;
        float scale;
    };
    const Case cases[] = {
        {{1560, 720}, 0.9375f},  // 19.5:9 phone: bars at the sides
        {{2532, 1170}, 1.5234375f},
        {{1024, 768}, 1.0f},
        {{768, 1024}, 0.75f},  // portrait: bars above and below
    };
    for (const Case& c : cases) {
        View view("test", c.frame, PictureShape::Keep);
        view.setDesignResolution(1024, 768, ResolutionPolicy::FixedHeight);
        EXPECT_EQ(view.visibleSize(), (Size{1024, 768})) << c.frame.width << "x" << c.frame.height;
        // The smaller of the two ratios wins: for 1560 x 720 that is 720 / 768 = 0.9375, not 1560
        // / 1024 = 1.52.
        EXPECT_FLOAT_EQ(view.scaleX(), c.scale);
        EXPECT_FLOAT_EQ(view.scaleY(), c.scale);
        // The requested policy stays stored while Keep overrides its effect, so a later switch to
        // Stretch can bring it back.
        EXPECT_EQ(view.policy(), ResolutionPolicy::FixedHeight);
    }
    // Switched at run time: back to the game's fixed height.
    View view("test", {1560, 720}, PictureShape::Keep);
    view.setDesignResolution(1024, 768, ResolutionPolicy::FixedHeight);
    view.setPictureShape(PictureShape::Stretch);
    // 720 / 768 = 0.9375, and 1560 / 0.9375 = 1664.
    EXPECT_EQ(view.visibleSize(), (Size{1664, 768}));
}

TEST(View, FollowsFrameChangesAndOtherPolicies) {
    View view("test", {1024, 768});
    view.setDesignResolution(1024, 768, ResolutionPolicy::FixedHeight);
    // The design resolution is not set again, so the View must work out the new size from the
    // stored policy.
    view.setFrameSize({1920, 1080});
    EXPECT_EQ(view.visibleSize(), (Size{1366, 768}));

    view.setDesignResolution(1024, 768, ResolutionPolicy::FixedWidth);
    // Now the width sets the scale: 1920 / 1024 = 1.875, and 1080 / 1.875 = 576.
    EXPECT_EQ(view.visibleSize(), (Size{1024, 576}));
    view.setDesignResolution(1024, 768, ResolutionPolicy::ShowAll);
    EXPECT_EQ(view.visibleSize(), (Size{1024, 768}));
    EXPECT_FLOAT_EQ(view.scaleX(), 1.40625f);
    view.setDesignResolution(1024, 768, ResolutionPolicy::ExactFit);
    // ExactFit scales each axis by its own ratio, 1920 / 1024 and 1080 / 768, so the picture may
    // be distorted.
    EXPECT_FLOAT_EQ(view.scaleX(), 1.875f);
    EXPECT_FLOAT_EQ(view.scaleY(), 1.40625f);

    // Without a design resolution one unit is one pixel.
    View bare("bare", {640, 480});
    EXPECT_EQ(bare.visibleSize(), (Size{640, 480}));
}

}  // namespace
