#include "platform/play/Monkey.h"

#include <array>

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Listeners.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "platform/play/WindowOfDesign.h"
#include "scenes/Layout.h"
#include "scenes/level/LevelLayer.h"
#include "scenes/level/LevelScreens.h"
#include "scenes/level/content/LevelContent.h"

namespace {

using engine::Vec2;

// Places worth mashing on each screen (design units).
constexpr std::array<Vec2, 8> kSelectTargets{layout::kSelectReturn,   layout::kSelectNext,     layout::kSelectBack,
                                             layout::kSelectSlots[0], layout::kSelectSlots[1], layout::kSelectSlots[2],
                                             layout::kSelectSlots[3], layout::kSelectSlots[4]};
constexpr std::array<Vec2, 4> kLevelButtons{layout::kLevelHintEye, layout::kLevelHome, layout::kLevelPause,
                                            layout::kLevelSound};
constexpr std::array<Vec2, 3> kPopupButtons{layout::kPopupResume, layout::kPopupContinue, layout::kPopupRestart};

// What one event is. A held touch moves (far or a little), is held still, ends or is
// cancelled; a free finger taps, presses (the touch stays down), cancels out of the blue
// or leaves the screen alone.
enum class Act {
    TargetedTap,
    RandomTap,
    PressOnTarget,
    PressAnywhere,
    MoveFar,
    MoveNear,
    Release,
    Cancel,
    BackKey,
    OtherKey,
    Background,
    Nothing,
};
template <class T>
struct Weighted {
    T what;
    double weight;
};

// The odds of each event, as parts of 100. Changing one weight changes only its own
// share against the rest of its table.
constexpr Weighted<Act> kFreeFinger[] = {
    {Act::TargetedTap, 50}, {Act::RandomTap, 18}, {Act::PressOnTarget, 6}, {Act::PressAnywhere, 6}, {Act::Cancel, 4},
    {Act::BackKey, 7},      {Act::OtherKey, 1},   {Act::Nothing, 5},       {Act::Background, 3},
};
constexpr Weighted<Act> kHeldFinger[] = {
    {Act::MoveFar, 15}, {Act::MoveNear, 40}, {Act::Nothing, 10},
    {Act::Release, 23}, {Act::Cancel, 9},    {Act::Background, 3},
};
// A player who waits touches nothing on the picture, so the countdown runs out; a
// popup's button takes the normal odds.
constexpr Weighted<Act> kIdlerFree[] = {
    {Act::Nothing, 95}, {Act::BackKey, 1}, {Act::OtherKey, 1}, {Act::Background, 3}};
constexpr Weighted<Act> kIdlerHeld[] = {{Act::Nothing, 90}, {Act::Cancel, 7}, {Act::Background, 3}};

template <class T, std::size_t N>
T draw(std::mt19937& rng, const Weighted<T> (&table)[N]) {
    std::array<double, N> weights{};
    for (std::size_t i = 0; i < N; ++i) weights[i] = table[i].weight;
    return table[std::discrete_distribution<std::size_t>(weights.begin(), weights.end())(rng)].what;
}

// How a player goes at a new level scene: mostly mashing; now and then one who only
// looks for objects (and so completes levels) or one who waits (and so runs out of time).
constexpr Weighted<Monkey::Mood> kMoods[] = {
    {Monkey::Mood::Masher, 15}, {Monkey::Mood::Finder, 3}, {Monkey::Mood::Idler, 2}};

// Where a targeted tap in a level lands, by a roll of 0..99: below kPopupButtonRoll a
// button of the popup (while one is up); then, below the mood's object roll, an object
// of the level; the rest a bottom-panel button. A finder hardly touches the panel.
constexpr int kPopupButtonRoll = 70;
constexpr int kObjectRoll = 75;
constexpr int kFinderObjectRoll = 97;

// Events sent before one frame: mostly one, now and then a burst.
constexpr Weighted<int> kBursts[] = {{1, 17}, {3, 2}, {8, 1}};

LevelLayer* levelLayerOf(const engine::Scene* scene) { return scene ? scene->layerAs<LevelLayer>() : nullptr; }

bool popupUp(const LevelLayer& level) { return level.popupMenu && level.popupMenu->scaleX() != 0; }

template <typename T>
const T& pick(std::mt19937& rng, const T* items, std::size_t n) {
    return items[std::uniform_int_distribution<std::size_t>(0, n - 1)(rng)];
}

bool knownScene(const std::string& name) {
    if (name == "HelloWorld" || name == "Level_Screen") return true;
    for (int n = 1; n <= kLevelCount; ++n)
        if (name == levelClassName(n)) return true;
    return false;
}

}  // namespace

Monkey::Monkey(std::uint32_t seed, long events, Input input)
    : seed_(seed), events_(events), input_(std::move(input)), rng_(seed) {}

void Monkey::touch(engine::InputEvent::Type type, Vec2 window) {
    input_({type, window.x, window.y});
    ++sent_;
}

void Monkey::key(int code) {
    engine::InputEvent e{engine::InputEvent::Type::KeyUp};
    e.key = code;
    input_(e);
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
        design = layout::kTitlePlay;
    } else if (screen == "Level_Screen") {
        design = pick(rng_, kSelectTargets.data(), kSelectTargets.size());
    } else if (LevelLayer* level = levelLayerOf(scene)) {
        const int roll = std::uniform_int_distribution<int>(0, 99)(rng_);
        if (popupUp(*level) && roll < kPopupButtonRoll) {
            design = pick(rng_, kPopupButtons.data(), kPopupButtons.size());
        } else if (roll < (mood_ == Mood::Finder ? kFinderObjectRoll : kObjectRoll)) {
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
    return windowOfDesign(director, design);
}

void Monkey::send(engine::Director& director) {
    engine::Scene* scene = director.runningScene();
    LevelLayer* level = levelLayerOf(scene);
    if (events_ - sent_ < 2) {  // no room for a tap or a background and back: a quiet frame
        ++sent_;
        return;
    }
    // Each new level scene gets a mood (kMoods); the menus are always mashed.
    if (scene != moodScene_) {
        moodScene_ = scene;
        mood_ = level ? draw(rng_, kMoods) : Mood::Masher;
    }
    const bool idling = mood_ == Mood::Idler && !(level && popupUp(*level));
    const Act act = dragging_ ? (idling ? draw(rng_, kIdlerHeld) : draw(rng_, kHeldFinger))
                              : (idling ? draw(rng_, kIdlerFree) : draw(rng_, kFreeFinger));
    switch (act) {
    case Act::Background:  // the app goes to the background, a finger down or not
        input_({engine::InputEvent::Type::Background});
        inBackground_ = true;
        backgroundFrames_ = std::uniform_int_distribution<int>(1, 120)(rng_);
        ++counts_.backgrounds;
        ++sent_;
        break;
    case Act::TargetedTap:  // down and up before one frame
    case Act::RandomTap: {
        const Vec2 at = act == Act::TargetedTap ? target(director, scene) : anywhere(director);
        touch(engine::InputEvent::Type::TouchDown, at);
        touch(engine::InputEvent::Type::TouchUp, at);
        ++(act == Act::TargetedTap ? counts_.targetedTaps : counts_.randomTaps);
        break;
    }
    case Act::PressOnTarget:  // a touch that stays down: a drag, a release or a cancel follows
    case Act::PressAnywhere:
        dragAt_ = act == Act::PressOnTarget ? target(director, scene) : anywhere(director);
        touch(engine::InputEvent::Type::TouchDown, dragAt_);
        dragging_ = true;
        ++counts_.drags;
        break;
    case Act::MoveFar:
        dragAt_ = anywhere(director);
        touch(engine::InputEvent::Type::TouchMove, dragAt_);
        break;
    case Act::MoveNear: {
        std::uniform_real_distribution<float> step(-30, 30);
        dragAt_ = {dragAt_.x + step(rng_), dragAt_.y + step(rng_)};
        touch(engine::InputEvent::Type::TouchMove, dragAt_);
        break;
    }
    case Act::Release:
        touch(engine::InputEvent::Type::TouchUp, dragAt_);
        dragging_ = false;
        break;
    case Act::Cancel:  // the held touch, or one out of the blue
        touch(engine::InputEvent::Type::TouchCancel, dragging_ ? dragAt_ : anywhere(director));
        dragging_ = false;
        ++counts_.cancels;
        break;
    case Act::BackKey:
        key(engine::kKeyBack);
        ++counts_.backKeys;
        break;
    case Act::OtherKey:
        key(std::uniform_int_distribution<int>(0, 200)(rng_));
        ++counts_.otherKeys;
        break;
    case Act::Nothing:  // a frame with nothing new (a finger held still): time passes
        ++sent_;
        break;
    }
}

bool Monkey::beforeFrame(engine::Director& director) {
    if (sent_ >= events_) return false;
    if (inBackground_) {
        if (--backgroundFrames_ <= 0) {
            input_({engine::InputEvent::Type::Foreground});
            inBackground_ = false;
            ++sent_;
        }
        return true;
    }
    // Bursts: now and then several events land before one frame.
    const int burst = draw(rng_, kBursts);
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
    if (!knownScene(screen)) return fail("the running scene is " + screen);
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
    if (!((level->groupFound >= 0 && level->groupFound <= 5) || level->groupFound == layout::kSecondGroupActive))
        return fail("groupFound is " + std::to_string(level->groupFound));
    if (level->foundTotal < 0 || level->foundTotal > 5)
        return fail("foundTotal is " + std::to_string(level->foundTotal));
    if (level->groupFound != layout::kSecondGroupActive && level->foundTotal != 0)
        return fail("foundTotal is " + std::to_string(level->foundTotal) + " while groupFound is " +
                    std::to_string(level->groupFound));
    int finds = 0;
    for (int k = 0; k < 10; ++k) {
        const int state = level->objectState[k];
        if (state != layout::kObjectNotFound && state != layout::kObjectFound)
            return fail("objectState[" + std::to_string(k) + "] is " + std::to_string(state));
        const bool away = level->objectSprites[k]->position() == layout::kFoundObjectAt;
        if ((state == layout::kObjectFound) != away)
            return fail("objectState[" + std::to_string(k) + "] is " + std::to_string(state) +
                        (away ? " but the object is at (10000, 10000)" : " but the object is still in the picture"));
        finds += state == layout::kObjectFound;
    }
    // Every miss leaves its floating "-5" in the layer until the scene goes (the score
    // label itself may read "-5" too).
    int misses = 0;
    for (engine::Node* child : level->childrenInDrawOrder())
        if (auto* label = dynamic_cast<engine::Label*>(child);
            label && label != level->scoreLabel && label->text() == "-5")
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
