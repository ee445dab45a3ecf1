#pragma once
#include "engine/View.h"

namespace engine {

// What the engine calls on the game: the launch, background and foreground. The host
// makes one for each game it runs and keeps it as long as that game's director; it
// makes the calls with that director in effect (Director::Use).
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    virtual void initSurfaceAttributes() {}
    // Called once the engine has a director and a backend; returns true to run.
    virtual bool launchFinished() = 0;
    virtual void enteredBackground() = 0;
    virtual void enteringForeground() = 0;
};

}  // namespace engine
