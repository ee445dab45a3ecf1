/*
 * Turns touches into button presses. Entering registers one touch listener, whose handlers look up
 * the topmost button under the touch and hold it in pressed_ from began to ended or cancelled. A
 * button fires only when the touch ends over the button it began on.
 */
#include "engine/Menu.h"

#include "engine/Director.h"
#include "engine/Listeners.h"

namespace engine {

ImageButton::ImageButton(const std::string& normal, const std::string& selected, Callback callback)
    : Sprite(normal), normal_(normal), selected_(selected), callback_(std::move(callback)) {}

void ImageButton::setPressed(bool pressed) {
    // A button without a selected picture keeps its normal one while pressed.
    const std::string& want = pressed && !selected_.empty() ? selected_ : normal_;
    if (want != picture()) setPicture(want);
}

Menu::Menu() {
    setAnchor({0, 0});
    if (director() != nullptr) setContentSize(director()->visibleSize());
}

namespace {

// Shown on screen: the node and every ancestor visible, and no zero scale on the
// way to the world (a button inside a popup shrunk to nothing cannot be hit).
bool showsOnScreen(const Node* node) {
    for (const Node* n = node; n; n = n->parent())
        if (!n->visible()) return false;
    return node->nodeToWorld().determinant() != 0.0f;
}

}  // namespace

ImageButton* Menu::buttonAt(Vec2 world) const {
    if (!showsOnScreen(this)) return nullptr;
    // With a zero scale the inverse would map every touch to (0, 0), so the check above comes
    // first.
    const Vec2 local = worldToNode(world);
    const auto& children = childrenInDrawOrder();
    // Topmost first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* button = dynamic_cast<ImageButton*>(*it);
        // boundingBox() is in the space of the button's parent, this menu, as local is.
        if (button && showsOnScreen(button) && button->boundingBox().contains(local)) return button;
    }
    return nullptr;
}

void Menu::onEnter() {
    // Entering again must not add a second listener, or one touch would be handled twice.
    if (listening_) return;
    listening_ = true;
    auto listener = std::make_unique<TouchListener>();
    listener->swallow = true;
    listener->onBegan = [this](const Touch& t) {
        pressed_ = buttonAt(t.location);
        if (!pressed_) return false;
        pressed_->setPressed(true);
        return true;
    };
    listener->onMoved = [this](const Touch& t) {
        if (pressed_) pressed_->setPressed(buttonAt(t.location) == pressed_);
    };
    listener->onEnded = [this](const Touch& t) {
        ImageButton* button = pressed_;
        // Cleared before fire(), so the callback runs with no press still recorded.
        pressed_ = nullptr;
        if (!button) return;
        button->setPressed(false);
        if (buttonAt(t.location) == button) button->fire();
    };
    listener->onCancelled = [this](const Touch&) {
        if (pressed_) pressed_->setPressed(false);
        pressed_ = nullptr;
    };
    addTouchListener(std::move(listener));
}

}  // namespace engine
