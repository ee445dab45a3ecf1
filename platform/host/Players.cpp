/*
 * Lets the demo and the monkey play through the same loop as any other driver. Both send their
 * events through Run::input, and each turn they poll the platform only for quit and resize, so a
 * person's touches don't mix with theirs. Run's quit flag ends either one before its next frame,
 * and finish turns the outcome into the exit status.
 */
#include "platform/host/Players.h"

#include <cstdio>
#include <filesystem>

namespace {

Autoplay::Options playerOptions(Run& run) {
    Autoplay::Options o;
    o.seed = run.options.seed;
    o.loop = run.options.mode == Options::Mode::Window;
    o.screenshotDir = run.options.screenshots;  // made when the options were read
    // Holds the run by reference, so the Run must outlive the driver.
    o.input = [&run](const engine::InputEvent& e) { run.input(e); };
    return o;
}

}  // namespace

AutoplayDriver::AutoplayDriver(Run& run)
    : run_(run),
      realTime_(run.options.mode == Options::Mode::Window || run.options.realClock),
      player_(playerOptions(run)) {}

bool AutoplayDriver::beforeFrame() {
    if (run_.quit || !player_.beforeFrame(run_.host.director())) return false;
    run_.pollEvents(true);
    // Asked again because the poll may just have set quit.
    return !run_.quit;
}

FrameStep AutoplayDriver::frameStep() {
    // Offscreen, only the frames that are saved are drawn.
    shot_ = player_.takeScreenshot();
    // On real time, Run::frame goes by the clock and ignores the step and draw values given here.
    return {engine::kFrameStep60Hz, realTime_ || !shot_.empty(), realTime_, !shot_.empty()};
}

bool AutoplayDriver::afterFrame() {
    if (shot_.empty()) return true;
    std::string error;
    const std::string path = (std::filesystem::path(run_.options.screenshots) / shot_).string();
    if (run_.backend.saveScreenshot(path, error)) return true;
    run_.screenshotFailed(path, error);
    // screenshotFailed has already printed the error and set failed, so finish returns 1 without a
    // second message.
    return false;
}

int AutoplayDriver::finish() {
    if (run_.failed) return 1;
    if (!player_.failure().empty()) {
        std::fprintf(stderr, "hidden-ten: %s\n", player_.failure().c_str());
        return 1;
    }
    std::printf("autoplay: %d levels completed\n", player_.levelsCompleted());
    return 0;
}

MonkeyDriver::MonkeyDriver(Run& run)
    : run_(run), monkey_(run.options.seed, run.options.monkey, [&run](const engine::InputEvent& e) { run.input(e); }) {}

bool MonkeyDriver::beforeFrame() {
    if (run_.quit || !monkey_.beforeFrame(run_.host.director())) return false;
    run_.pollEvents(true);
    return !run_.quit;
}

// Unlike the demo, a window alone doesn't put the monkey on real time.
FrameStep MonkeyDriver::frameStep() { return {engine::kFrameStep60Hz, true, run_.options.realClock}; }

bool MonkeyDriver::afterFrame() {
    // Runs once a turn; on the real clock a turn may hold up to four steps.
    if (monkey_.check(run_.host.director())) return true;
    failed_ = true;
    return false;
}

int MonkeyDriver::finish() {
    if (failed_) {
        std::fprintf(stderr, "hidden-ten: %s\n", monkey_.failure().c_str());
        return 1;
    }
    std::printf("monkey: %ld events, %ld scene changes, seed %u: all invariants held\n", monkey_.eventsSent(),
                monkey_.sceneChanges(), run_.options.seed);
    return 0;
}
