/*
 * Plays a fixed script by sending touches to the host and stepping the caller's frame function.
 * Taps, waits and finds all advance the game through frames(), which also notes new scenes and
 * checks the invariants, so no frame of the tour goes unchecked. run() never asks the game whether
 * a step worked: each wait has to outlast the scene change or animation before it, or the next tap
 * lands on the wrong screen.
 */
#include "Tour.h"

#include "AssetCopy.h"
#include "engine/Scene.h"
#include "platform/play/WindowOfDesign.h"
#include "scenes/Layout.h"
#include "scenes/level/content/LevelContent.h"

namespace {
using engine::Vec2;
constexpr Vec2 kMiss{1000, 740};  // top right corner: no object of level 1 there
}  // namespace

Tour::Tour(GameHost& host, std::function<void()> frame)
    : host_(host), director_(host.director()), frame_(std::move(frame)) {}

const std::vector<std::string>& Tour::expectedScenes() {
    // LevelScreen_2 stands twice because the restart starts a new scene of the same class;
    // frames() tells scenes apart by address, not by name.
    static const std::vector<std::string> scenes{"HelloWorld",   "Level_Screen",  "LevelScreen_1",
                                                 "Level_Screen", "LevelScreen_2", "LevelScreen_2"};
    return scenes;
}

void Tour::frames(int n) {
    for (int i = 0; i < n; ++i) {
        frame_();
        if (const engine::Scene* scene = director_.runningScene(); scene && scene != lastScene_) {
            lastScene_ = scene;
            scenes_.push_back(scene->className());
        }
        // The first failure is kept: once it is set the checks stop, though the tour plays on.
        if (failure_.empty() && !checker_.check(director_)) failure_ = checker_.failure();
        if (afterFrame) afterFrame();
    }
}

void Tour::tap(Vec2 design) {
    const Vec2 at = windowOfDesign(director_, design);
    host_.apply({engine::InputEvent::Type::TouchDown, at.x, at.y});
    frames(1);
    host_.apply({engine::InputEvent::Type::TouchUp, at.x, at.y});
    frames(1);
}

// Both ends are included, counted from 0. Each find takes 20 frames: two for the tap and 18 for
// the wait.
void Tour::findAll(int level, int first, int last) {
    const LevelContent& content = levelContent(level);
    for (int i = first; i <= last; ++i) {
        const HiddenObject& o = content.objects[static_cast<std::size_t>(i)];
        tap({o.designX, o.designY});
        wait(0.3);
    }
}

void Tour::run() {
    wait(1.5);
    tap(layout::kTitlePlay);
    wait(1.0);
    tap(layout::kSelectNext);
    wait(0.6);
    tap(layout::kSelectBack);
    wait(0.6);
    tap(layout::kSelectSlots[0]);
    wait(2.5);  // the first thumbnails bounce in

    tap(layout::kLevelHintEye);
    wait(1.0);
    tap(kMiss);
    tap(layout::kLevelSound);  // off
    wait(0.2);
    tap(layout::kLevelSound);  // on again
    findAll(1, 0, 4);
    wait(1.5);  // the second group comes in
    tap(layout::kLevelPause);
    wait(0.5);
    tap(layout::kPopupResume);
    findAll(1, 5, 9);
    wait(1.5);  // the completion popup
    tap(layout::kPopupContinue);
    wait(1.0);

    tap(layout::kSelectSlots[1]);
    wait(63);  // the countdown runs out: game over
    tap(layout::kPopupRestart);
    wait(1.0);
}
