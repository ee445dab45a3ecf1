#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/ParticleEffect.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "scenes/level/LevelScreens.h"
#include "scenes/level/content/LevelContent.h"
#include "support/HeadlessRun.h"

// A level scene on the headless backend, played through touches at window pixels.
class LevelPlay {
public:
    explicit LevelPlay(int level = 1, engine::Size frame = {1024, 768}) : run(frame) {
        MUSIC = 1;
        run.director().runWithScene(createLevelScene(level));
    }
    ~LevelPlay() { MUSIC = 1; }

    LevelLayer& layer() {
        LevelLayer* found = run.director().runningScene()->layerAs<LevelLayer>();
        EXPECT_NE(found, nullptr);
        return *found;
    }
    std::string sceneName() { return run.director().runningScene()->className(); }

    // A tap at the design point `at` of the layer (window pixels as a finger gives them).
    void tapAt(engine::Vec2 at) { run.tapWorld(at); }
    // A touch-down only: its frame runs, the finger stays (for exact timing).
    void pressAt(engine::Vec2 at) {
        const engine::Vec2 w = run.windowOf(at);
        run.down(w.x, w.y);
        run.frames(1);
    }
    void releaseAt(engine::Vec2 at) {
        const engine::Vec2 w = run.windowOf(at);
        run.up(w.x, w.y);
        run.frames(1);
    }
    void tapNode(const engine::Node* node) { run.tapNode(node); }
    // Taps object k (0-based) at its centre.
    void find(int k) { tapNode(layer().objectSprites[k]); }
    void findFirstGroup() {
        for (int k = 0; k < 5; ++k) find(k);
    }
    // The first group, then the wait for the second group to come in.
    void reachSecondGroup() {
        findFirstGroup();
        run.wait(1.0);
    }
    // A point of the picture (above the panel strip) that no object covers.
    engine::Vec2 blankPoint() {
        const engine::Size vs = run.director().visibleSize();
        for (float y = 400; y < 700; y += 7)
            for (float x = vs.width / 2; x < vs.width - 20; x += 11) {
                bool covered = false;
                for (const engine::Sprite* o : layer().objectSprites)
                    covered = covered || o->boundingBox().contains({x, y});
                if (!covered) return {x, y};
            }
        ADD_FAILURE() << "no blank point";
        return {};
    }
    // Runs frames until the director has run `n` frames in all.
    void untilFrame(std::uint64_t n) {
        while (run.director().frameCount() < n) run.frames(1);
    }
    // A popup's only button.
    void tapButton(const engine::ImageButton* button) {
        tapAt(button->nodeToWorldPoint({button->contentSize().width / 2, button->contentSize().height / 2}));
    }

    // Layer children of a kind, in drawing order.
    template <class T>
    std::vector<T*> children() {
        std::vector<T*> out;
        for (engine::Node* child : layer().childrenInDrawOrder())
            if (auto* t = dynamic_cast<T*>(child)) out.push_back(t);
        return out;
    }
    std::vector<engine::ParticleEffect*> particles(const std::string& file) {
        std::vector<engine::ParticleEffect*> out;
        for (auto* p : children<engine::ParticleEffect>())
            if (p->definitionFile() == file) out.push_back(p);
        return out;
    }
    // Audio calls since the last clear, as "op file" strings.
    std::vector<std::string> audio() {
        std::vector<std::string> out;
        for (const auto& call : run.backend().audioLog())
            out.push_back(call.file.empty() ? call.op : call.op + " " + call.file);
        return out;
    }
    int countAudio(const std::string& entry) {
        const auto calls = audio();
        return static_cast<int>(std::count(calls.begin(), calls.end(), entry));
    }

    HeadlessRun run;
};
