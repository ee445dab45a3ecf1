#pragma once
#include <memory>
#include <string>

#include "engine/Geometry.h"
#include "engine/Layer.h"
#include "engine/Scene.h"

namespace engine {
class ParticleEffect;
class Sprite;
struct Touch;
}  // namespace engine

// The title scene's layer: background, a falling and pulsing title, the character,
// star particles and a play button that slides in from below and opens the level
// select scene. The back key goes to the host activity.
class HelloWorld : public engine::Layer {
public:
    static std::unique_ptr<engine::Scene> createScene();

    bool init() override;
    std::string className() const override { return "HelloWorld"; }

    bool onTouchBegan(const engine::Touch& touch);
    void onTouchMoved(const engine::Touch& touch);
    void onTouchEnded(const engine::Touch& touch);
    void onKeyReleased(int keyCode);
    // Whether a touch beginning at `at` (the layer's space) opens the level select.
    bool playAt(engine::Vec2 at) const;
    // Timer callback: slides the play button in.
    void load_btn_2(float dt);

    engine::Vec2 touchLocation{};
    engine::Size visibleSize{};
    float designScaleX = 0;
    float designScaleY = 0;
    engine::Sprite* backgroundSprite = nullptr;
    engine::Sprite* titleSprite = nullptr;
    engine::Sprite* characterSprite = nullptr;
    engine::Sprite* playButton = nullptr;
    engine::ParticleEffect* starParticles = nullptr;

private:
    // A design position (1024 x 768 space) in the visible area.
    engine::Vec2 design(float x, float y) const;
    void convertTouch(const engine::Touch& touch);
};
