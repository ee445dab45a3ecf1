#pragma once
// What drives a run's frames: the player at the window, a script, the demo player, the
// monkey, or plain virtual time. A host has one loop and asks its driver around every
// frame; the frame itself is GameHost::frame. The desktop's loop runs until the driver
// is done, the browser's runs as many frames as fit in its animation frame's budget.
//
//   while (driver.beforeFrame()) {
//       host.frame(driver.frameStep());
//       if (!driver.afterFrame()) break;
//   }
#include "engine/Time.h"

class Driver {
public:
    virtual ~Driver() = default;
    // Gives the game the coming frame's input (its own and the platform's, through the
    // host's input). False when the run is over: no frame follows.
    virtual bool beforeFrame() = 0;
    // The coming frame's time step; the driver readies what the frame needs (whether
    // it is drawn, a picture read back) as it answers.
    virtual engine::Micros frameStep() = 0;
    // After the frame. False when the run must end now (a broken invariant).
    virtual bool afterFrame() { return true; }
    // The run's result once the loop has ended: 0, or the exit status of a failure the
    // driver has reported.
    virtual int finish() { return 0; }
};
