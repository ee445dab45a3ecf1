/*
 * Builds the level select scene and turns each touch into a page change or a move to another
 * scene. init places every sprite once and registers the touch callbacks, which first pass through
 * convertTouch so that touchLocation is in the layer's space, where the sprites' boxes are. All
 * ten level buttons stay children of the layer: a page change only moves five into the slots and
 * the other five off screen, so hit testing needs no check of the page. The page number, the
 * button positions and the opacity of the page buttons describe one state and must change
 * together.
 */
#include "scenes/menu/Level_Screen.h"

#include <cstdio>
#include <string>

#include "app/Globals.h"
#include "bridge/AdCall_Jni.h"
#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Listeners.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "scenes/DesignSpace.h"
#include "scenes/Layout.h"
#include "scenes/SceneWithLayer.h"
#include "scenes/level/LevelLayer.h"
#include "scenes/level/LevelScreens.h"
#include "scenes/menu/HelloWorld.h"

using namespace engine;

namespace {

constexpr const char* kTag = "Level_Screen";

using layout::kSelectSlots;

// Two pages of five: the page buttons know no third page.
static_assert(kLevelCount == 2 * kSelectSlots.size(), "the level select shows two pages of five levels");

}  // namespace

std::unique_ptr<Scene> Level_Screen::createScene() { return sceneWithLayer<Level_Screen>(kTag); }

// Depends on visibleSize, so init has to set that field before anything is placed through here.
Vec2 Level_Screen::design(Vec2 at) const { return designToVisible(visibleSize, at); }

bool Level_Screen::init() {
    if (!Layer::init()) return false;

    // The advertisement request comes before anything of the scene exists.
    AdCall_Jni::showFullScreenAd();
    // Must agree with the placement at the end of init, which puts levels 1-5 in the slots.
    currentPage = 1;

    visibleSize = director()->visibleSize();
    // Each axis has its own factor, so pictures stretch to the screen: 1280 x 768 gives 1.25
    // across and 1 down.
    designScaleX = visibleSize.width / 1024.0f;
    designScaleY = visibleSize.height / 768.0f;

    // The layer holds the sprite as a child; the fields filled from the result are plain pointers
    // to it.
    auto add = [this](const char* picture, const char* name, Vec2 position, int z) {
        Sprite* sprite = addChild(Sprite::create(picture), z);
        sprite->setName(name);
        sprite->setPosition(position);
        sprite->setScale(designScaleX, designScaleY);
        return sprite;
    };
    backgroundSprite =
        add("levelscreen_bg.png", "backgroundSprite", {visibleSize.width / 2, visibleSize.height / 2}, 0);
    returnButton = add("btn_back.png", "returnButton", design(layout::kSelectReturn), 0);
    pageNextButton = add("levelscreen_next_btn.png", "pageNextButton", design(layout::kSelectNext), 5);
    pageBackButton = add("levelscreen_back_btn.png", "pageBackButton", design(layout::kSelectBack), 5);
    // Dimmed because page 1 has nothing before it. This is only a look: the button still takes
    // taps, and the touch handler clamps the page.
    pageBackButton->setOpacity(120);
    for (int i = 0; i < kLevelCount; ++i) {
        char picture[32];
        std::snprintf(picture, sizeof picture, "levelscreen_level_%02d.png", i + 1);
        const std::string name = "levelButtons[" + std::to_string(i) + "]";
        // The empty position is a placeholder until the two placement calls below have covered all
        // ten buttons.
        levelButtons[i] = add(picture, name.c_str(), {}, 3);
    }
    // Page 1 shows levels 1-5; levels 6-10 start left of the screen.
    showInSlots(0);
    moveLeftOfScreen(5);

    auto touches = std::make_unique<TouchListener>();
    touches->onBegan = [this](const Touch& t) { return onTouchBegan(t); };
    touches->onMoved = [this](const Touch& t) { onTouchMoved(t); };
    touches->onEnded = [this](const Touch& t) { onTouchEnded(t); };
    addTouchListener(std::move(touches));

    // A level's labels then render no glyph for the first time in the frame of the tap.
    director()->renderGlyphsAhead(LevelLayer::kLabelFont, LevelLayer::kLabelSize, LevelLayer::kLabelGlyphs);
    return true;
}

void Level_Screen::traceState(JsonWriter& json) const { json.key("currentPage").value(currentPage); }

void Level_Screen::Sound_Click() {
    if (MUSIC == 1) director()->audio().playEffect("Button Tap.wav", 1.0f, 0.0f, 1.0f);
}

void Level_Screen::pulse(Sprite* button) {
    // Both targets are absolute scales, so a button tapped again in mid-pulse still ends at its
    // design scale instead of drifting smaller.
    button->runAction(
        sequence(scaleTo(0.2, 0.9f * designScaleX, 0.9f * designScaleY), scaleTo(0.2, designScaleX, designScaleY)));
}

void Level_Screen::showInSlots(int first) {
    // first must be 0 or 5: with 5 the last index reached is 9, the end of levelButtons.
    for (int s = 0; s < 5; ++s) levelButtons[first + s]->setPosition(design(kSelectSlots[s]));
}

void Level_Screen::moveLeftOfScreen(int first) {
    for (int s = 0; s < 5; ++s) levelButtons[first + s]->setPosition(design({-kSelectSlots[s].x, kSelectSlots[s].y}));
}

void Level_Screen::moveRightOfScreen(int first) {
    for (int s = 0; s < 5; ++s)
        levelButtons[first + s]->setPosition(design({layout::kSelectRightOfScreenX, kSelectSlots[s].y}));
}

void Level_Screen::convertTouch(const Touch& touch) { touchLocation = worldToNode(touch.location); }

// The tests are independent and in this order: each later test is made even when an
// earlier one hit, and sees the positions an earlier one has just set.
bool Level_Screen::onTouchBegan(const Touch& touch) {
    convertTouch(touch);
    Director& director = *this->director();

    if (returnButton->boundingBox().contains(touchLocation)) {
        Sound_Click();
        pulse(returnButton);
        director.replaceScene(HelloWorld::createScene(), 0.5);
    }

    if (pageNextButton->boundingBox().contains(touchLocation)) {
        Sound_Click();
        pageBackButton->setOpacity(255);
        pulse(pageNextButton);
        ++currentPage;
        if (currentPage == 2) {
            pageNextButton->setOpacity(120);
            moveLeftOfScreen(0);
            showInSlots(5);
        } else {
            // A tap on page 2 has counted up to 3; the number goes back to 2 and no button moves.
            currentPage = 2;
        }
    }

    if (pageBackButton->boundingBox().contains(touchLocation)) {
        Sound_Click();
        pulse(pageBackButton);
        --currentPage;
        pageNextButton->setOpacity(255);
        if (currentPage == 1) {
            pageBackButton->setOpacity(120);
            showInSlots(0);
            moveRightOfScreen(5);
        } else {
            // The mirror case: a tap on page 1 has counted down to 0, so the number returns to 1
            // and the buttons stay.
            currentPage = 1;
        }
    }

    // levelAt answers 0 for no button, which ends the test here; level 1 is index 0, hence the
    // subtraction below.
    if (const int level = levelAt(touchLocation)) {
        Sound_Click();
        pulse(levelButtons[level - 1]);
        director.replaceScene(createLevelScene(level), 0.5);
    }
    return true;
}

int Level_Screen::levelAt(engine::Vec2 at) const {
    int level = 0;
    for (int i = 0; i < kLevelCount; ++i)
        if (levelButtons[i]->boundingBox().contains(at)) level = i + 1;
    return level;
}

void Level_Screen::onTouchMoved(const Touch& touch) { convertTouch(touch); }

void Level_Screen::onTouchEnded(const Touch& touch) {
    convertTouch(touch);
    logDebug(kTag, "x==>%f,y==>%f", touchLocation.x, touchLocation.y);
}
