// hidden-ten in a browser (WebAssembly): the page (index.html, page.js) loads the
// asset files into the in-memory file system, then calls main() with arguments in
// the desktop's option form that it made from the URL. main() brings the game up
// over the WebBackend and returns; from then on the browser drives it: one engine
// frame step per animation frame on the fixed 60 Hz step, or, with a script, the
// whole script at once on virtual time as the desktop runs it.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>

#include "Options.h"
#include "Script.h"
#include "app/GameApplication.h"
#include "app/Globals.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Trace.h"
#include "engine/WebBackend.h"
#include "scenes/level/LevelScreens.h"

namespace {

using engine::Director;
using engine::InputEvent;
using engine::Micros;

constexpr const char* kAssetRoot = "/assets";
constexpr const char* kStorePath = "/store/store.txt";
// After a slow frame the game catches up at most this many steps and drops the rest.
constexpr int kMaxStepsPerFrame = 4;

// What the page has loaded (page.js calls web_group_loaded as each group comes in).
enum Group { kTitle = 1, kMenu = 2, kLevels = 4 };

// Tells the page something (page.js: hiddenTenPage.<what>(value)).
void tellPage(const char* what, int value) {
    EM_ASM({ if (globalThis.hiddenTenPage) globalThis.hiddenTenPage.notify(UTF8ToString($0), $1); }, what, value);
}

void writeGlobals(engine::JsonWriter& json) {
    json.key("MUSIC").value(MUSIC);
    json.key("HINTS").value(HINTS);
}

struct WebHost {
    Options options;
    std::unique_ptr<engine::WebBackend> backend;
    std::unique_ptr<Director> director;
    GameApplication* app = nullptr;
    int loaded = kTitle;
    bool hidden = false;    // the page is not shown
    bool portrait = false;  // the frame is taller than wide: the page asks to turn the device
    bool background = false;
    bool levelPending = false;  // ?level=N waits for the level's pictures
    bool capture = false;       // a screenshot was asked for: read the next frame drawn
    std::deque<InputEvent> held;  // touches held until the scene they lead to can be built
    double lastMs = -1;
    Micros owed = 0;  // real time not yet run as steps

    // A scene is built by a touch on the scene before it, inside the touch's handler:
    // the touch waits until the files of every scene it can lead to are in, so no
    // scene is built before its pictures (whose sizes are its hit boxes) are loaded.
    bool touchesMayPass() const {
        engine::Scene* scene = director->runningScene();
        const std::string name = scene ? scene->className() : std::string();
        if (name == "HelloWorld") return loaded & kMenu;
        if (name == "Level_Screen") return loaded & kLevels;
        return true;
    }

    void queueTouch(const InputEvent& e) {
        using T = InputEvent::Type;
        using P = engine::TouchPhase;
        const P phase = e.type == T::TouchDown   ? P::Began
                        : e.type == T::TouchMove ? P::Moved
                        : e.type == T::TouchUp   ? P::Ended
                                                 : P::Cancelled;
        director->queueTouch(phase, {e.x, e.y}, e.touchId);
    }

    // Background while the page is hidden or the device is held upright; the game
    // pauses exactly as on the desktop's minimise, at once.
    void updateBackground() {
        const bool want = hidden || portrait;
        if (want == background) return;
        background = want;
        if (want) {
            app->enteredBackground();
        } else {
            app->enteringForeground();
            lastMs = -1;  // no catching up on the time spent away
        }
    }

    void handle(const InputEvent& e, bool scripted) {
        using T = InputEvent::Type;
        switch (e.type) {
        case T::Resize:
            director->setFrameSize({e.x, e.y});
            portrait = e.y > e.x;
            if (!scripted) updateBackground();
            return;
        case T::Quit:
            return;
        default:
            break;
        }
        // A script owns input and the app's background state.
        if (scripted) return;
        switch (e.type) {
        case T::TouchDown:
        case T::TouchMove:
        case T::TouchUp:
        case T::TouchCancel:
            if (!held.empty() || !touchesMayPass()) {
                held.push_back(e);
                tellPage("waiting", 1);
            } else {
                queueTouch(e);
            }
            break;
        case T::KeyUp: director->queueKeyReleased(e.key); break;
        case T::Background:
            hidden = true;
            updateBackground();
            break;
        case T::Foreground:
            hidden = false;
            updateBackground();
            break;
        default: break;
        }
    }

    // One held touch a frame, in order, once the gate is open.
    void releaseHeld() {
        if (held.empty() || !touchesMayPass()) return;
        queueTouch(held.front());
        held.pop_front();
        if (held.empty()) tellPage("waiting", 0);
    }

    void startPendingLevel() {
        if (!levelPending || (loaded & (kMenu | kLevels)) != (kMenu | kLevels)) return;
        levelPending = false;
        director->replaceScene(createLevelScene(options.level));
    }

    void step() {
        releaseHeld();
        director->frame(engine::kFrameStep60Hz);
        if (capture) {
            capture = false;
            sendScreenshot();
        }
    }

    // The frame just drawn, to the page as PNG bytes (it resolves the screenshot promise).
    void sendScreenshot() {
        std::string png, error;
        if (!backend->framePng(png, error)) {
            EM_ASM({ globalThis.hiddenTenPage.screenshotDone(0, 0, UTF8ToString($0)); }, error.c_str());
            return;
        }
        EM_ASM({ globalThis.hiddenTenPage.screenshotDone($0, $1, ""); }, png.data(), png.size());
    }

    // Real time in whole 60 Hz steps: a 60 Hz display runs one step a frame, a 120 Hz
    // one every other frame; a quarter step of slack absorbs the timer's jitter.
    void animationFrame(double nowMs) {
        if (background) return;
        if (lastMs < 0) lastMs = nowMs - engine::kFrameStep60Hz / 1000.0;
        owed += static_cast<Micros>((nowMs - lastMs) * 1000.0);
        lastMs = nowMs;
        int steps = 0;
        while (owed >= engine::kFrameStep60Hz * 3 / 4 && steps < kMaxStepsPerFrame) {
            step();
            owed -= engine::kFrameStep60Hz;
            ++steps;
        }
        if (steps == kMaxStepsPerFrame) owed = 0;
    }
};

WebHost* host = nullptr;

EM_BOOL onAnimationFrame(double nowMs, void*) {
    host->animationFrame(nowMs);
    return EM_TRUE;
}

// Drives a run from a script on virtual 60 Hz time, as the desktop's headless run does.
class Scripted : public ScriptHost {
public:
    explicit Scripted(WebHost& h) : h_(h) {}
    void frame(bool) override {
        engine::InputEvent e;
        while (h_.backend->pollEvent(e)) h_.handle(e, true);
        h_.director->frame(engine::kFrameStep60Hz);
    }
    void touch(Touch phase, float x, float y) override {
        static const engine::TouchPhase phases[] = {engine::TouchPhase::Began, engine::TouchPhase::Moved,
                                                    engine::TouchPhase::Ended, engine::TouchPhase::Cancelled};
        h_.director->queueTouch(phases[static_cast<int>(phase)], {x, y}, 0);
    }
    void key(int code) override { h_.director->queueKeyReleased(code); }
    void background() override { h_.app->enteredBackground(); }
    void foreground() override { h_.app->enteringForeground(); }
    void resize(int width, int height) override {
        h_.backend->requestFrameSize({static_cast<float>(width), static_cast<float>(height)});
        engine::InputEvent e;
        while (h_.backend->pollEvent(e)) h_.handle(e, true);
    }
    // Saved in the page's memory (page.js reads it with hiddenTen.file(NAME)).
    void screenshot(const std::string& file) override {
        std::string error;
        if (!h_.backend->saveScreenshot(file, error))
            engine::logDebug("script", "can't save screenshot %s: %s", file.c_str(), error.c_str());
    }
    void state() override { engine::Trace::state(); }

private:
    WebHost& h_;
};

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// One line for the page and the console; the page shows it over the game.
int fail(const std::string& message, int status) {
    std::fprintf(stderr, "hidden-ten: %s\n", message.c_str());
    EM_ASM({ if (globalThis.hiddenTenPage) globalThis.hiddenTenPage.fail(UTF8ToString($0)); }, message.c_str());
    return status;
}

}  // namespace

extern "C" {

// page.js: a group of asset files is in the file system.
EMSCRIPTEN_KEEPALIVE void web_group_loaded(int group) {
    if (!host) return;
    host->loaded |= group;
    host->startPendingLevel();
}

// page.js: the phone's back gesture or button (through the history) is the back key.
EMSCRIPTEN_KEEPALIVE void web_back_key() {
    if (host && host->director) host->director->queueKeyReleased(engine::kKeyBack);
}

// page.js (hiddenTen.setHidden, for tests): what the visibility callback does.
EMSCRIPTEN_KEEPALIVE void web_set_hidden(int hidden) {
    if (!host || !host->director) return;
    InputEvent e;
    e.type = hidden ? InputEvent::Type::Background : InputEvent::Type::Foreground;
    host->handle(e, false);
}

// page.js: the state line of the running scene, as a script's `state` writes it.
// The text stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* web_state() {
    static std::string line;
    line.clear();
    if (!host || !host->director) return "";
    const std::string path = "/run/state.jsonl";
    const bool tracing = engine::Trace::enabled();
    // Without a trace, one is opened for the line alone.
    if (!tracing && !engine::Trace::open(path)) return "";
    engine::Trace::state();
    const std::string tracePath = tracing ? host->options.trace : path;
    if (!tracing) engine::Trace::close();
    std::string text;
    if (!readFile(tracePath, text)) return "";
    const std::size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    const std::size_t start = text.find_last_of('\n', end);
    line = text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
    return line.c_str();
}

// page.js: read the next frame drawn and hand it to hiddenTenPage.screenshotDone.
EMSCRIPTEN_KEEPALIVE void web_request_screenshot() {
    if (host) host->capture = true;
}

}  // extern "C"

int main(int argc, char** argv) {
    static WebHost webHost;
    host = &webHost;
    WebHost& h = webHost;
    std::string error;
    if (!parseOptions(std::vector<std::string>(argv + 1, argv + argc), h.options, error))
        return fail(error, 2);
    Options& options = h.options;

    std::vector<ScriptCommand> script;
    const bool scripted = !options.script.empty();
    if (scripted) {
        std::string text;
        if (!readFile(options.script, text)) return fail("can't read the script", 2);
        if (!parseScript(text, script, error)) return fail("script: " + error, 2);
    }

    h.backend = std::make_unique<engine::WebBackend>(engine::WebBackend::Options{});
    h.director = std::make_unique<Director>(*h.backend);
    Director& director = *h.director;
    director.assets().setRoot(kAssetRoot);
    director.store().load(kStorePath);
    if (!options.trace.empty() && !engine::Trace::open(options.trace)) return fail("can't write the trace", 1);
    engine::Trace::setGlobalsWriter(writeGlobals);

    // The one application object lives as long as the page.
    h.app = new GameApplication();
    h.app->initSurfaceAttributes();
    if (!h.backend->start(director.nextSurfaceAttributes(), error)) return fail(error, 1);
    // A script runs on the desktop's frame size (its coordinates are that frame's
    // pixels), whatever the page's size: the same script gives the same trace.
    if (scripted) h.backend->requestFrameSize({static_cast<float>(options.width), static_cast<float>(options.height)});
    engine::InputEvent e;
    while (h.backend->pollEvent(e)) h.handle(e, true);
    if (!h.app->launchFinished()) return fail("the game did not launch", 1);

    if (scripted) {
        // page.js starts a scripted run only once every file is in.
        h.loaded = kTitle | kMenu | kLevels;
        if (options.level > 0) director.replaceScene(createLevelScene(options.level));
        Scripted runner(h);
        runScript(script, runner);
        engine::Trace::close();
        tellPage("scriptDone", 0);
        return 0;
    }

    h.portrait = h.backend->frameSize().height > h.backend->frameSize().width;
    h.updateBackground();
    if (options.level > 0) {
        h.levelPending = true;
        h.startPendingLevel();
    }
    h.backend->setEventHandler([](const InputEvent& event) { host->handle(event, false); });
    emscripten_request_animation_frame_loop(onAnimationFrame, nullptr);
    tellPage("started", 0);
    return 0;
}
