#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "scenes/level/content/LevelContent.h"

TEST(LevelContent, PictureNamesHaveNoLeadingZeroForTheLevelAndTwoDigitsForTheObject) {
    struct Case {
        int level, object;
        const char* background;
        const char* objectPicture;
        const char* thumbPicture;
    };
    const Case cases[] = {
        {1, 1, "L1_bg.png", "L1_object_01.png", "L1_thumb_01.png"},
        {1, 10, "L1_bg.png", "L1_object_10.png", "L1_thumb_10.png"},
        {3, 3, "L3_bg.png", "L3_object_03.png", "L3_thumb_03.png"},
        {10, 1, "L10_bg.png", "L10_object_01.png", "L10_thumb_01.png"},
        {10, 10, "L10_bg.png", "L10_object_10.png", "L10_thumb_10.png"},
    };
    for (const Case& c : cases) {
        const LevelContent& row = levelContent(c.level);
        EXPECT_EQ(row.levelNumber, c.level);
        EXPECT_EQ(row.backgroundPicture, c.background);
        EXPECT_EQ(row.objects[c.object - 1].objectPicture, c.objectPicture);
        EXPECT_EQ(row.objects[c.object - 1].thumbPicture, c.thumbPicture);
    }
}

TEST(LevelContent, EveryRowHasTenDistinctObjectsOnScreenAboveThePanel) {
    std::set<std::string> pictures;
    for (int n = 1; n <= kLevelCount; ++n) {
        const LevelContent& row = levelContent(n);
        ASSERT_EQ(row.objects.size(), 10u);
        std::set<std::pair<float, float>> positions;
        for (const HiddenObject& o : row.objects) {
            EXPECT_GE(o.designX, 24) << o.objectPicture;
            EXPECT_LE(o.designX, 1002) << o.objectPicture;
            EXPECT_GE(o.designY, 142) << o.objectPicture;
            EXPECT_LE(o.designY, 659) << o.objectPicture;
            EXPECT_EQ(o.designX, static_cast<float>(static_cast<int>(o.designX)));
            positions.insert({o.designX, o.designY});
            pictures.insert(o.objectPicture);
            pictures.insert(o.thumbPicture);
        }
        EXPECT_EQ(positions.size(), 10u) << "level " << n;
        pictures.insert(row.backgroundPicture);
    }
    EXPECT_EQ(pictures.size(), 210u);  // no name is shared between levels or kinds
}

TEST(LevelContent, PositionsMatchTheDesignedLayout) {
    struct Case {
        int level, object;
        float x, y;
    };
    const Case cases[] = {
        {1, 1, 293, 194}, {3, 3, 621, 165}, {4, 9, 1000, 357},
        {9, 9, 24, 515},  {9, 2, 522, 659}, {10, 10, 1002, 483}, {10, 8, 674, 142},
    };
    for (const Case& c : cases) {
        const HiddenObject& o = levelContent(c.level).objects[c.object - 1];
        EXPECT_EQ(o.designX, c.x) << c.level << "/" << c.object;
        EXPECT_EQ(o.designY, c.y) << c.level << "/" << c.object;
    }
}
