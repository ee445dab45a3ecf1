/*
 * Drives touches and key releases through a running scene and checks which listeners hear them, in
 * what order, and which buttons fire. Two fixtures each build a scene and hand it to the director
 * of an EngineRun. The first has listeners append their name and phase to a shared string that the
 * tests compare whole. The second counts button callbacks and the touches that get past the menu.
 * Calls such as down, move, up, cancel and key are followed by run.frames before a result is read;
 * tap is checked straight away.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestFiles.h"
#include "engine/Listeners.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "support/EngineRun.h"

using namespace engine;

namespace {

// Listeners that write what they get into one log: "<name>:<phase> ".
class DispatchTest : public ::testing::Test {
protected:
    DispatchTest() {
        auto s = Scene::create();
        // The raw pointer is taken before the move gives the scene away, because the unique_ptr is
        // empty afterwards.
        scene = s.get();
        run.director().runWithScene(std::move(s));
    }

    // The parent owns the new node; the returned pointer is only for reaching it. Siblings with
    // equal z are told apart by the order they are added.
    Node* node(Node* parent, const std::string& name, int z = 0) {
        auto n = std::make_unique<Node>();
        n->setName(name);
        return parent->addChild(std::move(n), z);
    }
    // The name is copied when the listener is registered, so a node must be named first. What
    // onBegan returns is the claim: true asks for the rest of the touch, false declines it.
    void listen(Node* owner, bool claims, bool swallow) {
        const std::string name = owner->name();
        auto l = std::make_unique<TouchListener>();
        l->swallow = swallow;
        l->onBegan = [this, name, claims](const Touch&) {
            log += name + ":b ";
            return claims;
        };
        l->onMoved = [this, name](const Touch&) { log += name + ":m "; };
        l->onEnded = [this, name](const Touch&) { log += name + ":e "; };
        l->onCancelled = [this, name](const Touch&) { log += name + ":c "; };
        owner->addTouchListener(std::move(l));
    }
    // Returns the log and leaves it empty, so each check sees only what came since the last one.
    std::string take() { return std::exchange(log, {}); }

    EngineRun run;
    Scene* scene = nullptr;
    std::string log;
};

// Drawing goes below, low, lowChild, high, so offers go the other way. Nobody claims, so each
// listener logs a began and no end.
TEST_F(DispatchTest, OffersTopmostFirstInReverseDrawingOrder) {
    Node* low = node(scene, "low", 0);
    Node* high = node(scene, "high", 1);
    Node* lowChild = node(low, "lowChild", 0);
    Node* below = node(low, "below", -1);  // drawn under its parent
    // Registered in an order unlike the drawing order.
    for (Node* n : {below, low, high, lowChild}) listen(n, false, false);
    run.tap(10, 10);
    EXPECT_EQ(take(), "high:b lowChild:b low:b below:b ");
}

// All three have equal z, so the last added, c, is on top and is offered first. In the second log
// "b:c" is b's cancelled phase, not the node c.
TEST_F(DispatchTest, OnlyClaimersGetTheRestAndSwallowingHidesTheTouch) {
    Node* a = node(scene, "a");
    Node* b = node(scene, "b");
    Node* c = node(scene, "c");
    listen(a, true, false);
    listen(b, true, true);    // swallows: a never sees the touch
    listen(c, false, false);  // declines: gets nothing more
    run.down(5, 5);
    run.move(6, 6);
    run.up(6, 6);
    run.frames(1);
    EXPECT_EQ(take(), "c:b b:b b:m b:e ");
    run.down(5, 5);
    run.cancel();
    run.frames(1);
    EXPECT_EQ(take(), "c:b b:b b:c ");
    // After the end nothing holds the touch.
    run.move(7, 7);
    run.frames(1);
    EXPECT_EQ(take(), "");
}

// Both claim, and the end reaches them in the order in which they were offered the touch, b before
// a.
TEST_F(DispatchTest, NonSwallowingClaimLetsListenersBelowClaimToo) {
    Node* a = node(scene, "a");
    Node* b = node(scene, "b");
    listen(a, true, false);
    listen(b, true, false);
    run.tap(5, 5);
    EXPECT_EQ(take(), "b:b a:b b:e a:e ");
}

TEST_F(DispatchTest, PausingANodeLeavesItsChildrensListenersWorking) {
    Node* parent = node(scene, "parent");
    Node* child = node(parent, "child");
    listen(parent, true, false);
    listen(child, true, false);
    parent->pauseListeners();
    EXPECT_TRUE(parent->listenersPaused());
    EXPECT_FALSE(child->listenersPaused());
    run.tap(5, 5);
    EXPECT_EQ(take(), "child:b child:e ");
    parent->resumeListeners();
    run.tap(5, 5);
    EXPECT_EQ(take(), "child:b parent:b child:e parent:e ");
}

TEST_F(DispatchTest, ListenersOfNodesOutsideTheRunningSceneHearNothing) {
    Node loose;
    loose.setName("loose");
    listen(&loose, true, false);
    run.tap(5, 5);
    EXPECT_EQ(take(), "");
}

// The "6" in the expected text is the key code passed to the callback, written after the node's
// name.
TEST_F(DispatchTest, KeyReleasedReachesRunningUnpausedOwners) {
    Node* a = node(scene, "a");
    Node* b = node(scene, "b");
    std::string keys;
    for (Node* n : {a, b}) {
        auto l = std::make_unique<KeyListener>();
        l->onReleased = [&keys, n](int code) { keys += n->name() + std::to_string(code) + " "; };
        n->addKeyListener(std::move(l));
    }
    b->pauseListeners();
    run.key(kKeyBack);
    run.frames(1);
    EXPECT_EQ(keys, "a6 ");
}

TEST_F(DispatchTest, ListenersAddedOrRemovedInsideACallbackAreSafe) {
    Node* host = node(scene, "host");
    auto l = std::make_unique<TouchListener>();
    l->onBegan = [this, host](const Touch&) {
        // A handler that builds a popup with its own listener while it runs.
        for (int i = 0; i < 50; ++i) listen(node(host, "popup" + std::to_string(i)), false, false);
        return true;
    };
    host->addTouchListener(std::move(l));
    run.tap(5, 5);
    // Drops what the first tap logged: whether a popup hears the very touch that created it is
    // left open here.
    take();
    run.tap(5, 5);
    EXPECT_NE(take().find("popup49:b"), std::string::npos);
}

// A menu with one button over two pictures of a temp folder (100 x 50 and 110 x 60).
class MenuButtons : public ::testing::Test {
protected:
    MenuButtons() : files(dir), run({1024, 768}, dir.str()) {
        auto s = Scene::create();
        scene = s.get();
        run.director().runWithScene(std::move(s));
        auto m = Menu::create();
        menu = m.get();
        scene->addChild(std::move(m), 1);
        // The callback reads the button member when it runs, not when it is made, so it may be
        // passed in before addButton's result is assigned.
        button = menu->addButton(ImageButton::create("normal.png", "selected.png", [this](ImageButton* sender) {
            EXPECT_EQ(sender, button);
            ++fired;
        }));
        button->setPosition(200, 100);  // box 150..250 x 75..125 in design space
        // A scene-wide listener under the menu sees what the menu lets through.
        auto l = std::make_unique<TouchListener>();
        l->onBegan = [this](const Touch&) {
            ++under;
            return true;
        };
        scene->addTouchListener(std::move(l));
    }
    // Window pixel of a design point (1024 x 768 frame: y flips).
    static Vec2 px(float x, float y) { return {x, 768 - y}; }

    // A member rather than constructor code, so that the pictures are written before run is
    // constructed.
    struct Files {
        explicit Files(const TempFolder& d) {
            d.writePng("normal.png", 100, 50);
            d.writePng("selected.png", 110, 60);
        }
    };
    // Members are built in this order: the folder, its pictures, then the run that is given the
    // folder's path. They are destroyed in reverse, so the folder outlasts the run.
    TempFolder dir;
    Files files;
    EngineRun run;
    Scene* scene = nullptr;
    Menu* menu = nullptr;
    ImageButton* button = nullptr;
    int fired = 0;
    int under = 0;
};

TEST_F(MenuButtons, FiresWhenTheTouchEndsOnTheButtonAndNotElsewhere) {
    struct Case {
        const char* what;
        Vec2 down, up;
        int fired, under;
    };
    // The second case uses opposite corners of the box, so its edges count as inside. In the third
    // the menu keeps the touch though it ends elsewhere, so under stays 0; in the fourth x = 260
    // lies past the right edge at 250.
    const Case cases[] = {
        {"tap in the middle", {200, 100}, {200, 100}, 1, 0},
        {"tap on the corner edge", {150, 75}, {250, 125}, 1, 0},
        {"slides off before lifting", {200, 100}, {400, 400}, 0, 0},
        {"begins beside the button", {260, 100}, {200, 100}, 0, 1},
    };
    for (const Case& c : cases) {
        fired = under = 0;
        const Vec2 d = px(c.down.x, c.down.y), u = px(c.up.x, c.up.y);
        run.down(d.x, d.y);
        run.frames(1);
        run.up(u.x, u.y);
        run.frames(1);
        EXPECT_EQ(fired, c.fired) << c.what;
        EXPECT_EQ(under, c.under) << c.what;
    }
}

TEST_F(MenuButtons, ShowsTheSelectedPictureWhilePressed) {
    const Vec2 p = px(200, 100);
    run.down(p.x, p.y);
    run.frames(1);
    EXPECT_EQ(button->picture(), "selected.png");
    // The content size follows the picture shown, 110 x 60 instead of 100 x 50.
    EXPECT_EQ(button->contentSize(), (Size{110, 60}));
    const Vec2 off = px(600, 600);
    run.move(off.x, off.y);
    run.frames(1);
    EXPECT_EQ(button->picture(), "normal.png");
    run.move(p.x, p.y);
    run.frames(1);
    EXPECT_EQ(button->picture(), "selected.png");
    run.up(p.x, p.y);
    run.frames(1);
    EXPECT_EQ(button->picture(), "normal.png");
    EXPECT_EQ(fired, 1);
}

// Each case taps twice: hidden, the touch must reach the scene's listener; restored, the button
// must fire again, which also leaves it working for the next case.
TEST_F(MenuButtons, HiddenOrShrunkButtonsLetTheTouchThrough) {
    struct Case {
        const char* what;
        std::function<void()> hide, restore;
    };
    const Case cases[] = {
        {"button invisible", [&] { button->setVisible(false); }, [&] { button->setVisible(true); }},
        {"menu invisible", [&] { menu->setVisible(false); }, [&] { menu->setVisible(true); }},
        {"button scale 0", [&] { button->setScale(0); }, [&] { button->setScale(1); }},
        {"menu scale 0", [&] { menu->setScale(0); }, [&] { menu->setScale(1); }},
    };
    const Vec2 p = px(200, 100);
    for (const Case& c : cases) {
        fired = under = 0;
        c.hide();
        run.tap(p.x, p.y);
        EXPECT_EQ(fired, 0) << c.what;
        EXPECT_EQ(under, 1) << c.what;
        c.restore();
        run.tap(p.x, p.y);
        EXPECT_EQ(fired, 1) << c.what;
    }
}

TEST_F(MenuButtons, HitsFollowTheMenusOwnTransform) {
    menu->setPosition(100, 0);
    // Across, 100 + 2 * 150 = 400 to 100 + 2 * 250 = 600; up, 2 * 75 = 150 to 2 * 125 = 250. The
    // point (590, 240) is inside only if both scale and offset apply: without the offset the box
    // would end at 500.
    menu->setScale(2);  // button box now 400..600 x 150..250
    const Vec2 old = px(200, 100), moved = px(590, 240);
    run.tap(old.x, old.y);
    EXPECT_EQ(fired, 0);
    run.tap(moved.x, moved.y);
    EXPECT_EQ(fired, 1);
}

}  // namespace
