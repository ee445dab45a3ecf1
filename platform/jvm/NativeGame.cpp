// The game as a native library inside a Java host. The library's load is the start
// hook: it hands the VM to the engine's host-method lookup and makes the GameHost,
// which creates the game's GameApplication. The host then drives the game through the native methods of
// org.hiddenten.app.NativeGame: start with a frame size (the bring-up every host
// shares), step frames, feed touches and keys, and send the app to the background and
// back. It draws headless.
//
// Every entry point may be called from any thread. The game runs only inside start()
// and step(), one call at a time (the frame lock); input and the background and
// foreground calls are queued under their own lock and handed to the game at the start
// of the next step(), so a UI thread never waits for a frame. The queue is bounded
// (platform/host/InputQueue.h: at most 1,024 events, a drag's moves folded into one),
// so a flood of calls between two steps costs bounded memory and one ordinary step.
// Everything the game logs is logged under the frame lock.
#include <jni.h>

#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "JniHostCalls.h"
#include "bridge/AdCall_Jni.h"
#include "engine/FrameSize.h"
#include "engine/HeadlessBackend.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "platform/host/GameHost.h"
#include "platform/host/InputQueue.h"

namespace {

// One frame, start() or read of the game at a time: the game is only touched under it.
// Recursive, so a host method the game calls during a frame may read runningScene().
std::recursive_mutex frameLock;
// The host is made by the library's load, the backend once by start() under the frame
// lock; neither is destroyed: a Java thread may still call in while the VM exits.
GameHost* host = nullptr;
engine::HeadlessBackend* backend = nullptr;

// Input waiting for the next step, and whether start() has run; under their own lock.
std::mutex inboxLock;
bool started = false;
InputQueue inbox;
long ignoredBeforeStart = 0;    // input calls before start(), logged once with their count
bool droppedNonFinite = false;  // a touch at no finite position has been logged
float lastX = 0, lastY = 0;     // the last finite touch position, for an end that has none

std::string toString(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) return {};
    std::string out(chars);
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

bool isTouch(engine::InputEvent::Type type) {
    using T = engine::InputEvent::Type;
    return type == T::TouchDown || type == T::TouchMove || type == T::TouchUp || type == T::TouchCancel;
}

// Queues one event for the next step (any thread). Before start() input is counted
// and turned away: the first call says so, start() tells how many there were. A
// touch at no finite position (NaN, infinity) never reaches the game: a begin or a
// move is dropped, an end or a cancel cancels the touch where it last was.
void post(engine::InputEvent::Type type, const char* what, jfloat x = 0, jfloat y = 0, jint key = 0) {
    using T = engine::InputEvent::Type;
    bool sayBeforeStart = false;
    bool sayNonFinite = false;
    {
        std::lock_guard<std::mutex> lock(inboxLock);
        if (!started) {
            sayBeforeStart = ignoredBeforeStart++ == 0;
        } else if (isTouch(type) && (!std::isfinite(x) || !std::isfinite(y))) {
            sayNonFinite = !droppedNonFinite;
            droppedNonFinite = true;
            if (type == T::TouchUp || type == T::TouchCancel) {
                engine::InputEvent e{T::TouchCancel};
                e.x = lastX;
                e.y = lastY;
                inbox.push(e);
            }
        } else {
            engine::InputEvent e{type};
            e.x = x;
            e.y = y;
            e.key = key;
            if (isTouch(type)) {
                lastX = x;
                lastY = y;
            }
            inbox.push(e);
        }
    }
    if (!sayBeforeStart && !sayNonFinite) return;
    std::lock_guard<std::recursive_mutex> lock(frameLock);
    if (sayNonFinite)
        engine::logDebug("main", "%s at (%g, %g), no finite position: a begin or move is dropped, an end cancels", what,
                         static_cast<double>(x), static_cast<double>(y));
    else engine::logDebug("main", "%s before start: ignored (input before start is counted and turned away)", what);
}

}  // namespace

extern "C" {

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    // Kept for the life of the process, like the VM it calls into.
    static JniHostCalls hostCalls(vm);
    engine::setHostCalls(&hostCalls);
    engine::logDebug("main", "hidden_ten_jni loaded: creating the application");
    host = new GameHost();
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_setHostClass(JNIEnv* env, jclass, jstring name) {
    const std::string className = toString(env, name);
    std::lock_guard<std::recursive_mutex> lock(frameLock);
    AdCall_Jni::setHostClass(className);
}

// Builds the engine over a headless frame of width x height pixels, reads the store
// and launches the game (the title scene becomes the first scene). True when the game
// runs after the call. Arguments it can't start with (a size beyond the frame's
// bounds, no asset folder, no store path) are refused with a log line and false, and
// a later call may start it; once started, later calls change nothing.
JNIEXPORT jboolean JNICALL Java_org_hiddenten_app_NativeGame_start(JNIEnv* env, jclass, jint width, jint height,
                                                                   jstring assetDir, jstring storePath) {
    GameHost::Setup setup;
    setup.assetRoot = toString(env, assetDir);
    setup.storePath = toString(env, storePath);
    std::lock_guard<std::recursive_mutex> lock(frameLock);
    if (backend) {
        engine::logDebug("main", "start called twice: ignored");
        return host->running() ? JNI_TRUE : JNI_FALSE;
    }
    std::string why = engine::frameSizeProblem(width, height);
    std::error_code ec;
    if (why.empty() && (assetDir == nullptr || !std::filesystem::is_directory(setup.assetRoot, ec)))
        why = assetDir == nullptr ? "no asset folder given" : "no asset folder at '" + setup.assetRoot + "'";
    if (why.empty() && storePath == nullptr) why = "no store path given";
    if (!why.empty()) {
        engine::logDebug("main", "start: %s; not started", why.c_str());
        return JNI_FALSE;
    }
    backend = new engine::HeadlessBackend(engine::Size{static_cast<float>(width), static_cast<float>(height)});
    std::string error;
    const bool up = host->bringUp(*backend, setup, error);
    if (!up) engine::logDebug("main", "start: %s", error.c_str());
    long ignored = 0;
    {
        std::lock_guard<std::mutex> inboxHeld(inboxLock);
        started = true;
        ignored = ignoredBeforeStart;
    }
    if (ignored > 0) engine::logDebug("main", "start: %ld input calls before it were ignored", ignored);
    return up ? JNI_TRUE : JNI_FALSE;
}

// One frame of 60 Hz, after the input queued since the last one (none while the app
// is in the background).
JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_step(JNIEnv*, jclass) {
    std::lock_guard<std::recursive_mutex> lock(frameLock);
    if (!backend) {
        engine::logDebug("main", "step before start: ignored");
        return;
    }
    std::vector<engine::InputEvent> events;
    std::size_t dropped = 0;
    {
        std::lock_guard<std::mutex> inboxHeld(inboxLock);
        dropped = inbox.dropped();
        events = inbox.take();
    }
    if (dropped > 0)
        engine::logDebug("main", "%zu input events turned away: more than %zu were waiting for this step", dropped,
                         InputQueue::kMaxEvents);
    for (const engine::InputEvent& e : events) host->apply(e);
    // The host's clock is its calls, one 60 Hz step apart; the game advances by every
    // host's rule (GameHost::advanceTo): a step each call, none in the background.
    backend->advance(engine::kFrameStep60Hz);
    host->advanceTo(backend->now());
}

JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_touchBegan(JNIEnv*, jclass, jfloat x, jfloat y) {
    post(engine::InputEvent::Type::TouchDown, "touchBegan", x, y);
}
JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_touchMoved(JNIEnv*, jclass, jfloat x, jfloat y) {
    post(engine::InputEvent::Type::TouchMove, "touchMoved", x, y);
}
JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_touchEnded(JNIEnv*, jclass, jfloat x, jfloat y) {
    post(engine::InputEvent::Type::TouchUp, "touchEnded", x, y);
}
JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_touchCancelled(JNIEnv*, jclass, jfloat x, jfloat y) {
    post(engine::InputEvent::Type::TouchCancel, "touchCancelled", x, y);
}

JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_keyReleased(JNIEnv*, jclass, jint code) {
    post(engine::InputEvent::Type::KeyUp, "keyReleased", 0, 0, code);
}

JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_pause(JNIEnv*, jclass) {
    post(engine::InputEvent::Type::Background, "pause");
}

JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_resume(JNIEnv*, jclass) {
    post(engine::InputEvent::Type::Foreground, "resume");
}

// The class name of the running scene ("HelloWorld", "Level_Screen", "LevelScreen_3"),
// or "" before start.
JNIEXPORT jstring JNICALL Java_org_hiddenten_app_NativeGame_runningScene(JNIEnv* env, jclass) {
    std::string name;
    {
        std::lock_guard<std::recursive_mutex> lock(frameLock);
        engine::Scene* scene = backend ? host->director().runningScene() : nullptr;
        if (scene) name = scene->className();
    }
    return env->NewStringUTF(name.c_str());
}

}  // extern "C"
