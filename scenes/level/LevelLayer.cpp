/*
 * Runs one level of the hidden-object game: init builds every node from the level's content row,
 * and from then on touches and named scheduled callbacks drive the play. A tap is tested against
 * the eye and the buttons first, then against the hidden pictures, and ends as a find or a miss
 * that changes the score. groupFound, foundTotal and objectState record the progress; finding the
 * first five objects opens the second five, and finding those opens the completion popup. The
 * countdown leads to the game-over popup instead. Popups pause the layer's listeners, so each
 * button handler has to resume whatever its popup paused.
 */
#include "scenes/level/LevelLayer.h"

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "app/Globals.h"
#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Listeners.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/ParticleEffect.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "scenes/DesignSpace.h"
#include "scenes/Layout.h"
#include "scenes/level/LevelScreens.h"
#include "scenes/level/content/LevelContent.h"
#include "scenes/menu/HelloWorld.h"
#include "scenes/menu/Level_Screen.h"

namespace {

constexpr const char* kTag = "level";

// Panel slot x of the thumbnails of objects k and k + 5, and how long each one's
// bounce into the panel takes.
constexpr float kSlotX[5] = {233, 343, 453, 562, 673};
// Each bounce lasts 0.3 s longer than the one to its left, so the thumbnails settle from left to
// right.
constexpr double kBounceSeconds[5] = {1.0, 1.3, 1.6, 1.9, 2.2};
constexpr float kPanelY = 52;
// Below the visible area, where thumbnails stay until bounceIn lifts them to kPanelY.
constexpr float kWaitingY = -200;
// Design height of the bottom strip (panel, eye, buttons) where taps never search.
constexpr float kPanelStrip = 110;

// Builds node names such as "thumbSprites[3]" from the array's name and the zero-based index.
std::string indexed(const char* member, int i) { return std::string(member) + "[" + std::to_string(i) + "]"; }

// The pictures a level shows only after it starts, in the order a player can first
// need them: the pause popup (as soon as touches are on), a find's particle textures
// (Star.plist, right2.plist), the hint's (right.plist) and the eye's frames, the other
// sound button, then the completion and game-over popups.
std::vector<std::string> laterPictures() {
    // These strings must match the picture names used where the sprites are made, odd spelling
    // included; a name that differs would load a picture nobody asks for.
    std::vector<std::string> names = {"popup_background.png", "Pause_po.png",         "play.png",
                                      "particle_star.png",    "particle_sparkle.png", "particle_ring.png"};
    char frame[16];
    // Frames 1 and 16 are left out because init already creates eye sprites from them.
    for (int i = 2; i <= 15; ++i) {
        std::snprintf(frame, sizeof frame, "hint_%02d.png", i);
        names.emplace_back(frame);
    }
    // Both sound pictures are listed because init shows just the one that fits MUSIC at that
    // moment, and this list is built once for all levels.
    for (const char* name : {"sound_on_btn.png", "sound_off_btn.png", "Levle-Completed_po.png", "continue.png",
                             "Game-Over_po.png", "restart.png"})
        names.emplace_back(name);
    return names;
}

}  // namespace

// Keeps only the number; the content row is looked up in init, so content_ is null until then.
LevelLayer::LevelLayer(int level) : level_(level) {}

engine::Vec2 LevelLayer::design(engine::Vec2 at) const { return designToVisible(builtVisibleSize(), at); }

engine::Vec2 LevelLayer::design(float x, float y) const { return design({x, y}); }

// The position is in layer coordinates, so callers map design points through design() first. The
// scale comes from designScaleX and designScaleY, which must be set before the first call. The
// returned pointer is only a handle, as addChild takes over the ownership.
engine::Sprite* LevelLayer::addSprite(const std::string& picture, engine::Vec2 at, int z, const std::string& name) {
    auto sprite = engine::Sprite::create(picture);
    sprite->setPosition(at);
    sprite->setScale(designScaleX, designScaleY);
    sprite->setName(name);
    return addChild(std::move(sprite), z);
}

// Every sound effect of the level goes through here, so the MUSIC switch silences them all in one
// place.
void LevelLayer::playEffect(const char* file) {
    if (MUSIC == 1) director()->audio().playEffect(file, 1.0f, 0.0f, 1.0f);
}

// Order matters here: the design scales come before any sprite, the content row before the
// objects, and the thumbnails before bounceIn. A false result means the base layer failed and
// nothing has been built.
bool LevelLayer::init() {
    if (!engine::Layer::init()) return false;

    groupFound = 0;
    foundTotal = 0;
    // Has to agree with the "01:00" the timer label starts with, because Timer rewrites the label
    // only after its first tick.
    secondsLeft = 60;
    timeSeconds = 0;
    timeMinutes = 0;
    score = 0;
    for (int& state : objectState) state = layout::kObjectNotFound;

    auto listener = std::make_unique<engine::TouchListener>();
    listener->onBegan = [this](const engine::Touch& t) { return onTouchBegan(t); };
    listener->onMoved = [this](const engine::Touch& t) { onTouchMoved(t); };
    listener->onEnded = [this](const engine::Touch& t) { onTouchEnded(t); };
    listener->onCancelled = [this](const engine::Touch& t) { onTouchCancelled(t); };
    listener->swallow = false;
    addTouchListener(std::move(listener));

    engine::Director& director = *this->director();
    const engine::Size vs = builtVisibleSize();
    // Both scales start at 0, so a sprite added before these two lines would be shrunk to nothing.
    // On a visible area of 2048 x 1536 both become 2.
    designScaleX = vs.width / 1024.0f;
    designScaleY = vs.height / 768.0f;

    content_ = &levelContent(level_);
    backgroundSprite = addSprite(content_->backgroundPicture, {vs.width / 2, vs.height / 2}, 0, "backgroundSprite");
    for (int i = 0; i < 10; ++i) {
        const HiddenObject& object = content_->objects[i];
        objectSprites[i] =
            addSprite(object.objectPicture, design(object.designX, object.designY), 0, indexed("objectSprites", i));
    }
    // All ten thumbnails start below the screen. The index modulo 5 gives objects k and k + 5 the
    // same slot: indexes 2 and 7 both get x 453.
    for (int i = 0; i < 10; ++i) {
        thumbSprites[i] = addSprite(content_->objects[i].thumbPicture, design(kSlotX[i % 5], kWaitingY), 3,
                                    indexed("thumbSprites", i));
    }
    bounceIn(0);

    panelFrame = addSprite("pnl_frame.png", design(512, 57.537342f), 0, "panelFrame");
    homeButton = addSprite("home_btn.png", design(layout::kLevelHome), 2, "homeButton");
    pauseButton = addSprite("pause_btn.png", design(layout::kLevelPause), 2, "pauseButton");
    soundButton =
        addSprite(MUSIC == 1 ? "sound_on_btn.png" : "sound_off_btn.png", design(layout::kLevelSound), 2, "soundButton");
    // MUSIC is a global that outlives the layer, so a level opened with the sound off has to
    // silence what the previous scene left playing.
    if (MUSIC == 1) {
        director.audio().resumeAllEffects();
        director.audio().resumeMusic();
    } else {
        director.audio().stopAllEffects();
        director.audio().stopMusic();
    }

    // The labels share the height 24 and differ in text, x and name; the returned handle lets
    // Timer and the score methods replace the text later.
    auto makeLabel = [&](const char* text, float x, const char* name) {
        auto label = engine::Label::create(text, kLabelFont, kLabelSize);
        label->setPosition(design(x, 24));
        label->setScale(designScaleX, designScaleY);
        label->setColor({255, 255, 255});
        label->setName(name);
        return addChild(std::move(label), 0);
    };
    timerLabel = makeLabel("01:00", 947, "timerLabel");
    scoreLabel = makeLabel("0", 818, "scoreLabel");

    const engine::Vec2 eye = design(layout::kLevelHintEye);
    // Four sprites share the eye's place. hintEyeIdle is the one tested for taps; the other three
    // start hidden, by visibility or by a scale of 0, and appear while the animation runs.
    hintEyeIdle = addSprite("hint_16.png", eye, 0, "hintEyeIdle");
    hintEyeOpen = addSprite("hint_01.png", eye, 0, "hintEyeOpen");
    hintEyeOpen->setVisible(false);
    hintEyeBack = addSprite("hint_16.png", eye, 0, "hintEyeBack");
    hintEyeBack->setScale(0);
    hintEyeFrames = addSprite("hint_01.png", eye, 0, "hintEyeFrames");
    hintEyeFrames->setVisible(false);

    // Built on the first init of any level and reused by later ones, since the names do not depend
    // on the level.
    static const std::vector<std::string> later = laterPictures();
    laterPictures_ = director.pictures().loadAhead(later);

    // The name is the key by which Timer and LevelCompleted stop the countdown.
    schedule("Timer", 1.0, [this](float dt) { Timer(dt); });
    return true;
}

// Writes the play state for traces; objectState goes out as an array in object order, so its first
// entry belongs to object 1.
void LevelLayer::traceState(engine::JsonWriter& json) const {
    json.key("touchListenerPaused").value(listenersPaused());
    json.key("score").value(score);
    json.key("secondsLeft").value(secondsLeft);
    json.key("groupFound").value(groupFound);
    json.key("foundTotal").value(foundTotal);
    json.key("objectState").beginArray();
    for (int state : objectState) json.value(state);
    json.endArray();
}

// Pass 0 for the first group or 5 for the second. Slots and durations are picked by i alone, so
// bounceIn(5) sends thumbnails 5 to 9 to the places that 0 to 4 used.
void LevelLayer::bounceIn(int first) {
    for (int i = 0; i < 5; ++i) {
        thumbSprites[first + i]->runAction(
            engine::bounceOut(engine::moveTo(kBounceSeconds[i], design(kSlotX[i], kPanelY))));
    }
}

// Grows the sprite by a tenth and returns it within 0.4 s. The end scale is the design scale,
// whatever scale the sprite had before.
void LevelLayer::pulse(engine::Sprite* button) {
    button->runAction(engine::sequence(engine::scaleTo(0.2, designScaleX * 1.1f, designScaleY * 1.1f),
                                       engine::scaleTo(0.2, designScaleX, designScaleY)));
}

// --- touches ------------------------------------------------------------------------------

bool LevelLayer::onTouchBegan(const engine::Touch& touch) {
    // Kept in a member as well because the floating score labels start from it.
    touchLocation = worldToNode(touch.location);
    const engine::Vec2 at = touchLocation;

    // The eye, home, pause and sound tests are independent: each is made whatever the
    // earlier ones found, and the picture filter below ends a tap in their strip.
    if (hintEyeIdle->boundingBox().contains(at)) {
        hintEyeOpen->setVisible(true);
        hintEyeFrames->setVisible(true);
        // Moving the idle eye off screen makes it unreachable for taps, so a second animation
        // cannot start until Eye_Anim_16 puts it back, about 15 seconds later.
        hintEyeIdle->setPosition(design(2000, 2000));
        Eye_Anim_1();
        ShowHints();
    }
    if (homeButton->boundingBox().contains(at)) {
        clickedSound();
        pulse(homeButton);
        HomePopup();
    }
    if (pauseButton->boundingBox().contains(at)) {
        clickedSound();
        pulse(pauseButton);
        PausePopup();
    }
    if (soundButton->boundingBox().contains(at)) {
        clickedSound();
        pulse(soundButton);
        SoundBtnClicked();
    }

    const engine::Size vs = builtVisibleSize();
    // Taps on the edges or in the bottom strip end here without a penalty. The strip scales with
    // the screen: at a visible height of 1536 it reaches up to 1536 / 768 * 110 = 220.
    if (at.x <= 0 || at.x >= vs.width || at.y <= vs.height / 768.0f * kPanelStrip || at.y >= vs.height) return true;

    // Objects 6-10 can be found only once the second group is active.
    const int searchable = groupFound == layout::kSecondGroupActive ? 10 : 5;
    // The first match in object order wins, so overlapping pictures give one find per tap. Objects
    // already found lie far off screen and cannot match again.
    for (int i = 0; i < searchable; ++i) {
        if (objectSprites[i]->boundingBox().contains(at)) {
            findObject(i);
            return true;
        }
    }
    // Reached by any tap in the picture that hits no searchable object, including one on objects
    // 6-10 while the first group is still open.
    minusScore();
    return true;
}

void LevelLayer::onTouchMoved(const engine::Touch& touch) { touchLocation = worldToNode(touch.location); }

void LevelLayer::onTouchEnded(const engine::Touch& touch) {
    touchLocation = worldToNode(touch.location);
    // Logs the untransformed touch position, whereas touchLocation holds the layer's coordinates.
    engine::logDebug(kTag, "x==>%f,y==>%f", touch.location.x, touch.location.y);
}

void LevelLayer::onTouchCancelled(const engine::Touch&) { engine::logDebug(kTag, "touch cancelled"); }

// --- finding objects ------------------------------------------------------------------------

void LevelLayer::findObject(int index) {
    // Expects an object that is not yet found, which onTouchBegan ensures by testing pictures
    // where they stand.
    engine::Sprite* object = objectSprites[index];
    engine::Sprite* thumb = thumbSprites[index];

    auto star = engine::ParticleEffect::create("Star.plist");
    // Has to run before the object is moved away below, or the star would burst off screen.
    star->setPosition(object->position());
    addChild(std::move(star), 5);

    if (index < 5) {
        groupFound += 1;
        FourCompleted();
    } else {
        foundTotal += 1;
        // Left unchanged when an earlier find's run is still pending.
        scheduleOnce("LevelCompleted", 1.0, [this](float dt) { LevelCompleted(dt); });
    }
    // Dims the thumbnail to mark it as found while leaving it in its slot.
    thumb->setOpacity(50);
    object->setPosition(layout::kFoundObjectAt);
    isScore();
    // ShowHints skips entries with this code, so later hints go to the next object.
    objectState[index] = layout::kObjectFound;

    auto tick = engine::ParticleEffect::create("right2.plist");
    tick->setPosition(thumb->position());
    addChild(std::move(tick), 2);
}

void LevelLayer::FourCompleted() {
    // groupFound rises by one per find and so passes through 5 exactly once; the switch is
    // scheduled a single time.
    if (groupFound == 5) scheduleOnce("ShowNextFour", 1.0, [this](float dt) { ShowNextFour(dt); });
}

void LevelLayer::ShowNextFour(float) {
    // The first five stay in their slots but become fully transparent, so that the second five can
    // take the same places.
    for (int i = 0; i < 5; ++i) thumbSprites[i]->setOpacity(0);
    bounceIn(5);
    // From here on onTouchBegan searches all ten objects. Until this runs, one second after the
    // fifth find, it still searches only the first five.
    groupFound = layout::kSecondGroupActive;
    playEffect("fire.mp3");
}

void LevelLayer::StarSound() { playEffect("magical_stars.mp3"); }

// --- score and countdown ---------------------------------------------------------------------

engine::Label* LevelLayer::addFloatingLabel(const char* text, engine::Color color, const char* name) {
    auto label = engine::Label::create(text, kLabelFont, kLabelSize);
    label->setPosition(touchLocation);
    label->setScale(designScaleX, designScaleY);
    label->setColor(color);
    label->setName(name);
    engine::Label* raw = addChild(std::move(label), 2);
    // The rise is h / 768 + 50 (a sum): 51 units under the fixed height of 768.
    const float h = builtVisibleSize().height;
    // The zero-length fade hides the label at once when the rise ends.
    raw->runAction(engine::sequence(engine::moveTo(0.5, {touchLocation.x, touchLocation.y + h / 768.0f + 50.0f}),
                                    engine::fadeOut(0)));
    return raw;
}

// Depends on touchLocation from the current tap for the place of the "+10".
void LevelLayer::isScore() {
    score += 10;
    playEffect("Correct_tap.mp3");
    scorePopLabel = addFloatingLabel("+10", {255, 255, 102}, "scorePopLabel");
    scoreLabel->setText(std::to_string(score));
}

void LevelLayer::minusScore() {
    playEffect("Wrong_tap.wav");
    minusPopLabel = addFloatingLabel("-5", {255, 51, 51}, "minusPopLabel");
    // There is no lower limit: a miss at a score of 0 shows -5.
    score -= 5;
    scoreLabel->setText(std::to_string(score));
}

void LevelLayer::Timer(float) {
    secondsLeft -= 1;
    // With 59 seconds left this gives 59 % 60 = 59 and 59 / 60 = 0, shown as "00:59"; 75 would
    // give "01:15".
    timeSeconds = secondsLeft % 60;
    timeMinutes = (secondsLeft / 60) % 60;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", timeMinutes, timeSeconds);
    timerLabel->setText(text);
    if (timeMinutes == 0 && timeSeconds == 0) {
        // Stopping the countdown at zero keeps secondsLeft from going negative. Touches stay on
        // until GameOver runs a second later.
        unschedule("Timer");
        scheduleOnce("GameOver", 1.0, [this](float dt) { GameOver(dt); });
    }
}

// --- popups and level end -----------------------------------------------------------------------

std::pair<engine::Sprite*, engine::ImageButton*> LevelLayer::openPopup(
    const Popup& popup, void (LevelLayer::*onClick)(engine::ImageButton*)) {
    // Each call adds new nodes and points popupBackground and popupMenu at them, so these two
    // always mean the latest popup. The title and the button are returned because each caller
    // keeps them in its own members.
    const engine::Size vs = builtVisibleSize();
    const engine::Vec2 centre{vs.width / 2, vs.height / 2};
    popupBackground = addSprite("popup_background.png", centre, 50, "popupBackground");
    engine::Sprite* title = addSprite(popup.title, centre, popup.titleZ, popup.titleName);

    // The button keeps its picture's size; only its position follows the design mapping.
    auto button = engine::ImageButton::create(
        popup.button, popup.button, [this, onClick](engine::ImageButton* sender) { (this->*onClick)(sender); });
    button->setPosition(design(popup.buttonAt));
    button->setName(popup.buttonName);
    auto menu = engine::Menu::create();
    // With the menu at the origin, the button's mapped design position is also its place in the
    // layer.
    menu->setPosition(0, 0);
    menu->setName("popupMenu");
    engine::ImageButton* item = menu->addButton(std::move(button));
    popupMenu = addChild(std::move(menu), popup.menuZ);
    return {title, item};
}

void LevelLayer::clickedSound() { playEffect("Button Tap.wav"); }

void LevelLayer::LevelCompleted(float) {
    // Every find of objects 6-10 can schedule this, so most runs stop here. If the fourth find is
    // followed by the fifth half a second later, the run still pending from the fourth sees 5 and
    // opens the popup.
    if (foundTotal != 5) return;
    playEffect("Level_Finish.mp3");
    std::tie(popupTitle, continueItem) = openPopup({.title = "Levle-Completed_po.png",
                                                    .titleName = "popupTitle",
                                                    .titleZ = 51,
                                                    .button = "continue.png",
                                                    .buttonName = "continueItem",
                                                    .buttonAt = layout::kPopupContinue,
                                                    .menuZ = 51},
                                                   &LevelLayer::goNext);
    unschedule("Timer");
    // The pause holds the whole engine, not just this layer, so goNext must undo it before it
    // changes scenes.
    director()->pause();
    pauseListeners();
}

void LevelLayer::GameOver(float) {
    std::tie(popupTitle, popupSecondItem) = openPopup({.title = "Game-Over_po.png",
                                                       .titleName = "popupTitle",
                                                       .titleZ = 50,
                                                       .button = "restart.png",
                                                       .buttonName = "popupSecondItem",
                                                       .buttonAt = layout::kPopupRestart,
                                                       .menuZ = 50},
                                                      &LevelLayer::Restart);
    // Only this layer's touches stop; the director is not paused here.
    pauseListeners();
}

void LevelLayer::goNext(engine::ImageButton*) {
    clickedSound();
    // The director serves every scene, so without this the level select would open frozen.
    director()->resume();
    resumeListeners();
    // Leads back to the level select, not straight to the following level.
    director()->replaceScene(Level_Screen::createScene(), 0.5);
}

void LevelLayer::Restart(engine::ImageButton*) {
    clickedSound();
    resumeListeners();
    // When the completion popup came up over the game-over popup the engine is paused;
    // resuming here keeps the new level from starting frozen (no change otherwise).
    director()->resume();
    // A new scene of the same level is built rather than this one reset, so init supplies all the
    // starting values.
    director()->replaceScene(createLevelScene(level_), 0.5);
}

// --- hint eye -------------------------------------------------------------------------------

void LevelLayer::eyeFrame(int frame) {
    // Successors of frames 1..15: Eye_Anim_2 .. Eye_Anim_16.
    static constexpr void (LevelLayer::*kNext[])(float) = {
        &LevelLayer::Eye_Anim_2,  &LevelLayer::Eye_Anim_3,  &LevelLayer::Eye_Anim_4,  &LevelLayer::Eye_Anim_5,
        &LevelLayer::Eye_Anim_6,  &LevelLayer::Eye_Anim_7,  &LevelLayer::Eye_Anim_8,  &LevelLayer::Eye_Anim_9,
        &LevelLayer::Eye_Anim_10, &LevelLayer::Eye_Anim_11, &LevelLayer::Eye_Anim_12, &LevelLayer::Eye_Anim_13,
        &LevelLayer::Eye_Anim_14, &LevelLayer::Eye_Anim_15, &LevelLayer::Eye_Anim_16,
    };
    hintEyeBack->setScale(1);
    char picture[16];
    std::snprintf(picture, sizeof picture, "hint_%02d.png", frame);
    hintEyeFrames->setPicture(picture);
    // Valid for frames 1 to 15. Frame 3 takes kNext[2], which is Eye_Anim_4, and frame 15 takes
    // kNext[14], which is Eye_Anim_16 and ends the chain.
    auto next = kNext[frame - 1];
    scheduleOnce("Eye_Anim_" + std::to_string(frame + 1), 1.0, [this, next](float dt) { (this->*next)(dt); });
}

// Called straight from the tap, so frame 1 shows at once; the later frames arrive through the
// scheduler, one second apart.
void LevelLayer::Eye_Anim_1() {
    eyeFrame(1);
    hintEyeIdle->setScale(0);
}

// Ends the chain by undoing the set-up made by the tap and by eyeFrame. Restoring the idle eye's
// position is what makes it tappable again.
void LevelLayer::Eye_Anim_16(float) {
    hintEyeIdle->setScale(1);
    hintEyeBack->setScale(0);
    hintEyeIdle->setPosition(design(layout::kLevelHintEye));
    hintEyeOpen->setVisible(false);
    hintEyeFrames->setVisible(false);
    pulse(hintEyeIdle);
}

// Marks at most one object per tap, the lowest-numbered one not yet found. With objects 1 and 3
// found, the marker appears on object 2; with all ten found, only the sound plays.
void LevelLayer::ShowHints() {
    StarSound();
    for (int i = 0; i < 10; ++i) {
        if (objectState[i] != layout::kObjectNotFound) continue;
        auto marker = engine::ParticleEffect::create("right.plist");
        marker->setPosition(objectSprites[i]->position());
        addChild(std::move(marker), 2);
        return;
    }
}

// --- pause, home and sound -------------------------------------------------------------------------

void LevelLayer::PausePopup() {
    clickedSound();
    std::tie(pauseTitle, popupFirstItem) = openPopup({.title = "Pause_po.png",
                                                      .titleName = "pauseTitle",
                                                      .titleZ = 51,
                                                      .button = "play.png",
                                                      .buttonName = "popupFirstItem",
                                                      .buttonAt = layout::kPopupResume,
                                                      .menuZ = 51},
                                                     &LevelLayer::ResumeBtnClicked);
    // Holds the scheduled countdown and eye frames while the popup is up; pauseListeners below
    // keeps taps from reaching the picture behind it.
    director()->pause();
    pauseListeners();
}

void LevelLayer::ResumeBtnClicked(engine::ImageButton*) {
    clickedSound();
    director()->resume();
    // The closed popup stays in the layer, shrunk to nothing, and takes no taps.
    popupBackground->setScale(0);
    pauseTitle->setScale(0);
    popupMenu->setScale(0);
    resumeListeners();
}

// Opens no popup: it replaces the scene with HelloWorld at once, and the level's progress goes
// with the layer.
void LevelLayer::HomePopup() { director()->replaceScene(HelloWorld::createScene(), 0.5); }

// onTouchBegan plays the click before calling this, so the click follows the old setting: it is
// cut off when the sound goes off and is not played when it comes on.
void LevelLayer::SoundBtnClicked() {
    engine::Audio& audio = director()->audio();
    if (MUSIC == 1) {
        soundButton->setPicture("sound_off_btn.png");
        // Stored in the global, so the next level's init starts with the same choice.
        MUSIC = 0;
        audio.stopAllEffects();
        audio.stopMusic();
    } else {
        soundButton->setPicture("sound_on_btn.png");
        MUSIC = 1;
        audio.resumeAllEffects();
        audio.resumeMusic();
        // Turning the sound off stopped the music rather than pausing it, so the track is started
        // again here.
        audio.playMusic("news_intro.mp3", true);
    }
}
