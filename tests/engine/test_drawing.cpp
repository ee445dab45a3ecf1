// What the renderer sends the backend: what it skips, the vertices of a sprite, and
// triangles bounded before they reach it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "DrawFixture.h"
#include "Renderer.h"
#include "engine/Sprite.h"

using namespace engine;

namespace {

TEST_F(DrawTest, SkipsWhatCannotShow) {
    Node* holder = scene->addChild(std::make_unique<Node>());
    Sprite* sprite = holder->addChild(Sprite::create("box.png"));
    struct Case {
        const char* what;
        std::function<void()> change;
        int calls;
    };
    const Case cases[] = {
        {"on screen", [&] { sprite->setPosition(500, 400); }, 1},
        {"invisible", [&] { sprite->setVisible(false); }, 0},
        {"opacity 0", [&] { sprite->setOpacity(0); }, 0},
        {"scale 0", [&] { sprite->setScale(0); }, 0},
        {"parent invisible", [&] { holder->setVisible(false); }, 0},
        {"parent opacity 0", [&] { holder->setOpacity(0); }, 0},
        {"parent scale 0", [&] { holder->setScale(0); }, 0},
        {"wholly left of the frame", [&] { sprite->setPosition(-51, 400); }, 0},
        {"wholly above the frame", [&] { sprite->setPosition(500, 819); }, 0},
        {"partly off the frame", [&] { sprite->setPosition(-49, 400); }, 1},
    };
    for (const Case& c : cases) {
        sprite->setPosition(500, 400);
        sprite->setVisible(true);
        sprite->setOpacity(255);
        sprite->setScale(1);
        holder->setVisible(true);
        holder->setOpacity(255);
        holder->setScale(1);
        c.change();
        EXPECT_EQ(callsInOneFrame(), c.calls) << c.what;
    }
}

TEST_F(DrawTest, MapsDesignSpaceToWindowPixelsWithTintAndOpacity) {
    Node* holder = scene->addChild(std::make_unique<Node>());
    holder->setOpacity(128);
    Sprite* sprite = holder->addChild(Sprite::create("box.png"));
    sprite->setAnchor({0, 0});
    sprite->setPosition(10, 20);
    sprite->setScale(1, 0.5f);
    sprite->setColor({200, 100, 50});
    ASSERT_EQ(callsInOneFrame(), 1);
    ASSERT_EQ(backend.last.size(), 4u);
    EXPECT_NE(backend.lastTexture, nullptr);
    // Design y goes up from the bottom; window y goes down from the top. The
    // picture's top row (v = 0) is at the top of the quad.
    const float expected[4][4] = {{10, 748, 0, 1}, {110, 748, 1, 1}, {110, 698, 1, 0}, {10, 698, 0, 0}};
    for (int k = 0; k < 4; ++k) {
        const Vertex& v = backend.last[k];
        EXPECT_FLOAT_EQ(v.x, expected[k][0]) << k;
        EXPECT_FLOAT_EQ(v.y, expected[k][1]) << k;
        EXPECT_FLOAT_EQ(v.u, expected[k][2]) << k;
        EXPECT_FLOAT_EQ(v.v, expected[k][3]) << k;
        EXPECT_EQ((Color{v.r, v.g, v.b}), (Color{200, 100, 50}));
        EXPECT_EQ(v.a, 128);  // the parent's opacity carries to its children
    }
}

// Triangles as a broken transform or effect can make them: corners that are no
// number are dropped with their triangle, and triangles reaching far past the frame
// arrive cut to the band of one frame around it, their texture coordinates carried.
TEST_F(DrawTest, TrianglesThatAreNotNumbersOrHugeReachTheBackendBounded) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<Vertex> corners;  // window pixels, one triangle
        int drawn;                    // triangles the backend gets
    };
    const auto tri = [](Vec2 a, Vec2 b, Vec2 c) {
        return std::vector<Vertex>{{a.x, a.y, 255, 255, 255, 255, 0, 0},
                                   {b.x, b.y, 255, 255, 255, 255, 1, 0},
                                   {c.x, c.y, 255, 255, 255, 255, 0, 1}};
    };
    const Case cases[] = {
        {"on the frame", tri({10, 10}, {100, 10}, {10, 100}), 1},
        {"a NaN corner", tri({10, 10}, {nan, 10}, {10, 100}), 0},
        {"an infinite corner", tri({10, 10}, {100, inf}, {10, 100}), 0},
        {"reaching 3e38 away (cut to a rectangle)", tri({10, 10}, {3e38f, 10}, {10, 3e38f}), 2},
        {"covering the band from 1e30 away", tri({-1e30f, -1e30f}, {1e30f, -1e30f}, {0, 1e30f}), 2},
        {"wholly off the frame", tri({-1e30f, -1e30f}, {-1e29f, -1e30f}, {-1e29f, -1e29f}), 0},
    };
    const Size frame = backend.frameSize();
    const int indices[3] = {0, 1, 2};
    Renderer renderer(backend);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Vertex> v = c.corners;
        const std::size_t before = backend.trianglesDrawn();
        renderer.drawTriangles(nullptr, Affine{}, v.data(), 3, indices, 3);
        EXPECT_EQ(backend.trianglesDrawn() - before, static_cast<std::size_t>(c.drawn));
        if (c.drawn == 0) continue;
        for (const Vertex& k : backend.last) {
            EXPECT_TRUE(k.x >= -frame.width && k.x <= 2 * frame.width) << k.x;
            EXPECT_TRUE(k.y >= -frame.height && k.y <= 2 * frame.height) << k.y;
            EXPECT_TRUE(k.u >= 0 && k.u <= 1 && k.v >= 0 && k.v <= 1) << k.u << "," << k.v;
        }
    }
    // A cut edge keeps the texture where it was: (0, 0) to (3e38, 0) runs u from 0 to
    // 1, so where it crosses x = 2 x 1024 u is 2048 / 3e38, about 0.
    std::vector<Vertex> v = tri({0, 10}, {3e38f, 10}, {0, 20});
    renderer.drawTriangles(nullptr, Affine{}, v.data(), 3, indices, 3);
    const auto far = std::max_element(backend.last.begin(), backend.last.end(),
                                      [](const Vertex& a, const Vertex& b) { return a.x < b.x; });
    EXPECT_FLOAT_EQ(far->x, 2 * frame.width);
    EXPECT_NEAR(far->u, 0, 1e-6);
}

}  // namespace
