#pragma once
#include "engine/View.h"

namespace engine {

class Director;

// What the engine calls on the game: the launch, background and foreground. The host
// makes one for each game it runs and keeps it as long as that game's director; each
// call gets that director, and the host makes it with the director in effect
// (Director::Use), so nodes the call builds belong to it.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    virtual void initSurfaceAttributes(Director& /*director*/) {}
    // Called once the engine has a director and a backend; returns true to run.
    virtual bool launchFinished(Director& director) = 0;
    virtual void enteredBackground(Director& director) = 0;
    virtual void enteringForeground(Director& director) = 0;
};

}  // namespace engine
