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

std::string toString(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) return {};
    std::string out(chars);
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

// Queues one event for the next step (any thread).
void post(engine::InputEvent::Type type, const char* what, jfloat x = 0, jfloat y = 0, jint key = 0) {
    {
        std::lock_guard<std::mutex> lock(inboxLock);
        if (started) {
            engine::InputEvent e{type};
            e.x = x;
            e.y = y;
            e.key = key;
            inbox.push(e);
            return;
        }
    }
    std::lock_guard<std::recursive_mutex> lock(frameLock);
    engine::logDebug("main", "%s before start: ignored", what);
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
// and launches the game (the title scene becomes the first scene). Only the first
// call does anything.
JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_start(JNIEnv* env, jclass, jint width, jint height,
                                                               jstring assetDir, jstring storePath) {
    GameHost::Setup setup;
    setup.assetRoot = toString(env, assetDir);
    setup.storePath = toString(env, storePath);
    std::lock_guard<std::recursive_mutex> lock(frameLock);
    if (backend) {
        engine::logDebug("main", "start called twice: ignored");
        return;
    }
    if (const std::string why = engine::frameSizeProblem(width, height); !why.empty()) {
        engine::logDebug("main", "start: %s", why.c_str());
        return;
    }
    backend = new engine::HeadlessBackend(engine::Size{static_cast<float>(width), static_cast<float>(height)});
    std::string error;
    if (!host->bringUp(*backend, setup, error)) engine::logDebug("main", "start: %s", error.c_str());
    std::lock_guard<std::mutex> inboxHeld(inboxLock);
    started = true;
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
