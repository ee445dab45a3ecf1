/*
 * Runs whole director frames without a window and lets a test see what reached the backend: how
 * many draw calls, and the vertices and texture of the latest one. The constructor leaves an empty
 * scene running, so a test adds nodes to it, has a frame drawn and then reads the record.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestFiles.h"
#include "engine/Director.h"
#include "engine/HeadlessBackend.h"
#include "engine/Scene.h"

// Counts backend draw calls as well as triangles.
class CountingBackend : public engine::HeadlessBackend {
public:
    using engine::HeadlessBackend::HeadlessBackend;
    void drawTriangles(const engine::Texture* t, const engine::Vertex* v, int n, const int* i, int ni) override {
        ++calls;
        last.assign(v, v + n);
        lastTexture = t;
        engine::HeadlessBackend::drawTriangles(t, v, n, i, ni);
    }
    int calls = 0;
    std::vector<engine::Vertex> last;
    const engine::Texture* lastTexture = nullptr;
};

// A director over the counting backend with pictures from a temp folder.
class DrawTest : public ::testing::Test {
protected:
    DrawTest() : backend({1024, 768}), director(backend) {
        dir.writePng("box.png", 100, 100);
        director.assets().setRoot(dir.str());
        director.setView("test");
        director.view()->setDesignResolution(1024, 768, engine::ResolutionPolicy::FixedHeight);
        auto s = engine::Scene::create();
        scene = s.get();
        director.runWithScene(std::move(s));
    }
    int callsInOneFrame() {
        backend.calls = 0;
        director.frame(engine::kFrameStep60Hz);
        return backend.calls;
    }
    // Declaration order matters: the director is built on the backend and, being declared after
    // it, is destroyed before the backend and the folder.
    TempFolder dir;
    CountingBackend backend;
    engine::Director director;
    engine::Scene* scene = nullptr;
};
