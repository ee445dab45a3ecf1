// Atlas pages' cells (the browser's drawing packs small pictures into them): cells in
// use never overlap and stay inside their page, given-back cells are taken again, and
// scene after scene of the same pictures needs no more pages than the first.
#include <gtest/gtest.h>

#include <vector>

#include "AtlasCells.h"

using engine::AtlasCells;

namespace {

bool overlap(const AtlasCells::Cell& a, const AtlasCells::Cell& b) {
    return a.page == b.page && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// A scene's small pictures: interface, thumbnails, labels, particles, the white texel.
const std::vector<std::pair<int, int>> kScene = {{1024, 115}, {72, 72}, {72, 72},   {116, 54},  {67, 54},
                                                 {90, 90},    {60, 60}, {128, 128}, {106, 100}, {106, 100},
                                                 {106, 100},  {64, 64}, {1, 1},     {300, 41},  {512, 200}};

}  // namespace

TEST(AtlasCells, CellsInUseNeverOverlapAndStayInTheirPage) {
    AtlasCells atlas(1024);
    std::vector<AtlasCells::Cell> cells;
    bool fresh = false;
    for (int round = 0; round < 6; ++round)
        for (const auto& [w, h] : kScene) {
            const AtlasCells::Cell c = atlas.take(w, h, fresh);
            EXPECT_GE(c.w, w);
            EXPECT_GE(c.h, h);
            EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x + c.w <= 1024 && c.y + c.h <= 1024) << c.x << "," << c.y;
            for (const AtlasCells::Cell& other : cells) EXPECT_FALSE(overlap(c, other)) << w << "x" << h;
            cells.push_back(c);
        }
    EXPECT_GT(atlas.pages(), 1u) << "six scenes' pictures fill more than one page";
}

TEST(AtlasCells, GivenBackCellsAreTakenAgainAndPagesStayFlatOverScenes) {
    AtlasCells atlas(1024);
    bool fresh = false;
    std::vector<AtlasCells::Cell> kept = {atlas.take(64, 64, fresh)};  // a picture every scene shares
    EXPECT_TRUE(fresh);
    std::size_t pagesAfterFirst = 0;
    for (int scene = 0; scene < 20; ++scene) {
        std::vector<AtlasCells::Cell> cells;
        bool allFresh = true;
        for (const auto& [w, h] : kScene) {
            cells.push_back(atlas.take(w, h, fresh));
            allFresh = allFresh && fresh;
        }
        // the first scene's cells are new texels; later ones hold the scene before's
        EXPECT_EQ(allFresh, scene == 0) << "scene " << scene;
        if (scene == 0) pagesAfterFirst = atlas.pages();
        EXPECT_EQ(atlas.pages(), pagesAfterFirst) << "scene " << scene;
        for (const AtlasCells::Cell& c : cells) atlas.give(c);
    }
    // a page without a cell in use starts empty: a large picture finds its room again
    for (const AtlasCells::Cell& c : kept) atlas.give(c);
    const AtlasCells::Cell big = atlas.take(360, 360, fresh);
    EXPECT_EQ(big.page, 0u);
    EXPECT_FALSE(fresh);
}

TEST(AtlasCells, AdmitsPicturesOfAtMostAnEighthOfAPage) {
    const AtlasCells atlas(1024);
    EXPECT_TRUE(atlas.admits(1, 1));
    EXPECT_TRUE(atlas.admits(1024, 128));
    EXPECT_FALSE(atlas.admits(1024, 129));
    EXPECT_FALSE(atlas.admits(1025, 1));
    EXPECT_FALSE(atlas.admits(1024, 768));  // a level's backdrop has a texture of its own
    EXPECT_FALSE(atlas.admits(0, 10));
}
