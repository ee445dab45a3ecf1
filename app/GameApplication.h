#pragma once
#include "engine/Application.h"

// The application object the engine drives: start-up, background and foreground.
class GameApplication : public engine::Application {
public:
    void initSurfaceAttributes(engine::Director& director) override;
    bool launchFinished(engine::Director& director) override;
    void enteredBackground(engine::Director& director) override;
    void enteringForeground(engine::Director& director) override;
};
