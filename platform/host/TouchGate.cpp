/*
 * Each touch is settled by its id when it goes down, and its later events follow that choice.
 * touch() appends to held_ and release() takes from its front, so holding() stays true until the
 * last queued event has gone on; after that the touch's further events go straight to the game.
 */
#include "platform/host/TouchGate.h"

#include "engine/Scene.h"
#include "platform/host/GameHost.h"

namespace {

bool ends(const engine::InputEvent& e) {
    return e.type == engine::InputEvent::Type::TouchUp || e.type == engine::InputEvent::Type::TouchCancel;
}

}  // namespace

void TouchGate::touch(const engine::InputEvent& e, GameHost& game) {
    using T = engine::InputEvent::Type;
    if (e.type == T::TouchDown) {
        if (holding()) {
            dropped_.insert(e.touchId);
            return;
        }
        dropped_.erase(e.touchId);
        // During a transition input is off: the engine drops the touch, so it opens
        // nothing and is never held for later.
        engine::Director& director = game.director();
        const engine::Scene* scene = director.inTransition() ? nullptr : director.runningScene();
        const NextScene next = scene ? nextSceneAt(*scene, director.windowToWorld({e.x, e.y})) : NextScene{};
        if (next.kind != NextScene::Kind::None && !ready_(next)) {
            next_ = next;
            heldId_ = e.touchId;
            heldDown_ = true;
            held_.push_back(e);
            return;
        }
        game.apply(e);
        return;
    }
    // heldDown_ turns false once the up or cancel is queued, so a second touch reusing the id
    // while the queue drains can't join it.
    if (holding() && heldDown_ && e.touchId == heldId_) {
        held_.push_back(e);
        heldDown_ = !ends(e);
        return;
    }
    if (dropped_.count(e.touchId)) {
        if (ends(e)) dropped_.erase(e.touchId);
        return;
    }
    game.apply(e);
}

void TouchGate::release(GameHost& game) {
    if (!holding() || !ready_(next_)) return;
    game.apply(held_.front());
    held_.pop_front();
}
