#pragma once
#include <array>

#include "engine/Geometry.h"

// Where the screens put what a player taps (design units: 1024 x 768, y up) and the
// level layer's state codes. The scenes build from these; the players that drive the
// game (the demo, the monkey, the test tour) aim at them and read the codes.
namespace layout {

// Title scene.
inline constexpr engine::Vec2 kTitlePlay{170, 227};

// Level select scene: the return and page buttons, and the five level slots of a page.
inline constexpr engine::Vec2 kSelectReturn{539, 112};
inline constexpr engine::Vec2 kSelectNext{632, 112};
inline constexpr engine::Vec2 kSelectBack{445, 112};
inline constexpr std::array<engine::Vec2, 5> kSelectSlots{{{210, 513}, {541, 399}, {840, 494}, {239, 224}, {839, 203}}};
// Where the second page's levels wait right of the screen after a return to page 1.
inline constexpr float kSelectRightOfScreenX = 1500;

// Level scene: the hint eye and the home, pause and sound buttons in the bottom panel.
inline constexpr engine::Vec2 kLevelHintEye{76.717323f, 55.540611f};
inline constexpr engine::Vec2 kLevelHome{814.511841f, 75.50779f};
inline constexpr engine::Vec2 kLevelPause{892.391968f, 75.50779f};
inline constexpr engine::Vec2 kLevelSound{970.272034f, 75.50779f};

// The one button of each level popup: pause (resume), completion (continue) and game
// over (restart).
inline constexpr engine::Vec2 kPopupResume{512, 250};
inline constexpr engine::Vec2 kPopupContinue{512, 280};
inline constexpr engine::Vec2 kPopupRestart{512, 300};

// Level layer state: each objectState entry is kObjectNotFound or kObjectFound, and a
// found object's picture is moved to kFoundObjectAt (layer coordinates, off screen).
// groupFound counts the finds of objects 1-5 and becomes kSecondGroupActive once
// objects 6-10 can be found.
inline constexpr int kObjectNotFound = 100;
inline constexpr int kObjectFound = 101;
inline constexpr int kSecondGroupActive = 1000;
inline constexpr engine::Vec2 kFoundObjectAt{10000, 10000};

}  // namespace layout
