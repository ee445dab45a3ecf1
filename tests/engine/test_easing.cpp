#include <gtest/gtest.h>

#include <cmath>

#include "EasingReference.h"
#include "engine/Easing.h"

namespace {

TEST(Easing, BothCurvesMatchThePublishedFormulasAtSamplePoints) {
    // The points either side of the bounce arcs' joins and the back curve's overshoot
    // regions are where a wrong constant shows.
    const double points[] = {0,   0.05,     0.1,  0.2, 0.25,       0.3, 1 / 2.75, 0.4,  0.5, 0.6,
                             0.7, 2 / 2.75, 0.75, 0.8, 2.5 / 2.75, 0.9, 0.95,     0.99, 1};
    for (double t : points) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(engine::easeBounceOut(static_cast<float>(t)), easing_reference::bounceOut(t), 2e-6);
        EXPECT_NEAR(engine::easeBackInOut(static_cast<float>(t)), easing_reference::backInOut(t), 2e-6);
    }
}

TEST(Easing, EndpointsAreExactAndBackInOutOvershootsBothWays) {
    EXPECT_EQ(engine::easeBounceOut(0.0f), 0.0f);
    EXPECT_EQ(engine::easeBounceOut(1.0f), 1.0f);
    EXPECT_EQ(engine::easeBackInOut(0.0f), 0.0f);
    EXPECT_EQ(engine::easeBackInOut(1.0f), 1.0f);
    EXPECT_EQ(engine::easeBackInOut(0.5f), 0.5f);

    // Pulls back below 0 early and overshoots above 1 late, by about 10 % (the amount
    // the 2.5949095 overshoot gives), symmetric about the middle.
    float low = 1, high = 0;
    for (int i = 0; i <= 1000; ++i) {
        const float v = engine::easeBackInOut(static_cast<float>(i) / 1000.0f);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_NEAR(low, -0.0999, 1e-3);
    EXPECT_NEAR(high, 1.0999, 1e-3);
    for (float t : {0.1f, 0.2f, 0.35f})
        EXPECT_NEAR(engine::easeBackInOut(t) + engine::easeBackInOut(1 - t), 1.0f, 1e-5);

    // Bounce-out never leaves [0, 1] and touches 1 at each arc's end.
    for (int i = 0; i <= 1000; ++i) {
        const float v = engine::easeBounceOut(static_cast<float>(i) / 1000.0f);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f + 1e-6f);
    }
    EXPECT_NEAR(engine::easeBounceOut(1 / 2.75f), 1.0f, 1e-6);
    EXPECT_NEAR(engine::easeBounceOut(2 / 2.75f - 1e-6f), 1.0f, 1e-4);
}

}  // namespace
