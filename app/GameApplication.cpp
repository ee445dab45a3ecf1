/*
 * Starts the game and holds animation and sound while it is in the background. Launch prepares the
 * view first, then loads the hint count, and only then builds the first scene. Both handlers test
 * MUSIC afresh, so pause and resume pair up only if it stays the same in between.
 */
#include "app/GameApplication.h"

#include "app/Globals.h"
#include "engine/Director.h"
#include "scenes/menu/HelloWorld.h"

void GameApplication::initSurfaceAttributes(engine::Director& director) {
    director.setNextSurfaceAttributes({8, 8, 8, 8, 24, 8});
}

bool GameApplication::launchFinished(engine::Director& director) {
    if (MUSIC == 1) director.audio().playMusic("news_intro.mp3", true);
    // A view that is already set is kept.
    if (director.view() == nullptr) director.setView("Tutorial");
    director.view()->setDesignResolution(1024, 768, engine::ResolutionPolicy::FixedHeight);
    // A first launch has no stored count: 0, not the initial 10.
    HINTS = director.store().getInteger("get_Hints", 0);
    director.runWithScene(HelloWorld::createScene());
    return true;
}

void GameApplication::enteredBackground(engine::Director& director) {
    director.stopAnimation();
    if (MUSIC == 1) {
        director.audio().pauseMusic();
        director.audio().pauseAllEffects();
    }
}

void GameApplication::enteringForeground(engine::Director& director) {
    director.startAnimation();
    if (MUSIC == 1) {
        director.audio().resumeMusic();
        director.audio().resumeAllEffects();
    }
}
