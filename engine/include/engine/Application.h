#pragma once
#include "engine/View.h"

namespace engine {

// What the engine calls on the game. Exactly one exists; the platform's start hook
// creates it and it lives until the process ends.
class Application {
public:
    Application();
    virtual ~Application();
    static Application* instance();

    virtual void initSurfaceAttributes() {}
    // Called once the engine has a director and a backend; returns true to run.
    virtual bool launchFinished() = 0;
    virtual void enteredBackground() = 0;
    virtual void enteringForeground() = 0;
};

}  // namespace engine
