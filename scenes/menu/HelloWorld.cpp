/*
 * Sets up the title layer and leads from it to the level select. Building the layer computes the
 * design scales first, since every sprite and later animation multiplies by them, then adds the
 * sprites, starts the title's animations, registers touch handling and schedules the play button's
 * entrance. A touch is converted to the layer's space, tested against the button and, on a hit,
 * replaces the scene. The back key takes a separate path to the host.
 */
#include "scenes/menu/HelloWorld.h"

#include "app/Globals.h"
#include "bridge/AdCall_Jni.h"
#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Listeners.h"
#include "engine/Log.h"
#include "engine/ParticleEffect.h"
#include "engine/Sprite.h"
#include "scenes/DesignSpace.h"
#include "scenes/Layout.h"
#include "scenes/SceneWithLayer.h"
#include "scenes/menu/Level_Screen.h"

using namespace engine;

namespace {
constexpr const char* kTag = "HelloWorld";
}

std::unique_ptr<Scene> HelloWorld::createScene() { return sceneWithLayer<HelloWorld>(kTag); }

Vec2 HelloWorld::design(float x, float y) const { return designToVisible(visibleSize, {x, y}); }

bool HelloWorld::init() {
    if (!Layer::init()) return false;

    auto keys = std::make_unique<KeyListener>();
    keys->onReleased = [this](int code) { onKeyReleased(code); };
    addKeyListener(std::move(keys));

    Director& director = *this->director();
    visibleSize = director.visibleSize();
    const Vec2 origin = director.visibleOrigin();
    // The axes scale separately, so pictures stretch to fill the screen: a visible area of 1280 x
    // 768 gives 1.25 and 1.
    designScaleX = visibleSize.width / 1024.0f;
    designScaleY = visibleSize.height / 768.0f;
    logDebug(kTag, "visiablesize x: %f y: %f", visibleSize.width + origin.x, visibleSize.height + origin.y);

    backgroundSprite = addChild(Sprite::create("mainscreen_bg.png"), 0);
    backgroundSprite->setName("backgroundSprite");
    backgroundSprite->setPosition(visibleSize.width / 2, visibleSize.height / 2);
    backgroundSprite->setScale(designScaleX, designScaleY);

    titleSprite = addChild(Sprite::create("title.png"), 0);
    titleSprite->setName("titleSprite");
    // Design y 1249 lies above the 768 high design area, so the title starts out of sight and
    // drops to y 481.
    titleSprite->setPosition(design(303, 1249));
    titleSprite->setScale(designScaleX, designScaleY);
    titleSprite->runAction(backInOut(moveTo(1.5, design(303, 481))));
    // This runs beside the move and the rotation because each changes a different property. The
    // targets include the design scale: at 1.25 the title swings between 1.125 and 1.25.
    titleSprite->runAction(repeatForever(
        sequence(scaleTo(2.0, 0.9f * designScaleX, 0.9f * designScaleY), scaleTo(2.0, designScaleX, designScaleY))));
    titleSprite->runAction(repeatForever(sequence(rotateTo(0.5, 2), rotateTo(0.5, -2))));

    characterSprite = addChild(Sprite::create("character.png"), 1);
    characterSprite->setName("characterSprite");
    characterSprite->setPosition(design(767.58075f, 357.044647f));
    characterSprite->setScale(designScaleX, designScaleY);

    starParticles = addChild(ParticleEffect::create("star_color_bg.plist"), 0);
    starParticles->setName("starParticles");
    starParticles->setPosition(design(512, 384));
    starParticles->setScale(designScaleX, designScaleY);

    playButton = addChild(Sprite::create("mainscreen_play.png"), 2);
    playButton->setName("playButton");
    playButton->setPosition(design(layout::kTitlePlay.x, -200));  // below the screen until it slides in
    playButton->setScale(designScaleX, designScaleY);

    auto touches = std::make_unique<TouchListener>();
    touches->onBegan = [this](const Touch& t) { return onTouchBegan(t); };
    touches->onMoved = [this](const Touch& t) { onTouchMoved(t); };
    touches->onEnded = [this](const Touch& t) { onTouchEnded(t); };
    addTouchListener(std::move(touches));

    // The wait of 0.5 and the slide of 1.0 add up to 1.5, the length of the title's drop, so both
    // entrances end together.
    scheduleOnce("load_btn_2", 0.5, [this](float dt) { load_btn_2(dt); });
    return true;
}

void HelloWorld::load_btn_2(float /*dt*/) {
    playButton->runAction(backInOut(moveTo(1.0, design(layout::kTitlePlay.x, layout::kTitlePlay.y))));
}

void HelloWorld::convertTouch(const Touch& touch) { touchLocation = worldToNode(touch.location); }

// Returns true for a touch anywhere, not only for one on the button.
bool HelloWorld::onTouchBegan(const Touch& touch) {
    convertTouch(touch);
    if (playAt(touchLocation)) {
        if (MUSIC == 1) director()->audio().playEffect("Button Tap.wav", 1.0f, 0.0f, 1.0f);
        // The pulse lasts 0.2 + 0.2 = 0.4, less than the 0.5 given to replaceScene, and ends at
        // the normal design scale.
        playButton->runAction(
            sequence(scaleTo(0.2, 1.1f * designScaleX, 1.1f * designScaleY), scaleTo(0.2, designScaleX, designScaleY)));
        director()->replaceScene(Level_Screen::createScene(), 0.5);
    }
    return true;
}

// The box follows the button's current position, so a tap on its resting place misses until it has
// slid there.
bool HelloWorld::playAt(Vec2 at) const { return playButton->boundingBox().contains(at); }

void HelloWorld::onTouchMoved(const Touch& touch) { convertTouch(touch); }

void HelloWorld::onTouchEnded(const Touch& touch) {
    convertTouch(touch);
    logDebug(kTag, "x==>%f,y==>%f", touchLocation.x, touchLocation.y);
}

void HelloWorld::onKeyReleased(int keyCode) {
    if (keyCode == kKeyBack) AdCall_Jni::BackButtonClicked();
}
