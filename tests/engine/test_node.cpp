/*
 * Checks how nodes are placed, ordered, started and cleaned up, using small trees built by hand.
 * The geometry and draw order tests work on bare nodes and make no EngineRun. The tests of running
 * state and cleanup make one first, because its director runs the scene and holds the timers,
 * actions and listeners that are counted.
 */
#include <gtest/gtest.h>

#include "engine/Action.h"
#include "engine/Listeners.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "support/EngineRun.h"

using namespace engine;

namespace {

// The anchor is a fraction of the size and picks the content point that sits on the position.
// Scale and rotation, in degrees, work about that point. With a centre anchor, size 100 x 50 and
// position (10, 20), the box starts at 10 - 50 = -40 and 20 - 25 = -5.
struct BoxCase {
    const char* what;
    Vec2 anchor;
    Size size;
    Vec2 position;
    float scaleX, scaleY, rotation;
    Rect expected;
};

class BoundingBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoundingBox, IsTheAxisAlignedBoxOfTheTransformedContent) {
    const BoxCase& c = GetParam();
    Node node;
    node.setAnchor(c.anchor);
    node.setContentSize(c.size);
    node.setPosition(c.position);
    node.setScale(c.scaleX, c.scaleY);
    node.setRotation(c.rotation);
    const Rect box = node.boundingBox();
    // The tolerance allows for rounding in the turned cases, such as 45 degrees, where half the
    // diagonal of a 100 x 100 square is given as 70.7107.
    EXPECT_NEAR(box.x, c.expected.x, 1e-3) << c.what;
    EXPECT_NEAR(box.y, c.expected.y, 1e-3) << c.what;
    EXPECT_NEAR(box.width, c.expected.width, 1e-3) << c.what;
    EXPECT_NEAR(box.height, c.expected.height, 1e-3) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundingBox,
    ::testing::Values(
        BoxCase{"corner anchor", {0, 0}, {100, 50}, {10, 20}, 1, 1, 0, {10, 20, 100, 50}},
        BoxCase{"centre anchor", {0.5f, 0.5f}, {100, 50}, {10, 20}, 1, 1, 0, {-40, -5, 100, 50}},
        BoxCase{"top-right anchor", {1, 1}, {100, 50}, {0, 0}, 1, 1, 0, {-100, -50, 100, 50}},
        BoxCase{"uniform scale about the anchor", {0.5f, 0.5f}, {100, 50}, {0, 0}, 2, 2, 0, {-100, -50, 200, 100}},
        BoxCase{"scale per axis", {1, 1}, {100, 50}, {0, 0}, 2, 0.5f, 0, {-200, -25, 200, 25}},
        BoxCase{"scale 0 collapses onto the position", {0.5f, 0.5f}, {100, 50}, {30, 40}, 0, 0, 0, {30, 40, 0, 0}},
        BoxCase{"scale 0 on one axis", {0, 0}, {100, 50}, {30, 40}, 1, 0, 0, {30, 40, 100, 0}},
        BoxCase{"flipped", {0, 0}, {100, 50}, {0, 0}, -1, 1, 0, {-100, 0, 100, 50}},
        // Clockwise: the content's +x edge turns to point down.
        BoxCase{"90 clockwise about the corner", {0, 0}, {100, 50}, {0, 0}, 1, 1, 90, {0, -100, 50, 100}},
        BoxCase{"-90 turns the other way", {0, 0}, {100, 50}, {0, 0}, 1, 1, -90, {-50, 0, 50, 100}},
        BoxCase{"90 about the centre", {0.5f, 0.5f}, {100, 50}, {200, 100}, 1, 1, 90, {175, 50, 50, 100}},
        BoxCase{"45 about the centre",
                {0.5f, 0.5f},
                {100, 100},
                {0, 0},
                1,
                1,
                45,
                {-70.7107f, -70.7107f, 141.4214f, 141.4214f}},
        BoxCase{"rotation and scale", {0.5f, 0.5f}, {100, 50}, {0, 0}, 2, 1, 90, {-25, -100, 50, 200}}));

TEST(Rect, ContainsCountsEdgesAsInside) {
    const Rect r{10, 20, 30, 40};
    struct Case {
        Vec2 p;
        bool inside;
    };
    // The rectangle spans 10 to 40 in x and 20 to 60 in y: one inner point, the four corners, then
    // a point just past each side.
    const Case cases[] = {{{25, 40}, true},       {{10, 20}, true},       {{40, 60}, true},
                          {{10, 60}, true},       {{40, 20}, true},       {{9.999f, 40}, false},
                          {{40.001f, 40}, false}, {{25, 19.999f}, false}, {{25, 60.001f}, false}};
    for (const Case& c : cases) EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    // A box of scale 0 still contains its own point.
    EXPECT_TRUE((Rect{5, 5, 0, 0}).contains({5, 5}));
}

TEST(Node, DrawOrderIsZThenOrderOfAddition) {
    Node root;
    auto add = [&](const char* name, int z) {
        auto n = std::make_unique<Node>();
        n->setName(name);
        root.addChild(std::move(n), z);
    };
    auto names = [&] {
        std::string s;
        for (Node* n : root.childrenInDrawOrder()) s += n->name();
        return s;
    };
    add("a", 1);
    add("b", 0);
    add("c", 1);
    add("d", -1);
    add("e", 0);
    EXPECT_EQ(names(), "dbeac");
    // The cached order follows later additions.
    add("f", 0);
    add("g", 2);
    // f joins b and e at z 0 but comes after them, ahead of a and c at z 1; g at z 2 goes last.
    // The earlier call to names() matters, since it has already asked for an order that these
    // additions make stale.
    EXPECT_EQ(names(), "dbefacg");
}

TEST(Node, WorldTransformComposesParentsAndInverts) {
    Node root;
    root.setPosition(100, 0);
    root.setScale(2);
    auto* child = root.addChild(std::make_unique<Node>());
    child->setPosition(10, 10);
    child->setRotation(90);
    const Vec2 w = child->nodeToWorldPoint({5, 0});
    // (5,0) turned clockwise is (0,-5); then +(10,10), then *2 and +(100,0).
    EXPECT_NEAR(w.x, 120, 1e-4);
    EXPECT_NEAR(w.y, 10, 1e-4);
    const Vec2 back = child->worldToNode(w);
    EXPECT_NEAR(back.x, 5, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
}

// Counts its starts and stops, and can add one child in the middle of its own start. The child is
// moved out, so a second start would add nothing.
class EnterCounter : public Node {
public:
    int enters = 0, exits = 0;
    std::unique_ptr<Node> addOnEnter;

protected:
    void onEnter() override {
        ++enters;
        if (addOnEnter) addChild(std::move(addOnEnter));
    }
    void onExit() override { ++exits; }
};

TEST(Node, ChildrenOfARunningParentStartRunningOnce) {
    EngineRun run;
    auto scene = Scene::create();
    auto* early = scene->addChild(std::make_unique<EnterCounter>());
    // The raw pointer stays usable after ownership passes to addOnEnter and then to the parent.
    auto* nested = new EnterCounter();
    early->addOnEnter.reset(nested);  // added from inside onEnter
    Scene* raw = scene.get();
    run.director().runWithScene(std::move(scene));
    EXPECT_TRUE(raw->isRunning());
    EXPECT_TRUE(early->isRunning());
    EXPECT_EQ(early->enters, 1);
    EXPECT_TRUE(nested->isRunning());
    // The child arrives while its parent is starting, so both the adding and a walk over the
    // parent's children could start it; the count must still be 1.
    EXPECT_EQ(nested->enters, 1);

    auto* late = raw->addChild(std::make_unique<EnterCounter>());
    EXPECT_TRUE(late->isRunning());
    EXPECT_EQ(late->enters, 1);

    // Nodes outside a running scene do not run.
    Node loose;
    auto* looseChild = loose.addChild(std::make_unique<EnterCounter>());
    EXPECT_FALSE(looseChild->isRunning());
    EXPECT_EQ(looseChild->enters, 0);
}

TEST(Node, DestroyingANodeTakesItsTimersActionsAndListeners) {
    EngineRun run;
    Director& d = run.director();
    // Taken as a baseline, because the run may hold listeners of its own.
    const std::size_t listenersBefore = d.dispatcher().count();
    {
        Node node;
        node.schedule("tick", 0.1, [](float) {});
        node.scheduleOnce("once", 1.0, [](float) {});
        // No frame is run in this block, so neither the timers nor the move can end by themselves;
        // destroying the node has to remove them.
        node.runAction(moveTo(1.0, {10, 10}));
        node.addTouchListener(std::make_unique<TouchListener>());
        node.addKeyListener(std::make_unique<KeyListener>());
        node.pauseListeners();
        EXPECT_TRUE(node.isScheduled("tick"));
        EXPECT_EQ(node.runningActionCount(), 1u);
        // Paused listeners still count, so both added here show.
        EXPECT_EQ(d.dispatcher().count(), listenersBefore + 2);
    }
    EXPECT_EQ(d.scheduler().count(), 0u);
    EXPECT_EQ(d.actions().total(), 0u);
    EXPECT_EQ(d.dispatcher().count(), listenersBefore);
    // A new node at the same address must not inherit the paused state.
    Node fresh;
    EXPECT_FALSE(fresh.listenersPaused());
}

}  // namespace
