/*
 * Builds the table of levels once, on the first request, and hands out const references into it.
 * Names are formed from level and object numbers while positions come from a constant array, and
 * the two are joined by the same 1-based numbers shifted down by one. The table is never changed
 * after it is built, so callers share its rows without copying them.
 */
#include "scenes/level/content/LevelContent.h"

#include <cstdio>
#include <iterator>

#include "engine/Log.h"

namespace {

struct Position {
    float x, y;
};

// Design positions of objects 1..10, one row per level.
// clang-format off
constexpr Position kPositions[][10] = {
    {{293, 194}, {616, 482}, {625, 187}, {607, 303}, {941, 426}, {69, 177}, {437, 259}, {799, 534}, {80, 416}, {363, 325}},
    {{783, 172}, {884, 452}, {349, 562}, {205, 224}, {255, 480}, {672, 275}, {155, 314}, {927, 219}, {755, 485}, {48, 262}},
    {{897, 301}, {89, 374}, {621, 165}, {662, 301}, {558, 560}, {345, 497}, {305, 289}, {146, 163}, {488, 185}, {77, 292}},
    {{505, 485}, {803, 372}, {36, 519}, {548, 213}, {873, 614}, {399, 168}, {228, 349}, {275, 636}, {1000, 357}, {44, 291}},
    {{991, 257}, {603, 553}, {45, 210}, {851, 638}, {325, 615}, {353, 348}, {680, 171}, {939, 159}, {952, 468}, {44, 348}},
    {{212, 509}, {527, 216}, {63, 250}, {809, 271}, {730, 505}, {925, 631}, {523, 385}, {987, 256}, {229, 600}, {468, 495}},
    {{669, 423}, {110, 232}, {147, 640}, {707, 190}, {309, 208}, {873, 388}, {479, 159}, {990, 585}, {86, 511}, {739, 627}},
    {{598, 199}, {317, 560}, {828, 232}, {302, 321}, {124, 288}, {950, 390}, {169, 518}, {974, 213}, {613, 518}, {77, 376}},
    {{109, 348}, {522, 659}, {797, 176}, {411, 180}, {194, 614}, {362, 345}, {429, 535}, {785, 542}, {24, 515}, {649, 283}},
    {{161, 307}, {920, 636}, {443, 653}, {404, 266}, {974, 166}, {33, 148}, {796, 358}, {674, 142}, {67, 508}, {1002, 483}},
};
// clang-format on
static_assert(std::size(kPositions) == kLevelCount, "one row of positions for every level");

// "L<n>_<kind><kk>.png": the level without a leading zero, the object with two digits.
std::string pictureName(int level, const char* kind, int object) {
    // The longest name formed here, L10_object_10.png, has 17 characters and a terminator, so 32
    // bytes hold it. The return copies the buffer into a string.
    char buf[32];
    std::snprintf(buf, sizeof buf, "L%d_%s%02d.png", level, kind, object);
    return buf;
}

// "L<n>_bg.png".
std::string backgroundName(int level) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "L%d_bg.png", level);
    return buf;
}

std::array<LevelContent, kLevelCount> buildTable() {
    std::array<LevelContent, kLevelCount> table{};
    for (int n = 1; n <= kLevelCount; ++n) {
        LevelContent& row = table[n - 1];
        row.levelNumber = n;
        row.backgroundPicture = backgroundName(n);
        for (int k = 1; k <= 10; ++k) {
            // Level 3, object 2 reads kPositions[2][1], {89, 374}, and gets L3_object_02.png and
            // L3_thumb_02.png.
            const Position& p = kPositions[n - 1][k - 1];
            row.objects[k - 1] = {pictureName(n, "object_", k), pictureName(n, "thumb_", k), p.x, p.y};
        }
    }
    return table;
}

}  // namespace

const LevelContent& levelContent(int n) {
    // Initialised on the first call only; returned references stay valid for as long as the static
    // lives.
    static const std::array<LevelContent, kLevelCount> table = buildTable();
    if (n < 1 || n > kLevelCount) {
        // Logged before n is overwritten, so the message still shows the number asked for: 0 leads
        // to level 1, 12 to level 10.
        engine::logDebug("level", "no level %d; using level %d", n, n < 1 ? 1 : kLevelCount);
        n = n < 1 ? 1 : kLevelCount;
    }
    return table[n - 1];
}
