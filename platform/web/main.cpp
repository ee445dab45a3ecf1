// hidden-ten in a browser (WebAssembly): the page (index.html, page.js) loads the
// asset files into the in-memory file system, then calls main() with arguments in
// the desktop's option form that it made from the URL. main() brings the game up
// over the WebBackend and returns; from then on the browser drives it: one engine
// frame step per animation frame on the fixed 60 Hz step (GameHost::advanceTo, every
// host's rule on the real clock), or, with a script, the script's frames on virtual
// time through the desktop's loop, as many per animation frame as fit in its budget.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "JsHostCalls.h"
#include "Launch.h"
#include "ScriptRecorder.h"
#include "engine/Director.h"
#include "engine/HostCalls.h"
#include "engine/Log.h"
#include "engine/Readable.h"
#include "engine/Scene.h"
#include "engine/Trace.h"
#include "engine/WebBackend.h"
#include "platform/host/GameHost.h"
#include "platform/host/Run.h"
#include "platform/host/TouchGate.h"
#include "scenes/level/LevelScreens.h"

namespace {

using engine::Director;
using engine::InputEvent;
using engine::Micros;

constexpr const char* kAssetRoot = "/assets";
constexpr const char* kStorePath = "/store/store.txt";

// What the page has loaded (page.js calls web_group_loaded as each group comes in, with
// the group's bit from the site's list: platform/web/asset-groups.txt defines them).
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
    bool levelPending = false;  // ?level=N waits for the level's pictures
    bool capture = false;       // a screenshot was asked for: read the next frame drawn
    TouchGate gate{[this](const NextScene& next) { return ready(next); }};
    bool waiting = false;               // the page shows that a touch waits for files
    bool redraw = false;                // in the background, the canvas needs the paused frame again
    engine::SurfaceAttributes surface;  // what the game asked for, made a task later

    // ?record: the run as a script, kept in memory (page.js offers it for download):
    // the lines written for good, and the frames gathered since, which grow in place.
    std::optional<ScriptRecorder> recorder;
    std::string recorded;
    std::string recordedPending;

    Director& director() { return game.director(); }

    // Whether the files of the scene a touch opens are in; while a level's are not,
    // the page fetches them first.
    bool ready(const NextScene& next) {
        switch (next.kind) {
        case NextScene::Kind::LevelSelect: return loaded & kMenu;
        case NextScene::Kind::Level: return levelReady(next.level);
        case NextScene::Kind::None: break;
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

    // The frame sizes the backend has queued (the canvas made, a script's resize): to
    // the game, as every resize goes. Before the event handler is set (at bring-up, and
    // all through a script, which owns the other input) events wait in the backend.
    void pollResizes() {
        InputEvent e;
        while (backend->pollEvent(e))
            if (e.type == InputEvent::Type::Resize) game.apply(e);
    }

    // The page's sign that a touch waits for files, on while one is held.
    void showWaiting() {
        if (gate.holding() == waiting) return;
        waiting = gate.holding();
        tellPage("waiting", waiting ? 1 : 0);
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
            gate.touch(e, game);
            showWaiting();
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
        gate.release(game);
        showWaiting();
        startPendingLevel();
        const int steps = game.advanceTo(static_cast<Micros>(nowMs * 1000.0));
        if (capture && steps > 0) {
            capture = false;
            sendScreenshot();
        }
    }
};

// A script on the one loop (platform/host/Run.h), on virtual time as the desktop's
// offscreen run has it: only the frames a screenshot needs are drawn on the way. Each
// animation frame runs as much of it as fits in kScriptBudgetMs, every command
// counting, so the page goes on answering (and shows the script's progress) however
// long the script runs, whether its lines run frames or not.
class ScriptRun {
public:
    static constexpr double kScriptBudgetMs = 8;

    ScriptRun(WebHost& h, std::vector<ScriptCommand> script)
        : h_(h),
          options_(offscreen(h.options)),
          script_(std::move(script)),
          run_(options_, *h.backend, h.game),
          driver_(run_, script_) {
        run_.hasPixels = true;  // saved in the page's memory (page.js: hiddenTen.file(NAME))
    }

    // One animation frame's share of the script. False once it is over.
    bool animationFrame() {
        const double start = emscripten_get_now();
        driver_.startTurn([start] { return emscripten_get_now() - start >= kScriptBudgetMs; });
        const bool more = !run_.loop(driver_).has_value();
        // The canvas shows where the script has come to.
        if (!driver_.lastFrameDrawn() && h_.director().isAnimating()) h_.director().draw();
        const ScriptCursor& cursor = driver_.cursor();
        const std::size_t total = std::max<std::size_t>(cursor.size(), 1);
        tellPage("scriptProgress", static_cast<int>(more ? cursor.position() * 1000 / total : 1000));
        return more;
    }

private:
    static Options offscreen(Options options) {
        options.mode = Options::Mode::Offscreen;
        return options;
    }

    WebHost& h_;
    const Options options_;
    const std::vector<ScriptCommand> script_;
    Run run_;
    Scripted driver_;
};

WebHost* host = nullptr;
ScriptRun* scriptRun = nullptr;  // a ?script= run, while it runs

// Tells the page when another scene runs: a `hiddenten:scene` event on the window with
// { scene: its class name } (offline.js and shape.js show their notes on the title).
void tellScene() {
    static const engine::Scene* told = nullptr;
    const engine::Scene* scene = host->game.running() ? host->game.director().runningScene() : nullptr;
    if (scene == told || scene == nullptr) return;
    told = scene;
    // clang-format off
    EM_ASM({ window.dispatchEvent(new CustomEvent('hiddenten:scene', { detail: { scene: UTF8ToString($0) } })); },
           scene->className().c_str());
    // clang-format on
}

EM_BOOL onAnimationFrame(double nowMs, void*) {
    if (!scriptRun) {
        host->animationFrame(nowMs);
        tellScene();
        return EM_TRUE;
    }
    const bool more = scriptRun->animationFrame();
    tellScene();
    if (more) return EM_TRUE;
    host->game.trace().close();
    tellPage("scriptDone", 0);
    return EM_FALSE;
}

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

void finishStart();

// The start's second task: the canvas and its context, with the attributes the game
// asked for in main().
void openCanvas() {
    // The browser's renderer uses neither a depth nor a stencil buffer: the canvas is
    // made without them, a screen-sized buffer less to allocate (12 MB on a phone).
    engine::SurfaceAttributes surface = host->surface;
    surface.depth = 0;
    surface.stencil = 0;
    std::string error;
    if (!host->backend->start(surface, error)) {
        fail(error, 1);
        return;
    }
    host->pollResizes();
    emscripten_async_call([](void*) { finishStart(); }, nullptr, 0);
}

// The start's last task: the title scene, then the frames.
void finishStart() {
    WebHost& h = *host;
    const Options& options = h.options;
    std::string error;
    if (!h.game.launch(error)) {
        fail(error, 1);
        return;
    }
    const bool recording = !options.record.empty();
    if (recording) h.startRecording();
    // A page opened behind another tab starts in the background.
    // clang-format off
    h.hidden = EM_ASM_INT({ return document.hidden ? 1 : 0; }) != 0;
    // clang-format on
    h.portrait = h.backend->frameSize().height > h.backend->frameSize().width;
    h.updateBackground();
    if (options.level > 0 && !recording) {
        h.levelPending = true;
        h.startPendingLevel();
    }
    h.backend->setEventHandler([](const InputEvent& event) { host->handle(event); });
    emscripten_request_animation_frame_loop(onAnimationFrame, nullptr);
    tellPage("started", 0);
}

}  // namespace

extern "C" {

// page.js: a group of asset files is in the file system. 0 while the game is not
// running yet (the page tells it again once it is), else 1.
EMSCRIPTEN_KEEPALIVE int web_group_loaded(int group) {
    if (!host || !host->game.running()) return 0;
    const bool wasAll = host->loaded == kAll;
    host->loaded |= group;
    host->backend->filesArrived(host->loaded == kAll);
    // every file is in: a `hiddenten:loaded` event on the window (offline.js sets up
    // offline play then)
    // clang-format off
    if (!wasAll && host->loaded == kAll) EM_ASM({ window.dispatchEvent(new CustomEvent('hiddenten:loaded')); });
    // clang-format on
    host->startPendingLevel();
    return 1;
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

// page.js (hiddenTen.scene): the running scene's name, or empty before start. Cheap,
// where the state line costs milliseconds on a phone: the page may ask every so often.
EMSCRIPTEN_KEEPALIVE const char* web_scene() {
    static std::string name;
    const engine::Scene* scene = host && host->game.running() ? host->game.director().runningScene() : nullptr;
    name = scene != nullptr ? scene->className() : std::string();
    return name.c_str();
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

// NOLINTNEXTLINE(bugprone-exception-escape): only a failed allocation throws, and it ends the run
int main(int argc, char** argv) {
    static WebHost webHost;
    host = &webHost;
    WebHost& h = webHost;
    std::string error;
    bool badOptions = false;
    Launch launch;
    if (!prepareLaunch(std::vector<std::string>(argv + 1, argv + argc), HIDDEN_TEN_VERSION, launch, error, badOptions))
        return fail(error, 2);
    if (!launch.warning.empty()) engine::logDebug("script", "%s", launch.warning.c_str());
    h.options = launch.options;
    const Options& options = h.options;
    std::vector<ScriptCommand>& script = launch.script;
    const bool scripted = launch.scripted();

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
    if (scripted) {
        setup.openSurface = [](const engine::SurfaceAttributes& attributes, std::string& why) {
            engine::WebBackend& backend = *host->backend;
            if (!backend.start(attributes, why)) return false;
            // A script runs on the desktop's frame size (its coordinates are that frame's
            // pixels), whatever the page's size: the same script gives the same trace.
            const Options& o = host->options;
            backend.requestFrameSize({static_cast<float>(o.width), static_cast<float>(o.height)});
            host->pollResizes();
            return true;
        };
        if (!h.game.bringUp(*h.backend, setup, error)) return fail(error, 1);
        h.loaded = kAll;
        static ScriptRun run(h, std::move(script));
        scriptRun = &run;
        emscripten_request_animation_frame_loop(onAnimationFrame, nullptr);
        return 0;
    }

    // The start in three tasks, so that none holds the page's main thread long: the
    // game's setup now, the canvas and its WebGL context in the next task, the title
    // scene in the one after.
    setup.openSurface = [](const engine::SurfaceAttributes& attributes, std::string&) {
        host->surface = attributes;
        return true;
    };
    if (!h.game.prepare(*h.backend, setup, error)) return fail(error, 1);
    emscripten_async_call([](void*) { openCanvas(); }, nullptr, 0);
    return 0;
}
