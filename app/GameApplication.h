#pragma once
#include "engine/Application.h"

// The application object the engine drives: start-up, background and foreground.
class GameApplication : public engine::Application {
public:
    void initSurfaceAttributes() override;
    bool launchFinished() override;
    void enteredBackground() override;
    void enteringForeground() override;
};
