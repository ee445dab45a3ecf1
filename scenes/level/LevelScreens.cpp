/*
 * Maps a level number to a new scene through a table of factories built at compile time, one for
 * each LevelScreen class. The table follows kLevelCount, so a new content row needs no edit here.
 */
#include "scenes/level/LevelScreens.h"

#include <array>
#include <utility>

#include "engine/Log.h"
#include "scenes/SceneWithLayer.h"

template <int N>
std::unique_ptr<engine::Scene> LevelScreen<N>::createScene() {
    return sceneWithLayer<LevelScreen<N>>("level");
}

namespace {

using SceneFactory = std::unique_ptr<engine::Scene> (*)();

// The scene factory of every row of the level content table, level 1 first.
template <int... I>
constexpr std::array<SceneFactory, sizeof...(I)> factoriesOf(std::integer_sequence<int, I...>) {
    // The sequence counts from 0 and levels from 1, so I = 0 yields LevelScreen<1>.
    return {&LevelScreen<I + 1>::createScene...};
}
constexpr auto kFactories = factoriesOf(std::make_integer_sequence<int, kLevelCount>{});

}  // namespace

std::string levelClassName(int level) { return "LevelScreen_" + std::to_string(level); }

std::unique_ptr<engine::Scene> createLevelScene(int level) {
    if (level < 1 || level > kLevelCount) {
        engine::logDebug("level", "no level %d; opening level 1", level);
        level = 1;
    }
    return kFactories[static_cast<std::size_t>(level - 1)]();
}
