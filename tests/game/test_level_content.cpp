// The level table's picture names. Where the objects lie (on screen, above the panel,
// apart from each other) is tested with their real pictures in the asset tests.
#include <gtest/gtest.h>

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
