#include "platform/play/Monkey.h"

#include <array>
#include <cmath>

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "scenes/level/LevelLayer.h"
#include "scenes/level/content/LevelContent.h"

namespace {

struct Point {
    float x, y;
};

// Places worth mashing on each screen (design units).
constexpr std::array<Point, 1> kTitleTargets{{{170, 227}}};
constexpr std::array<Point, 8> kSelectTargets{
    {{539, 112}, {632, 112}, {445, 112}, {210, 513}, {541, 399}, {840, 494}, {239, 224}, {839, 203}}};
constexpr std::array<Point, 7> kLevelTargets{{{76.717323f, 55.540611f},
                                              {814.511841f, 75.50779f},
                                              {892.391968f, 75.50779f},
                                              {970.272034f, 75.50779f},
                                              {512, 250},
                                              {512, 280},
                                              {512, 300}}};

const char* const kScenes[] = {"HelloWorld",    "Level_Screen",  "LevelScreen_1", "LevelScreen_2",
                               "LevelScreen_3", "LevelScreen_4", "LevelScreen_5", "LevelScreen_6",
                               "LevelScreen_7", "LevelScreen_8", "LevelScreen_9", "LevelScreen_10"};

LevelLayer* levelLayerOf(engine::Scene* scene) {
    if (!scene) return nullptr;
    for (engine::Node* child : scene->childrenInDrawOrder())
        if (auto* level = dynamic_cast<LevelLayer*>(child)) return level;
    return nullptr;
}

engine::Vec2 windowOf(engine::Director& director, engine::Vec2 world) {
    const engine::Vec2 o = director.windowToWorld({0, 0});
    const engine::Vec2 ex = director.windowToWorld({1, 0});
    const engine::Vec2 ey = director.windowToWorld({0, 1});
    const float a = ex.x - o.x, b = ex.y - o.y, c = ey.x - o.x, d = ey.y - o.y;
    const float det = a * d - b * c;
    const float wx = world.x - o.x, wy = world.y - o.y;
    return {(d * wx - c * wy) / det, (-b * wx + a * wy) / det};
}

}  // namespace

Monkey::Monkey(std::uint32_t seed, long events, Hooks hooks)
    : seed_(seed), events_(events), hooks_(std::move(hooks)), rng_(seed) {}

void Monkey::tapAt(engine::Director& director, float designX, float designY, bool jitter) {
    const engine::Size visible = director.visibleSize();
    std::uniform_real_distribution<float> wobble(-25, 25);
    const engine::Vec2 world{visible.width / 1024.0f * (designX + (jitter ? wobble(rng_) : 0)),
                             visible.height / 768.0f * (designY + (jitter ? wobble(rng_) : 0))};
    const engine::Vec2 at = windowOf(director, world);
    director.queueTouch(engine::TouchPhase::Began, at);
    director.queueTouch(engine::TouchPhase::Ended, at);
    sent_ += 2;
}

void Monkey::send(engine::Director& director) {
    const engine::Size frame = director.view() ? director.view()->frameSize() : engine::Size{1024, 768};
    std::uniform_real_distribution<float> anyX(0, frame.width), anyY(0, frame.height);
    const int roll = std::uniform_int_distribution<int>(0, 99)(rng_);
    engine::Scene* scene = director.runningScene();
    const std::string screen = scene ? scene->className() : "";

    if (dragging_) {  // a drag goes on for a few frames, then ends or is cancelled
        if (roll < 60) {
            director.queueTouch(engine::TouchPhase::Moved, {anyX(rng_), anyY(rng_)});
        } else if (roll < 90) {
            director.queueTouch(engine::TouchPhase::Ended, {anyX(rng_), anyY(rng_)});
            dragging_ = false;
        } else {
            director.queueTouch(engine::TouchPhase::Cancelled, {anyX(rng_), anyY(rng_)});
            dragging_ = false;
        }
        ++sent_;
        return;
    }
    if (roll < 45) {  // a tap on something worth tapping
        if (screen == "HelloWorld") {
            const Point p = kTitleTargets[0];
            tapAt(director, p.x, p.y, true);
        } else if (screen == "Level_Screen") {
            const Point p = kSelectTargets[std::uniform_int_distribution<std::size_t>(0, kSelectTargets.size() - 1)(rng_)];
            tapAt(director, p.x, p.y, true);
        } else if (LevelLayer* level = levelLayerOf(scene); level && roll < 30) {
            // An object of the level, found or not, where it was placed.
            const auto& content = levelContent(level->levelNumber());
            const auto& o = content.objects[std::uniform_int_distribution<std::size_t>(0, 9)(rng_)];
            tapAt(director, o.designX, o.designY, roll < 10);
        } else {
            const Point p = kLevelTargets[std::uniform_int_distribution<std::size_t>(0, kLevelTargets.size() - 1)(rng_)];
            tapAt(director, p.x, p.y, false);
        }
    } else if (roll < 70) {  // a tap anywhere
        const engine::Vec2 at{anyX(rng_), anyY(rng_)};
        director.queueTouch(engine::TouchPhase::Began, at);
        director.queueTouch(engine::TouchPhase::Ended, at);
        sent_ += 2;
    } else if (roll < 80) {  // the start of a drag
        director.queueTouch(engine::TouchPhase::Began, {anyX(rng_), anyY(rng_)});
        dragging_ = true;
        ++sent_;
    } else if (roll < 86) {
        director.queueTouch(engine::TouchPhase::Cancelled, {anyX(rng_), anyY(rng_)});
        ++sent_;
    } else if (roll < 92) {
        director.queueKeyReleased(roll < 90 ? 6 : 42);
        ++sent_;
    } else if (roll < 94) {
        if (hooks_.background) hooks_.background();
        inBackground_ = true;
        backgroundFrames_ = std::uniform_int_distribution<int>(1, 120)(rng_);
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
    const int burst = std::uniform_int_distribution<int>(0, 9)(rng_) == 0 ? 4 : 1;
    for (int i = 0; i < burst && !inBackground_; ++i) send(director);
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
    if (scene != lastScene_) {
        lastScene_ = scene;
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
        return fail("foundTotal is " + std::to_string(level->foundTotal) + " before the second group");
    int finds = 0;
    for (int k = 0; k < 10; ++k) {
        const int state = level->objectState[k];
        if (state != 100 && state != 101) return fail("objectState[" + std::to_string(k) + "] is " + std::to_string(state));
        const engine::Vec2 p = level->objectSprites[k]->position();
        const bool away = p.x == 10000 && p.y == 10000;
        if ((state == 101) != away)
            return fail("objectState[" + std::to_string(k) + "] is " + std::to_string(state) +
                        (away ? " but the object is off screen" : " but the object is still in the picture"));
        finds += state == 101;
    }
    int misses = 0;
    for (engine::Node* child : level->childrenInDrawOrder())
        if (auto* label = dynamic_cast<engine::Label*>(child); label && label->text() == "-5") ++misses;
    if (level->score != 10 * finds - 5 * misses)
        return fail("score is " + std::to_string(level->score) + " after " + std::to_string(finds) + " finds and " +
                    std::to_string(misses) + " misses");
    if (level->secondsLeft < 0 || level->secondsLeft > 60)
        return fail("secondsLeft is " + std::to_string(level->secondsLeft));
    const bool popupUp = level->popupMenu && level->popupMenu->scaleX() != 0;
    if (popupUp && !level->listenersPaused()) return fail("a popup is up but the level layer takes touches");
    return true;
}
