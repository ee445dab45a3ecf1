#pragma once
#include <memory>
#include <string>
#include <utility>

#include "engine/Geometry.h"
#include "engine/Layer.h"
#include "engine/PictureCache.h"
#include "engine/Scene.h"

namespace engine {
struct Touch;
class Sprite;
class Label;
class ImageButton;
class Menu;
class JsonWriter;
}  // namespace engine

struct LevelContent;

// The level layer shared by LevelScreen_1 .. LevelScreen_10: a background with ten
// hidden objects, a bottom panel with thumbnails of five objects at a time, a
// one-minute countdown, the score, a hint eye and the home, pause and sound buttons.
// Each level class only selects its row of the level content table.
//
// The node handles are non-owning: the layer's node tree owns every node.
class LevelLayer : public engine::Layer {
public:
    explicit LevelLayer(int level);
    bool init() override;
    void traceState(engine::JsonWriter& json) const override;
    int levelNumber() const { return level_; }
    // The labels' font and size, and every glyph they show (the countdown, the score,
    // the +10 and -5 that float up): rendered ahead on the level select.
    static constexpr const char* kLabelFont = "Arial.ttf";
    static constexpr int kLabelSize = 30;
    static constexpr const char* kLabelGlyphs = "0123456789:+-";

    // --- touch handlers ---------------------------------------------------------------
    bool onTouchBegan(const engine::Touch& touch);
    void onTouchMoved(const engine::Touch& touch);
    void onTouchEnded(const engine::Touch& touch);
    void onTouchCancelled(const engine::Touch& touch);

    // --- finding objects and the groups of five ---------------------------------------
    void FourCompleted();
    void ShowNextFour(float dt);
    void StarSound();

    // --- score and countdown -----------------------------------------------------------
    void isScore();
    void minusScore();
    void Timer(float dt);

    // --- level end -----------------------------------------------------------------------
    void LevelCompleted(float dt);
    void GameOver(float dt);
    void goNext(engine::ImageButton* sender);
    void Restart(engine::ImageButton* sender);
    void clickedSound();

    // --- hint eye: fifteen frames of one second, then the eye is ready again ---------------
    void Eye_Anim_1();
    void Eye_Anim_2(float) { eyeFrame(2); }
    void Eye_Anim_3(float) { eyeFrame(3); }
    void Eye_Anim_4(float) { eyeFrame(4); }
    void Eye_Anim_5(float) { eyeFrame(5); }
    void Eye_Anim_6(float) { eyeFrame(6); }
    void Eye_Anim_7(float) { eyeFrame(7); }
    void Eye_Anim_8(float) { eyeFrame(8); }
    void Eye_Anim_9(float) { eyeFrame(9); }
    void Eye_Anim_10(float) { eyeFrame(10); }
    void Eye_Anim_11(float) { eyeFrame(11); }
    void Eye_Anim_12(float) { eyeFrame(12); }
    void Eye_Anim_13(float) { eyeFrame(13); }
    void Eye_Anim_14(float) { eyeFrame(14); }
    void Eye_Anim_15(float) { eyeFrame(15); }
    void Eye_Anim_16(float dt);
    void ShowHints();

    // --- pause, home and sound -----------------------------------------------------------
    void PausePopup();
    void ResumeBtnClicked(engine::ImageButton* sender);
    void HomePopup();
    void SoundBtnClicked();

    // --- members -------------------------------------------------------------------------
    engine::Vec2 touchLocation{};
    float designScaleX = 0;
    float designScaleY = 0;
    int groupFound = 0;  // finds among objects 1-5; layout::kSecondGroupActive once the second group is active
    int foundTotal = 0;  // finds among objects 6-10; 5 completes the level
    int secondsLeft = 0;
    int timeSeconds = 0;
    int timeMinutes = 0;
    int score = 0;
    int objectState[10] = {};  // layout::kObjectNotFound or layout::kObjectFound

    engine::Sprite* backgroundSprite = nullptr;
    engine::Sprite* objectSprites[10] = {};
    engine::Sprite* thumbSprites[10] = {};
    engine::ImageButton* continueItem = nullptr;
    engine::Label* timerLabel = nullptr;
    engine::Label* scoreLabel = nullptr;
    engine::Label* scorePopLabel = nullptr;
    engine::Label* minusPopLabel = nullptr;
    engine::Sprite* pauseTitle = nullptr;
    engine::Sprite* hintEyeIdle = nullptr;
    engine::Sprite* hintEyeOpen = nullptr;
    engine::Sprite* hintEyeFrames = nullptr;
    engine::Sprite* hintEyeBack = nullptr;
    engine::Sprite* popupBackground = nullptr;
    engine::ImageButton* popupFirstItem = nullptr;
    engine::ImageButton* popupSecondItem = nullptr;
    engine::Menu* popupMenu = nullptr;
    engine::Sprite* popupTitle = nullptr;
    engine::Sprite* panelFrame = nullptr;
    engine::Sprite* homeButton = nullptr;
    engine::Sprite* pauseButton = nullptr;
    engine::Sprite* soundButton = nullptr;

private:
    // Screen point of a design position: (visible width / 1024 * x, visible height / 768 * y).
    engine::Vec2 design(float x, float y) const;
    engine::Vec2 design(engine::Vec2 at) const;
    engine::Sprite* addSprite(const std::string& picture, engine::Vec2 at, int z, const std::string& name);
    engine::Label* addFloatingLabel(const char* text, engine::Color color, const char* name);
    void bounceIn(int first);
    void pulse(engine::Sprite* button);
    void findObject(int index);
    void eyeFrame(int frame);
    void playEffect(const char* file);

    // A popup: its title picture over the shared backdrop (z 50) and its one button.
    struct Popup {
        const char* title;
        const char* titleName;
        int titleZ;
        const char* button;
        const char* buttonName;
        engine::Vec2 buttonAt;  // design position
        int menuZ;
    };
    // Backdrop, title, button and menu; returns the title and the button.
    std::pair<engine::Sprite*, engine::ImageButton*> openPopup(const Popup& popup,
                                                               void (LevelLayer::*onClick)(engine::ImageButton*));

    int level_;
    const LevelContent* content_ = nullptr;
    // What the level shows only later, loaded ahead where pixels come later.
    std::shared_ptr<engine::PictureCache::Ahead> laterPictures_;
};
