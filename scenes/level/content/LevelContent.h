#pragma once
#include <array>
#include <string>

// One hidden object of a level: its picture, its thumbnail in the bottom panel and
// the design position (1024 x 768 space, y up) of its picture's centre.
struct HiddenObject {
    std::string objectPicture;
    std::string thumbPicture;
    float designX;
    float designY;
};

// What is particular to one level: its background and its ten objects in order 1..10.
// Objects 1-5 form the first group, 6-10 the second.
struct LevelContent {
    int levelNumber;
    std::string backgroundPicture;
    std::array<HiddenObject, 10> objects;
};

// The levels, one row each: the level select's buttons and the level classes
// (LevelScreens.h) follow this count.
inline constexpr int kLevelCount = 10;

// The constant row of level n (1..10). Any other n is clamped into range with a log line.
const LevelContent& levelContent(int n);
