/*
 * Turns each new screen into a queue of timed steps and plays it back frame by frame.
 * beforeFrame() notices a change of scene, has planFor() refill steps_ from the scene's class
 * name, then sends the steps whose time has come through options_.input. nextLevel_ and finishing_
 * carry the demo's progress from one screen to the next and decide which plan is made. Step times
 * are measured on the director's clock, from the first call that finds the screen settled.
 */
#include "platform/play/Autoplay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "platform/play/WindowOfDesign.h"
#include "scenes/Layout.h"
#include "scenes/level/content/LevelContent.h"

namespace {

using engine::Vec2;

// A screen that stays up this long without the demo getting on has gone wrong.
constexpr double kStuckSeconds = 90;

// A miss lands inside this part of the picture (design units, above the bottom panel),
// at least kMissClearance from every object's centre.
constexpr float kMissLeft = 60, kMissRight = 964, kMissBottom = 160, kMissTop = 700;
constexpr double kMissClearance = 70;

}  // namespace

// options_ is declared before rng_, so the seed is read from the options already moved into the
// member.
Autoplay::Autoplay(Options options) : options_(std::move(options)), rng_(options_.seed) {}

// Serves for positions and odds as well as waits. Every call advances rng_, so adding, removing or
// reordering calls changes all later choices for the same seed.
double Autoplay::pause(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

// Steps must be pushed in order of time: beforeFrame() looks only at the front one, and an early
// step behind a late one would wait for it.
void Autoplay::planFor(const std::string& screen) {
    steps_.clear();
    if (screen == "HelloWorld") {
        if (finishing_) {
            steps_.push_back({2.0, Step::Kind::Screenshot, {}, "title_again.png"});
            steps_.push_back({2.5, Step::Kind::Finish, {}, ""});
            return;
        }
        steps_.push_back({1.8, Step::Kind::Screenshot, {}, "title.png"});
        steps_.push_back({2.0 + pause(0, 0.8), Step::Kind::Tap, layout::kTitlePlay, ""});
    } else if (screen == "Level_Screen") {
        if (nextLevel_ > options_.levels) {
            if (options_.loop) {
                nextLevel_ = 1;
            } else {
                finishing_ = true;
                steps_.push_back({1.0, Step::Kind::Tap, layout::kSelectReturn, ""});
                return;
            }
        }
        const int level = nextLevel_;
        double t = 0.8 + pause(0, 0.6);
        if (level > 5) {
            steps_.push_back({t, Step::Kind::Tap, layout::kSelectNext, ""});
            t += 0.5 + pause(0, 0.5);
        }
        // After a tap on the next-page button at least 0.5 s has been added to t, so this picture
        // still comes 0.4 s or more after it.
        steps_.push_back(
            {t - 0.1, Step::Kind::Screenshot, {}, level > 5 ? "level_select_2.png" : "level_select_1.png"});
        // Level 7 is on the second page: (7 - 1) % 5 = 1, the second slot.
        steps_.push_back({t, Step::Kind::Tap, layout::kSelectSlots[(level - 1) % 5], ""});
    } else if (screen.rfind("LevelScreen_", 0) == 0) {
        planLevel(std::atoi(screen.c_str() + 12));
    }
}

void Autoplay::planLevel(int level) {
    const LevelContent& content = levelContent(level);
    auto tap = [&](double at, Vec2 p) { steps_.push_back({at, Step::Kind::Tap, p, ""}); };

    // A miss lands on the picture well away from every object.
    auto missPoint = [&]() {
        // Draws again until a point is clear, so the picture must have a spot that far from all
        // the objects.
        for (;;) {
            Vec2 p{static_cast<float>(pause(kMissLeft, kMissRight)), static_cast<float>(pause(kMissBottom, kMissTop))};
            bool clear = std::all_of(content.objects.begin(), content.objects.end(), [&](const HiddenObject& o) {
                return std::hypot(o.designX - p.x, o.designY - p.y) > kMissClearance;
            });
            if (clear) return p;
        }
    };

    double t = 2.3 + pause(0, 0.5);  // the first thumbnails bounce in first
    // From 1 to 4, so the hint comes after at least one find and while the first group still has
    // an object left.
    const int hintBefore = std::uniform_int_distribution<int>(1, 4)(rng_);
    int finds = 0;
    for (int group = 0; group < 2; ++group) {
        std::array<int, 5> order{0, 1, 2, 3, 4};
        std::shuffle(order.begin(), order.end(), rng_);
        std::array<bool, 5> found{};
        for (int i = 0; i < 5; ++i) {
            int k = order[i];
            if (group == 0 && finds == hintBefore) {
                // Ask for a hint, then find the object it marks: the first not found yet.
                tap(t, layout::kLevelHintEye);
                steps_.push_back({t + 0.4, Step::Kind::Screenshot, {}, "level_" + std::to_string(level) + "_hint.png"});
                t += 0.9 + pause(0, 0.5);
                k = static_cast<int>(std::find(found.begin(), found.end(), false) - found.begin());
                // Swaps the hinted object into this turn so that none is tapped twice or left out.
                // With order 3, 1, 4, 0, 2 and a hint after two finds, k is 0 and the order
                // becomes 3, 1, 0, 4, 2.
                std::iter_swap(order.begin() + i, std::find(order.begin() + i, order.end(), k));
            }
            if (pause(0, 1) < 0.15) {
                tap(t, missPoint());
                t += 0.4 + pause(0, 0.6);
            }
            const HiddenObject& o = content.objects[static_cast<std::size_t>(group * 5 + k)];
            tap(t, {o.designX + static_cast<float>(pause(-6, 6)), o.designY + static_cast<float>(pause(-6, 6))});
            found[static_cast<std::size_t>(k)] = true;
            ++finds;
            t += 0.5 + pause(0, 1.0);
        }
        if (group == 0) {
            t += 1.2;  // the second group comes in one second after the fifth find
            steps_.push_back({t, Step::Kind::Screenshot, {}, "level_" + std::to_string(level) + "_second_group.png"});
        }
    }
    // The completion popup opens one second after the tenth find.
    t += 1.0;
    // t was already at least 0.5 s past the tenth find, which leaves the popup half a second or
    // more to open.
    steps_.push_back({t, Step::Kind::Screenshot, {}, "level_" + std::to_string(level) + "_completed.png"});
    tap(t + 0.6 + pause(0, 0.6), layout::kPopupContinue);
}

void Autoplay::touch(engine::InputEvent::Type type) { options_.input({type, touchAt_.x, touchAt_.y}); }

bool Autoplay::beforeFrame(engine::Director& director) {
    if (!failure_.empty()) return false;
    // Comes before the transition check, so a tap that starts a scene change still gets its up.
    if (touchDown_) {  // a tap lasts one frame
        touch(engine::InputEvent::Type::TouchUp);
        touchDown_ = false;
        return true;
    }
    const engine::Scene* scene = director.runningScene();
    if (!scene || director.inTransition()) return true;
    const double now = engine::toSeconds(director.time());
    if (scene != screen_) {
        // screenName_ still names the screen just left. The level is counted before planFor()
        // runs, so the new plan picks the following one.
        if (screenName_.rfind("LevelScreen_", 0) == 0 && scene->className() == "Level_Screen") {
            ++levelsCompleted_;
            ++nextLevel_;
        }
        screen_ = scene;
        screenName_ = scene->className();
        screenStart_ = now;
        planFor(screenName_);
    }
    const double elapsed = now - screenStart_;
    if (elapsed > kStuckSeconds) {
        failure_ = "autoplay: stuck on " + screenName_ + " for " + std::to_string(static_cast<int>(elapsed)) + " s";
        return false;
    }
    // A tap or a due screenshot ends the call, so late steps are spread over the coming frames; a
    // screenshot with no directory set is passed over at once.
    while (!steps_.empty() && steps_.front().at <= elapsed) {
        Step step = std::move(steps_.front());
        steps_.pop_front();
        switch (step.kind) {
        case Step::Kind::Tap:
            touchAt_ = windowOfDesign(director, step.design);
            touch(engine::InputEvent::Type::TouchDown);
            touchDown_ = true;
            return true;
        case Step::Kind::Screenshot:
            if (!options_.screenshotDir.empty()) {
                screenshotDue_ = step.name;
                return true;
            }
            break;
        case Step::Kind::Finish: return false;
        }
    }
    return true;
}
