#pragma once
// The drivers of the two players that play the game by themselves through touches:
// the demo (Autoplay) and the monkey, over the one loop (Run.h).
#include <string>

#include "platform/host/Run.h"
#include "platform/play/Autoplay.h"
#include "platform/play/Monkey.h"

// The demo: virtual 60 Hz time headless or offscreen, real time in a window.
// Finishes 0 once the demo is over, 1 when it got stuck.
class AutoplayDriver : public Driver {
public:
    explicit AutoplayDriver(Run& run);
    bool beforeFrame() override;
    FrameStep frameStep() override;
    bool afterFrame() override;
    int finish() override;

private:
    Run& run_;
    bool realTime_;
    Autoplay player_;
    std::string shot_;  // the screenshot of the coming frame
};

// The monkey on virtual time; finishes non-zero naming the broken invariant.
class MonkeyDriver : public Driver {
public:
    explicit MonkeyDriver(Run& run);
    bool beforeFrame() override;
    FrameStep frameStep() override;
    bool afterFrame() override;
    int finish() override;

private:
    Run& run_;
    Monkey monkey_;
    bool failed_ = false;
};
