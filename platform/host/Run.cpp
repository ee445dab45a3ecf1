#include "platform/host/Run.h"
#include <filesystem>

#include <cstdio>

#include "ScriptRecorder.h"
#include "engine/Director.h"
#include "engine/Log.h"

using engine::InputEvent;
using engine::Micros;

Run::Run(const Options& options_, engine::Backend& backend_, GameHost& host_)
    : options(options_), backend(backend_), host(host_) {}

std::optional<int> Run::loop(Driver& driver) {
    while (driver.beforeFrame()) {
        frame(driver.frameStep());
        if (!driver.afterFrame()) return driver.finish();
    }
    if (driver.paused()) return std::nullopt;
    return driver.finish();
}

void Run::frame(const FrameStep& step) {
    if (step.capture && captureNextFrame) captureNextFrame();
    if (step.realTime) {
        // At least one step a turn: until one is due, sleep.
        Micros wait = host.untilNextStep(backend.now());
        while (wait > 0 && sleep) {
            sleep(static_cast<int>((wait + 999) / 1000));
            wait = host.untilNextStep(backend.now());
        }
        if (setDrawing) setDrawing(true);
        host.advanceTo(backend.now());
    } else if (setDrawing) {
        setDrawing(step.draw);
        host.frame(step.dt);
    } else {
        host.frame(step.dt, step.draw);
    }
    if (frameDone) frameDone();
}

void Run::input(const InputEvent& e) {
    if (!host.apply(e)) quit = true;
}

void Run::pollEvents(bool ownInput) {
    using T = InputEvent::Type;
    if (stopRequested && stopRequested()) quit = true;
    InputEvent e;
    while (backend.pollEvent(e))
        if (!ownInput || e.type == T::Quit || e.type == T::Resize) input(e);
}

void Run::screenshotFailed(const std::string& path, const std::string& error) {
    std::fprintf(stderr, "hidden-ten: can't save screenshot %s: %s\n", path.c_str(), error.c_str());
    failed = quit = true;
}

// --- Virtual -----------------------------------------------------------------------

Virtual::Virtual(Run& run) : run_(run), left_(run.options.frames) {}

bool Virtual::beforeFrame() {
    if (run_.quit || left_ == 0) return false;
    run_.pollEvents(false);
    return !run_.quit;
}

FrameStep Virtual::frameStep() { return {engine::kFrameStep60Hz, true, run_.options.realClock}; }

bool Virtual::afterFrame() {
    if (left_ > 0) --left_;
    return true;
}

// --- Scripted ----------------------------------------------------------------------

Scripted::Scripted(Run& run, const std::vector<ScriptCommand>& script) : run_(run), cursor_(script) {}

void Scripted::startTurn(std::function<bool()> outOfTime) {
    outOfTime_ = std::move(outOfTime);
    itemTaken_ = false;
    paused_ = false;
}

bool Scripted::beforeFrame() {
    using K = ScriptItem::Kind;
    for (;;) {
        // A tap's frame and up follow its down whatever happens; everything else first
        // asks whether the run goes on, and whether this turn has time left.
        if (!cursor_.midTap()) {
            if (run_.quit) return false;
            if (outOfTime_ && itemTaken_ && !shown_ && outOfTime_()) {
                paused_ = true;
                return false;
            }
        }
        ScriptItem item = cursor_.next();
        itemTaken_ = true;
        switch (item.kind) {
        case K::End: return false;
        case K::Frame:
            run_.pollEvents(true);
            dt_ = item.step;
            shown_ = item.shown;
            return !run_.quit;
        case K::Input: run_.input(item.event); break;
        case K::Resize: resize(item.event); break;
        case K::Screenshot:
            screenshot(item.file);
            shown_ = false;
            break;
        case K::State: state(); break;
        }
    }
}

FrameStep Scripted::frameStep() {
    draw_ = shown_ || run_.options.mode == Options::Mode::Window;
    return {dt_, draw_, run_.options.realClock, shown_};
}

bool Scripted::afterFrame() {
    if (draw_) drawnFrame_ = run_.host.director().frameCount();
    return true;
}

bool Scripted::lastFrameDrawn() const { return drawnFrame_ != 0 && drawnFrame_ == run_.host.director().frameCount(); }

// Through the backend, so the run gets the same Resize event a user's resize gives.
void Scripted::resize(const InputEvent& size) {
    if (!run_.backend.requestFrameSize({size.x, size.y})) {
        engine::logDebug("script", "resize %dx%d: this backend's frame can't change size", static_cast<int>(size.x),
                         static_cast<int>(size.y));
        return;
    }
    run_.pollEvents(true);
    drawnFrame_ = 0;  // the last picture was drawn at the old size
}

void Scripted::screenshot(const std::string& file) {
    if (!run_.hasPixels) {
        engine::logDebug("script", "screenshot %s: a headless run has no pixels", file.c_str());
        return;
    }
    // The picture is the last frame drawn; when that is not the current one (the
    // script starts with a screenshot), one frame is run to draw it, unless the
    // platform's events before it end the run.
    if (!lastFrameDrawn()) {
        run_.pollEvents(true);
        if (run_.quit) return;
        dt_ = engine::kFrameStep60Hz;
        shown_ = true;
        run_.frame(frameStep());
        afterFrame();
    }
    // Inside the screenshots folder: the script's path is relative and holds no "..".
    const std::string path =
        run_.options.screenshots.empty() ? file : (std::filesystem::path(run_.options.screenshots) / file).string();
    std::string error;
    if (!run_.backend.saveScreenshot(path, error)) run_.screenshotFailed(path, error);
}

void Scripted::state() {
    if (run_.recorder) run_.recorder->state();
    run_.host.director().traceState();
}
