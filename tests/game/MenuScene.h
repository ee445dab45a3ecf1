#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/Globals.h"
#include "engine/Scene.h"
#include "support/HeadlessRun.h"
#include "support/TraceCapture.h"

// A menu scene (a layer class with createScene()) on the headless backend, with the
// trace captured. start() builds a fresh run and scene, so one test can try several
// frame sizes; MUSIC is 1 before and after each test.
template <class L>
class MenuScene : public testing::Test {
protected:
    void SetUp() override { MUSIC = 1; }
    void TearDown() override { MUSIC = 1; }

    void start(engine::Size frame = {1024, 768}) {
        run.reset();  // the scene of the last start goes first
        run = std::make_unique<HeadlessRun>(frame);
        trace.attach(run->director());
        run->director().runWithScene(L::createScene());
    }
    // The running scene's layer, which must be an L.
    L& screen() {
        if (auto* found = run->director().runningScene()->template layerAs<L>()) return *found;
        ADD_FAILURE() << "the running scene " << sceneName() << " is not the one started";
        std::abort();
    }
    std::string sceneName() const { return run->director().runningScene()->className(); }
    // Sound effects played so far; of `file` only, when one is named.
    int effects(const std::string& file = "") const {
        int n = 0;
        for (const auto& call : run->backend().audioLog())
            n += call.op == "playEffect" && (file.empty() || call.file == file);
        return n;
    }
    void tapNode(const engine::Node* node) { run->tapNode(node); }
    // A 1024 x 768 design point as the scene places it on this frame.
    engine::Vec2 design(float x, float y) const {
        const engine::Size v = run->director().visibleSize();
        return {v.width / 1024 * x, v.height / 768 * y};
    }

    TraceCapture trace;
    std::unique_ptr<HeadlessRun> run;
};
