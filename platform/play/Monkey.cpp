#include "platform/play/Monkey.h"

#include <array>

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Listeners.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "scenes/DesignSpace.h"
#include "scenes/level/LevelLayer.h"
#include "scenes/level/content/LevelContent.h"

namespace {

using engine::TouchPhase;
using engine::Vec2;

// Places worth mashing on each screen (design units).
constexpr std::array<Vec2, 1> kTitleTargets{{{170, 227}}};
constexpr std::array<Vec2, 8> kSelectTargets{
    {{539, 112}, {632, 112}, {445, 112}, {210, 513}, {541, 399}, {840, 494}, {239, 224}, {839, 203}}};
// Hint eye, home, pause, sound.
constexpr std::array<Vec2, 4> kLevelButtons{
    {{76.717323f, 55.540611f}, {814.511841f, 75.50779f}, {892.391968f, 75.50779f}, {970.272034f, 75.50779f}}};
// The buttons of the pause, completion and game-over popups.
constexpr std::array<Vec2, 3> kPopupButtons{{{512, 250}, {512, 280}, {512, 300}}};

const char* const kScenes[] = {"HelloWorld",    "Level_Screen",  "LevelScreen_1", "LevelScreen_2",
                               "LevelScreen_3", "LevelScreen_4", "LevelScreen_5", "LevelScreen_6",
                               "LevelScreen_7", "LevelScreen_8", "LevelScreen_9", "LevelScreen_10"};

LevelLayer* levelLayerOf(const engine::Scene* scene) { return scene ? scene->layerAs<LevelLayer>() : nullptr; }

bool popupUp(const LevelLayer& level) { return level.popupMenu && level.popupMenu->scaleX() != 0; }

template <typename T>
const T& pick(std::mt19937& rng, const T* items, std::size_t n) {
    return items[std::uniform_int_distribution<std::size_t>(0, n - 1)(rng)];
}

}  // namespace

Monkey::Monkey(std::uint32_t seed, long events, Hooks hooks)
    : seed_(seed), events_(events), hooks_(std::move(hooks)), rng_(seed) {}

void Monkey::touch(engine::Director& director, engine::TouchPhase phase, Vec2 window) {
    director.queueTouch(phase, window);
    ++sent_;
}

Vec2 Monkey::anywhere(engine::Director& director) {
    const engine::Size frame = director.view() ? director.view()->frameSize() : engine::Size{1024, 768};
    // A little outside the window too: a finger can slide off the edge.
    std::uniform_real_distribution<float> x(-10, frame.width + 10), y(-10, frame.height + 10);
    return {x(rng_), y(rng_)};
}

// A window point on something the running screen shows as tappable, a little off
// centre now and then, as a finger lands.
Vec2 Monkey::target(engine::Director& director, engine::Scene* scene) {
    const std::string screen = scene ? scene->className() : "";
    Vec2 design{512, 384};
    bool jitter = std::uniform_int_distribution<int>(0, 2)(rng_) == 0;
    if (screen == "HelloWorld") {
        design = kTitleTargets[0];
    } else if (screen == "Level_Screen") {
        design = pick(rng_, kSelectTargets.data(), kSelectTargets.size());
    } else if (LevelLayer* level = levelLayerOf(scene)) {
        const int roll = std::uniform_int_distribution<int>(0, 99)(rng_);
        if (popupUp(*level) && roll < 70) {
            design = pick(rng_, kPopupButtons.data(), kPopupButtons.size());
        } else if (roll < (mood_ == Mood::Finder ? 97 : 75)) {
            // An object of the level, found or not, where it was placed.
            const auto& o = levelContent(level->levelNumber()).objects;
            const HiddenObject& object = pick(rng_, o.data(), o.size());
            design = {object.designX, object.designY};
        } else {
            // Home (the second button) only while mashing: the other moods stay in the
            // level until it ends.
            design = pick(rng_, kLevelButtons.data(), kLevelButtons.size());
            if (mood_ != Mood::Masher && design.x == kLevelButtons[1].x) design = kLevelButtons[2];
            jitter = false;
        }
    }
    if (jitter) {
        std::uniform_real_distribution<float> wobble(-25, 25);
        design.x += wobble(rng_);
        design.y += wobble(rng_);
    }
    return director.worldToWindow(designToVisible(director.visibleSize(), design));
}

void Monkey::send(engine::Director& director) {
    const int roll = std::uniform_int_distribution<int>(0, 99)(rng_);
    engine::Scene* scene = director.runningScene();
    LevelLayer* level = levelLayerOf(scene);
    if (events_ - sent_ < 2) {  // no room for a tap or a background and back: a quiet frame
        ++sent_;
        return;
    }
    // Each new scene gets a mood: mostly mashing; now and then a player who only looks
    // for objects (and so completes levels) or one who waits (and so runs out of time).
    if (scene != moodScene_) {
        moodScene_ = scene;
        const int m = std::uniform_int_distribution<int>(0, 19)(rng_);
        mood_ = !level || m < 15 ? Mood::Masher : m < 18 ? Mood::Finder : Mood::Idler;
    }
    if (mood_ == Mood::Idler && roll < 90 && !(level && popupUp(*level))) {
        ++sent_;  // a frame with nothing new: the countdown runs
        return;
    }

    // The app goes to the background, a finger down or not.
    if (roll >= 97) {
        if (hooks_.background) hooks_.background();
        inBackground_ = true;
        backgroundFrames_ = std::uniform_int_distribution<int>(1, 120)(rng_);
        ++counts_.backgrounds;
        ++sent_;
        return;
    }
    if (dragging_) {  // a held touch goes on for a few frames, then ends or is cancelled
        if (roll < 55) {
            const bool far = roll < 15;
            std::uniform_real_distribution<float> step(-30, 30);
            dragAt_ = far ? anywhere(director) : Vec2{dragAt_.x + step(rng_), dragAt_.y + step(rng_)};
            touch(director, TouchPhase::Moved, dragAt_);
        } else if (roll < 65) {
            // A frame with the finger held still.
            ++sent_;
        } else if (roll < 88) {
            touch(director, TouchPhase::Ended, dragAt_);
            dragging_ = false;
        } else {
            touch(director, TouchPhase::Cancelled, dragAt_);
            ++counts_.cancels;
            dragging_ = false;
        }
        return;
    }
    if (roll < 50) {  // a tap on something worth tapping: down and up before one frame
        const Vec2 at = target(director, scene);
        touch(director, TouchPhase::Began, at);
        touch(director, TouchPhase::Ended, at);
        ++counts_.targetedTaps;
    } else if (roll < 68) {  // a tap anywhere
        const Vec2 at = anywhere(director);
        touch(director, TouchPhase::Began, at);
        touch(director, TouchPhase::Ended, at);
        ++counts_.randomTaps;
    } else if (roll < 80) {  // a touch that stays down: a press, a drag or a cancel follows
        dragAt_ = roll < 74 ? target(director, scene) : anywhere(director);
        touch(director, TouchPhase::Began, dragAt_);
        dragging_ = true;
        ++counts_.drags;
    } else if (roll < 84) {  // a cancel with no touch down
        touch(director, TouchPhase::Cancelled, anywhere(director));
        ++counts_.cancels;
    } else if (roll < 91) {
        director.queueKeyReleased(engine::kKeyBack);
        ++counts_.backKeys;
        ++sent_;
    } else if (roll < 92) {
        director.queueKeyReleased(std::uniform_int_distribution<int>(0, 200)(rng_));
        ++counts_.otherKeys;
        ++sent_;
    } else {
        ++sent_;  // a frame with nothing new: time passes
    }
}

bool Monkey::beforeFrame(engine::Director& director) {
    if (sent_ >= events_) return false;
    if (inBackground_) {
        if (--backgroundFrames_ <= 0) {
            if (hooks_.foreground) hooks_.foreground();
            inBackground_ = false;
            ++sent_;
        }
        return true;
    }
    // Bursts: now and then several events land before one frame.
    const int roll = std::uniform_int_distribution<int>(0, 19)(rng_);
    const int burst = roll == 0 ? 8 : roll < 3 ? 3 : 1;
    if (burst > 1) ++counts_.bursts;
    for (int i = 0; i < burst && !inBackground_ && sent_ < events_; ++i) send(director);
    return true;
}

bool Monkey::fail(const std::string& invariant) {
    failure_ = "monkey: seed " + std::to_string(seed_) + ", event " + std::to_string(sent_) + ": " + invariant;
    return false;
}

bool Monkey::check(engine::Director& director) {
    engine::Scene* scene = director.runningScene();
    if (!scene) return fail("no running scene");
    const std::string screen = scene->className();
    bool known = false;
    for (const char* name : kScenes) known = known || screen == name;
    if (!known) return fail("the running scene is " + screen);
    // The outgoing scene is alive while the incoming one is made, so a new scene never
    // has the address of the one it replaces.
    if (scene != lastScene_) {
        if (lastSceneName_.rfind("LevelScreen_", 0) == 0) {
            if (screen == "Level_Screen") ++counts_.completions;
            if (screen == lastSceneName_) ++counts_.restarts;
        }
        lastScene_ = scene;
        lastSceneName_ = screen;
        ++sceneChanges_;
        if (director.isPaused()) return fail("scene " + screen + " started with the engine paused");
    }

    LevelLayer* level = levelLayerOf(scene);
    if (!level) return true;
    if (!((level->groupFound >= 0 && level->groupFound <= 5) || level->groupFound == 1000))
        return fail("groupFound is " + std::to_string(level->groupFound));
    if (level->foundTotal < 0 || level->foundTotal > 5)
        return fail("foundTotal is " + std::to_string(level->foundTotal));
    if (level->groupFound != 1000 && level->foundTotal != 0)
        return fail("foundTotal is " + std::to_string(level->foundTotal) + " while groupFound is " +
                    std::to_string(level->groupFound));
    int finds = 0;
    for (int k = 0; k < 10; ++k) {
        const int state = level->objectState[k];
        if (state != 100 && state != 101) return fail("objectState[" + std::to_string(k) + "] is " + std::to_string(state));
        const Vec2 p = level->objectSprites[k]->position();
        const bool away = p.x == 10000 && p.y == 10000;
        if ((state == 101) != away)
            return fail("objectState[" + std::to_string(k) + "] is " + std::to_string(state) +
                        (away ? " but the object is at (10000, 10000)" : " but the object is still in the picture"));
        finds += state == 101;
    }
    // Every miss leaves its floating "-5" in the layer until the scene goes (the score
    // label itself may read "-5" too).
    int misses = 0;
    for (engine::Node* child : level->childrenInDrawOrder())
        if (auto* label = dynamic_cast<engine::Label*>(child); label && label != level->scoreLabel && label->text() == "-5")
            ++misses;
    if (level->score != 10 * finds - 5 * misses)
        return fail("score is " + std::to_string(level->score) + " after " + std::to_string(finds) + " finds and " +
                    std::to_string(misses) + " misses");
    if (level->secondsLeft < 0 || level->secondsLeft > 60)
        return fail("secondsLeft is " + std::to_string(level->secondsLeft));
    // A popup button that leaves the scene resumes the layer's touches and asks for the
    // next scene, which starts at the next frame run, before any touch is dispatched:
    // only a second frame run in that state lets a touch through. In the background no
    // frame runs.
    const bool popupWithTouches = popupUp(*level) && !level->listenersPaused();
    if (director.isAnimating()) {
        if (popupWithTouches && openPopupWithTouches_ == level)
            return fail("a popup is up but the level layer takes touches");
        openPopupWithTouches_ = popupWithTouches ? level : nullptr;
    }
    return true;
}
