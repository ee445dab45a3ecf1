#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/Sprite.h"

namespace engine {

// A button drawn from a normal and a selected picture (shown while pressed); fires
// its callback with itself as the sender.
class ImageButton : public Sprite {
public:
    using Callback = std::function<void(ImageButton* sender)>;
    ImageButton(const std::string& normal, const std::string& selected, Callback callback);
    static std::unique_ptr<ImageButton> create(const std::string& normal, const std::string& selected,
                                               Callback callback) {
        return std::make_unique<ImageButton>(normal, selected, std::move(callback));
    }
    void setPressed(bool pressed);
    void fire() {
        if (callback_) callback_(this);
    }

private:
    std::string normal_;
    std::string selected_;
    Callback callback_;
};

// A node holding image buttons. It claims and swallows a touch that begins on one of
// its (visible, non-zero-scale) buttons and fires the button when the touch ends on
// it. Anchored at (0, 0).
class Menu : public Node {
public:
    Menu();
    static std::unique_ptr<Menu> create() { return std::make_unique<Menu>(); }
    ImageButton* addButton(std::unique_ptr<ImageButton> button) { return addChild(std::move(button)); }

protected:
    void onEnter() override;

private:
    ImageButton* buttonAt(Vec2 world) const;
    ImageButton* pressed_ = nullptr;
    bool listening_ = false;
};

}  // namespace engine
