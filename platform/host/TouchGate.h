#pragma once
// Touches on a game whose files are still coming in (the browser's). A touch that
// opens a scene whose files are not in yet is held until they are, so no scene is
// built before its pictures (whose sizes are its hit boxes) are loaded; touches that
// begin while it is held are dropped, so none lands on a later screen.
#include <deque>
#include <functional>
#include <set>

#include "app/NextScene.h"
#include "engine/Backend.h"

class GameHost;

class TouchGate {
public:
    // Whether the files of `next` are in; when they are not, the host fetches them
    // first. Asked again each frame while a touch waits for them.
    using Ready = std::function<bool(const NextScene& next)>;

    explicit TouchGate(Ready ready) : ready_(std::move(ready)) {}

    // A touch from the platform (any other event goes to the game as it is): to the
    // game now, held, or dropped.
    void touch(const engine::InputEvent& e, GameHost& game);
    // Once a frame, before it runs: the held touch goes on, one event a frame as it
    // came, once its scene's files are in.
    void release(GameHost& game);
    // A touch is held.
    bool holding() const { return !held_.empty(); }

private:
    Ready ready_;
    NextScene next_;
    int heldId_ = 0;
    bool heldDown_ = false;                // the held touch has not ended yet
    std::deque<engine::InputEvent> held_;  // the held touch's events, from its down
    std::set<int> dropped_;                // touches begun while one was held, until they end
};
