// hidden-ten in a browser (WebAssembly): the page (index.html, page.js) loads the
// asset files into the in-memory file system, then calls main() with arguments in
// the desktop's option form that it made from the URL. main() brings the game up
// over the WebBackend and returns; from then on the browser drives it: one engine
// frame step per animation frame on the fixed 60 Hz step, or, with a script, the
// whole script at once on virtual time as the desktop runs it.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>

#include "JsHostCalls.h"
#include "Options.h"
#include "Script.h"
#include "ScriptRecorder.h"
#include "engine/Director.h"
#include "engine/HostCalls.h"
#include "engine/Log.h"
#include "engine/Readable.h"
#include "engine/Scene.h"
#include "engine/Trace.h"
#include "engine/WebBackend.h"
#include "platform/host/GameHost.h"
#include "scenes/level/LevelScreens.h"

namespace {

using engine::Director;
using engine::InputEvent;
using engine::Micros;

constexpr const char* kAssetRoot = "/assets";
constexpr const char* kStorePath = "/store/store.txt";

// What the page has loaded (page.js calls web_group_loaded as each group comes in).
enum Group { kTitle = 1, kMenu = 2, kLevels = 4, kMusic = 8, kAll = kTitle | kMenu | kLevels | kMusic };

// Tells the page something (page.js: hiddenTenPage.notify(what, value)).
void tellPage(const char* what, int value) {
    // clang-format off
    EM_ASM({ if (globalThis.hiddenTenPage) globalThis.hiddenTenPage.notify(UTF8ToString($0), $1); }, what, value);
    // clang-format on
}

struct WebHost {
    Options options;
    std::unique_ptr<engine::WebBackend> backend;
    GameHost game;
    int loaded = kTitle;
    bool hidden = false;    // the page is not shown
    bool portrait = false;  // the frame is taller than wide: the page asks to turn the device
    bool background = false;
    bool levelPending = false;    // ?level=N waits for the level's pictures
    bool capture = false;         // a screenshot was asked for: read the next frame drawn
    std::deque<InputEvent> held;  // touches held until the scene they lead to can be built
    bool redraw = false;          // in the background, the canvas needs the paused frame again

    // ?record: the run as a script, kept in memory (page.js offers it for download):
    // the lines written for good, and the frames gathered since, which grow in place.
    std::optional<ScriptRecorder> recorder;
    std::string recorded;
    std::string recordedPending;

    Director& director() { return game.director(); }

    // A scene is built by a touch on the scene before it, inside the touch's handler:
    // a touch that could build one waits until that scene's files are in, so no scene
    // is built before its pictures (whose sizes are its hit boxes) are loaded. On the
    // title every touch waits for the level select's files; on the level select a
    // touch on a level's button waits for the levels' files, the others pass.
    bool mayPass(const InputEvent& e) {
        if (e.type != InputEvent::Type::TouchDown) return true;
        engine::Scene* scene = director().runningScene();
        const std::string name = scene ? scene->className() : std::string();
        if (name == "HelloWorld") return loaded & kMenu;
        if (name == "Level_Screen") {
            const int level = levelButtonAt(*scene, director().windowToWorld({e.x, e.y}));
            return level == 0 || levelReady(level);
        }
        return true;
    }

    // Whether level N's files are in; while they are not, the page fetches them first.
    bool levelReady(int level) {
        if (loaded & kLevels) return true;
        // clang-format off
        if (EM_ASM_INT({ return globalThis.hiddenTenPage.levelReady($0) ? 1 : 0; }, level)) return true;
        // clang-format on
        tellPage("wantLevel", level);
        return false;
    }

    // The level (1..10) whose button on the level select is under `world`, or 0.
    static int levelButtonAt(const engine::Node& node, engine::Vec2 world) {
        static const std::string prefix = "levelButtons[";
        for (const engine::Node* child : node.childrenInDrawOrder()) {
            if (child->name().rfind(prefix, 0) == 0) {
                const engine::Vec2 p = child->worldToNode(world);
                const engine::Size size = child->contentSize();
                if (p.x >= 0 && p.y >= 0 && p.x <= size.width && p.y <= size.height)
                    return std::atoi(child->name().c_str() + prefix.size()) + 1;
            }
            if (const int level = levelButtonAt(*child, world)) return level;
        }
        return 0;
    }

    // Background while the page is hidden or the device is held upright: the game
    // stops exactly as on the desktop's minimise, at once.
    void updateBackground() {
        const bool want = hidden || portrait;
        if (want == background) return;
        background = want;
        game.apply({want ? InputEvent::Type::Background : InputEvent::Type::Foreground});
        redraw = background;
    }

    // Starts the recording: a header with what the replay must match (the frame as it
    // is now, the level opened at launch, the picture shape), then every input and step.
    void startRecording() {
        recorded =
            recordingHeader(HIDDEN_TEN_VERSION, recordedOptions(backend->frameSize(), options.level, options.shape));
        recorder.emplace([this](const std::string& done, const std::string& pending) {
            recorded += done;
            recordedPending = pending;
        });
        game.watch({[this](const InputEvent& e) { recorder->input(e); }, [this](Micros dt) { recorder->frame(dt); }});
    }

    void handle(const InputEvent& e) {
        using T = InputEvent::Type;
        switch (e.type) {
        case T::Resize:
            game.apply(e);
            portrait = e.y > e.x;
            updateBackground();
            redraw = background;  // a resized canvas is blank until drawn
            break;
        case T::TouchDown:
        case T::TouchMove:
        case T::TouchUp:
        case T::TouchCancel:
            if (!held.empty() || !mayPass(e)) {
                held.push_back(e);
                tellPage("waiting", 1);
            } else {
                game.apply(e);
            }
            break;
        case T::Background:
        case T::Foreground:
            hidden = e.type == T::Background;
            updateBackground();
            if (!hidden && background) redraw = true;  // shown again, still upright
            break;
        case T::KeyUp: game.apply(e); break;
        case T::Quit: break;
        }
    }

    // One held touch a frame, in order, once the gate is open.
    void releaseHeld() {
        if (held.empty() || !mayPass(held.front())) return;
        game.apply(held.front());
        held.pop_front();
        if (held.empty()) tellPage("waiting", 0);
    }

    void startPendingLevel() {
        if (!levelPending || !(loaded & kMenu) || !levelReady(options.level)) return;
        levelPending = false;
        director().replaceScene(createLevelScene(options.level));
    }

    // The frame just drawn, to the page as PNG bytes (it resolves the screenshot promise).
    void sendScreenshot() {
        std::string png, error;
        if (!backend->framePng(png, error)) {
            // clang-format off
            EM_ASM({ globalThis.hiddenTenPage.screenshotDone(0, 0, UTF8ToString($0)); }, error.c_str());
            // clang-format on
            return;
        }
        // clang-format off
        EM_ASM({ globalThis.hiddenTenPage.screenshotDone($0, $1, ""); }, png.data(), png.size());
        // clang-format on
    }

    void animationFrame(double nowMs) {
        // In the background nothing runs; the paused game is drawn again as it stands
        // when the canvas was cleared, so it shows (dimmed) behind the portrait overlay.
        if (background && redraw && !hidden) {
            redraw = false;
            director().draw();
            if (capture) {
                capture = false;
                sendScreenshot();
            }
        }
        if (!held.empty()) releaseHeld();
        startPendingLevel();
        const int steps = game.advanceTo(static_cast<Micros>(nowMs * 1000.0));
        if (capture && steps > 0) {
            capture = false;
            sendScreenshot();
        }
    }
};

WebHost* host = nullptr;

EM_BOOL onAnimationFrame(double nowMs, void*) {
    host->animationFrame(nowMs);
    return EM_TRUE;
}

// Drives a run from a script on virtual time, as the desktop's headless run does.
class Scripted : public ScriptHost {
public:
    explicit Scripted(WebHost& h) : h_(h) {}
    void frame(Micros dt, bool) override {
        pollResizes();
        h_.game.frame(dt);
    }
    void touch(Touch phase, float x, float y, int id) override {
        using T = InputEvent::Type;
        static const T types[] = {T::TouchDown, T::TouchMove, T::TouchUp, T::TouchCancel};
        InputEvent e{types[static_cast<int>(phase)]};
        e.x = x;
        e.y = y;
        e.touchId = id;
        h_.game.apply(e);
    }
    void key(int code) override {
        InputEvent e{InputEvent::Type::KeyUp};
        e.key = code;
        h_.game.apply(e);
    }
    void background() override { h_.game.apply({InputEvent::Type::Background}); }
    void foreground() override { h_.game.apply({InputEvent::Type::Foreground}); }
    void resize(int width, int height) override {
        h_.backend->requestFrameSize({static_cast<float>(width), static_cast<float>(height)});
        pollResizes();
    }
    // Saved in the page's memory (page.js reads it with hiddenTen.file(NAME)).
    void screenshot(const std::string& file) override {
        std::string error;
        if (!h_.backend->saveScreenshot(file, error))
            engine::logDebug("script", "can't save screenshot %s: %s", file.c_str(), error.c_str());
    }
    void state() override { h_.game.director().traceState(); }

private:
    // A script owns input and the app's background state; the page gives only sizes.
    void pollResizes() {
        InputEvent e;
        while (h_.backend->pollEvent(e))
            if (e.type == InputEvent::Type::Resize) h_.game.apply(e);
    }
    WebHost& h_;
};

// One line for the page and the console; the page shows it over the game.
int fail(const std::string& message, int status) {
    // clang-format off
    EM_ASM(
        {
            const text = UTF8ToString($0);
            if (globalThis.hiddenTenPage) globalThis.hiddenTenPage.fail(text);
            else console.error('hidden-ten: ' + text);
        },
        message.c_str());
    // clang-format on
    return status;
}

}  // namespace

extern "C" {

// page.js: a group of asset files is in the file system.
EMSCRIPTEN_KEEPALIVE void web_group_loaded(int group) {
    if (!host || !host->game.running()) return;
    host->loaded |= group;
    host->backend->filesArrived(host->loaded == kAll);
    host->startPendingLevel();
}

// page.js: the phone's back gesture or button (through the history) is the back key.
EMSCRIPTEN_KEEPALIVE void web_back_key() {
    if (!host || !host->game.running()) return;
    InputEvent e{InputEvent::Type::KeyUp};
    e.key = engine::kKeyBack;
    host->handle(e);
}

// page.js (hiddenTen.setHidden, for tests): what the visibility callback does.
EMSCRIPTEN_KEEPALIVE void web_set_hidden(int hidden) {
    if (!host || !host->game.running()) return;
    host->handle({hidden ? InputEvent::Type::Background : InputEvent::Type::Foreground});
}

// page.js: the state line of the running scene, as a script's `state` writes it, but
// written nowhere. The text stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* web_state() {
    static std::string line;
    line = host && host->game.running() ? host->game.trace().stateLine(host->game.director()) : std::string();
    return line.c_str();
}

// page.js (hiddenTen.recording): the ?record recording so far, a script that replays
// the run up to its last frame. The text stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* web_recording() {
    static std::string text;
    text = host && host->recorder ? host->recorded + host->recordedPending : std::string();
    return text.c_str();
}

// page.js (hiddenTen.recordState): a `state` line in the trace now and in the
// recording at the same moment, so the replay writes the same line there.
EMSCRIPTEN_KEEPALIVE void web_record_state() {
    if (!host || !host->game.running()) return;
    if (host->recorder) host->recorder->state();
    host->game.director().traceState();
}

// page.js: read the next frame drawn and hand it to hiddenTenPage.screenshotDone.
EMSCRIPTEN_KEEPALIVE void web_request_screenshot() {
    if (!host || !host->game.running()) return;
    host->capture = true;
    if (host->background) host->redraw = true;  // the paused frame, drawn again
}

}  // extern "C"

int main(int argc, char** argv) {
    static WebHost webHost;
    host = &webHost;
    WebHost& h = webHost;
    std::string error;
    if (!parseOptions(std::vector<std::string>(argv + 1, argv + argc), h.options, error)) return fail(error, 2);
    const Options& options = h.options;

    std::vector<ScriptCommand> script;
    const bool scripted = !options.script.empty();
    if (scripted) {
        std::string text;
        if (!readScriptFile(options.script, text, error)) return fail("can't read the script: " + error, 2);
        if (!parseScript(text, script, error)) return fail("script: " + error, 2);
        // A recording runs with the options it was made with (its frame size, level and
        // picture shape), unless the URL gives them again, as on the desktop.
        RecordingHeader header;
        if (!readRecordingHeader(text, header, error) && !error.empty()) return fail("script: " + error, 2);
        if (!header.options.empty()) {
            std::vector<std::string> args = header.options;
            args.insert(args.end(), argv + 1, argv + argc);
            h.options = Options{};
            if (!parseOptions(args, h.options, error)) return fail("script: line 1: " + error, 2);
        }
        if (!header.version.empty() && header.version != HIDDEN_TEN_VERSION)
            engine::logDebug("script", "recorded by version %s, this is %s: the replay may differ",
                             engine::readable(header.version).c_str(), HIDDEN_TEN_VERSION);
    }

    const bool recording = !scripted && !options.record.empty();
    // The game's calls to its host go to the page's host object; a scripted run has
    // none, as the desktop's, so that its trace is the desktop's, and neither has a
    // recorded one, so that its replay (which has no page host) is exact.
    static JsHostCalls hostCalls;
    if (!scripted && !recording) engine::setHostCalls(&hostCalls);

    engine::WebBackend::Options backendOptions;
    backendOptions.browserDecodes = !scripted;  // a script's screenshots need the pixels at once
    h.backend = std::make_unique<engine::WebBackend>(backendOptions);
    GameHost::Setup setup;
    setup.assetRoot = kAssetRoot;
    setup.storePath = kStorePath;
    setup.tracePath = options.trace;
    setup.shape = options.shape;
    // A scripted run, and a recording of a level, start once every file is in
    // (page.js) and open the level at launch as the desktop does; otherwise the level
    // waits for its files.
    const bool levelAtLaunch = scripted || recording;
    setup.level = levelAtLaunch ? options.level : 0;
    setup.openSurface = [scripted](const engine::SurfaceAttributes& attributes, std::string& why) {
        engine::WebBackend& backend = *host->backend;
        if (!backend.start(attributes, why)) return false;
        // A script runs on the desktop's frame size (its coordinates are that frame's
        // pixels), whatever the page's size: the same script gives the same trace.
        if (scripted) {
            const Options& o = host->options;
            backend.requestFrameSize({static_cast<float>(o.width), static_cast<float>(o.height)});
        }
        InputEvent e;
        while (backend.pollEvent(e))
            if (e.type == InputEvent::Type::Resize) host->game.apply(e);
        return true;
    };
    if (!h.game.bringUp(*h.backend, setup, error)) return fail(error, 1);

    if (scripted) {
        h.loaded = kAll;
        Scripted runner(h);
        runScript(script, runner);
        h.game.trace().close();
        tellPage("scriptDone", 0);
        return 0;
    }

    if (recording) h.startRecording();
    // A page opened behind another tab starts in the background.
    // clang-format off
    h.hidden = EM_ASM_INT({ return document.hidden ? 1 : 0; }) != 0;
    // clang-format on
    h.portrait = h.backend->frameSize().height > h.backend->frameSize().width;
    h.updateBackground();
    if (options.level > 0 && !levelAtLaunch) {
        h.levelPending = true;
        h.startPendingLevel();
    }
    h.backend->setEventHandler([](const InputEvent& event) { host->handle(event); });
    emscripten_request_animation_frame_loop(onAnimationFrame, nullptr);
    tellPage("started", 0);
    return 0;
}
