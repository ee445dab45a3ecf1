#pragma once
#include <memory>
#include <string>

#include "engine/Geometry.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "scenes/level/content/LevelContent.h"

namespace engine {
class Sprite;
struct Touch;
}  // namespace engine

// The level select scene's layer: ten level buttons on two pages of five, next and
// back page buttons and a return button to the title scene. Every build first asks
// the host activity for a full-screen advertisement.
class Level_Screen : public engine::Layer {
public:
    static std::unique_ptr<engine::Scene> createScene();

    bool init() override;
    std::string className() const override { return "Level_Screen"; }
    void traceState(engine::JsonWriter& json) const override;

    bool onTouchBegan(const engine::Touch& touch);
    void onTouchMoved(const engine::Touch& touch);
    void onTouchEnded(const engine::Touch& touch);
    // The level (1..kLevelCount) whose button holds `at` (the layer's space), the last
    // in order where buttons overlap, as the touch handler opens it; 0 for none.
    int levelAt(engine::Vec2 at) const;
    // "Button Tap.wav" when sound is on.
    void Sound_Click();

    engine::Vec2 touchLocation{};
    engine::Size visibleSize{};
    float designScaleX = 0;
    float designScaleY = 0;
    engine::Sprite* backgroundSprite = nullptr;
    engine::Sprite* returnButton = nullptr;
    int currentPage = 0;
    engine::Sprite* pageNextButton = nullptr;
    engine::Sprite* pageBackButton = nullptr;
    engine::Sprite* levelButtons[kLevelCount] = {};  // level i + 1

private:
    engine::Vec2 design(engine::Vec2 at) const;
    void convertTouch(const engine::Touch& touch);
    void pulse(engine::Sprite* button);
    // Levels 1-5 (first = 0) or 6-10 (first = 5) into the five slots.
    void showInSlots(int first);
    // The same five levels off screen at their slots' y: left at the negative of the
    // slot's x, or right at x 1500.
    void moveLeftOfScreen(int first);
    void moveRightOfScreen(int first);
};
