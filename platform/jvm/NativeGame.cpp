// The game as a native library inside a Java host. The library's load is the start
// hook: it hands the VM to the engine's host-method lookup and creates the single
// GameApplication. The host then drives the game through the native methods of
// org.hiddenten.app.NativeGame: start with a frame size (the bring-up every host
// shares), step frames, feed touches and keys, and send the app to the background and
// back. It draws headless.
#include <jni.h>

#include <memory>
#include <string>

#include "JniHostCalls.h"
#include "bridge/AdCall_Jni.h"
#include "engine/HeadlessBackend.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "platform/host/GameHost.h"

namespace {

// Declared before the host so that the host (and its director) goes first at exit.
std::unique_ptr<engine::HeadlessBackend> backend;
std::unique_ptr<GameHost> host;

std::string toString(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) return {};
    std::string out(chars);
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

bool started(const char* what) {
    if (host) return true;
    engine::logDebug("main", "%s before start: ignored", what);
    return false;
}

void input(engine::InputEvent::Type type, const char* what, jfloat x = 0, jfloat y = 0, jint key = 0) {
    if (!started(what)) return;
    engine::InputEvent e{type};
    e.x = x;
    e.y = y;
    e.key = key;
    host->apply(e);
}

}  // namespace

extern "C" {

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    // Kept for the life of the process, like the VM it calls into.
    static JniHostCalls hostCalls(vm);
    engine::setHostCalls(&hostCalls);
    engine::logDebug("main", "hidden_ten_jni loaded: creating the application");
    GameHost::application();
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_setHostClass(JNIEnv* env, jclass, jstring name) {
    AdCall_Jni::setHostClass(toString(env, name));
}

// Builds the engine over a headless frame of width x height pixels, reads the store
// and launches the game (the title scene becomes the first scene).
JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_start(JNIEnv* env, jclass, jint width, jint height,
                                                               jstring assetDir, jstring storePath) {
    if (host) {
        engine::logDebug("main", "start called twice: ignored");
        return;
    }
    backend = std::make_unique<engine::HeadlessBackend>(
        engine::Size{static_cast<float>(width), static_cast<float>(height)});
    host = std::make_unique<GameHost>();
    GameHost::Setup setup;
    setup.assetRoot = toString(env, assetDir);
    setup.storePath = toString(env, storePath);
    std::string error;
    if (!host->bringUp(*backend, setup, error)) engine::logDebug("main", "start: %s", error.c_str());
}

// One frame of 60 Hz (the director runs nothing while the app is in the background).
JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_step(JNIEnv*, jclass) {
    if (!started("step")) return;
    backend->advance(engine::kFrameStep60Hz);
    host->frame(engine::kFrameStep60Hz);
}

JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_touchBegan(JNIEnv*, jclass, jfloat x, jfloat y) {
    input(engine::InputEvent::Type::TouchDown, "touchBegan", x, y);
}
JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_touchMoved(JNIEnv*, jclass, jfloat x, jfloat y) {
    input(engine::InputEvent::Type::TouchMove, "touchMoved", x, y);
}
JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_touchEnded(JNIEnv*, jclass, jfloat x, jfloat y) {
    input(engine::InputEvent::Type::TouchUp, "touchEnded", x, y);
}
JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_touchCancelled(JNIEnv*, jclass, jfloat x, jfloat y) {
    input(engine::InputEvent::Type::TouchCancel, "touchCancelled", x, y);
}

JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_keyReleased(JNIEnv*, jclass, jint code) {
    input(engine::InputEvent::Type::KeyUp, "keyReleased", 0, 0, code);
}

JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_pause(JNIEnv*, jclass) {
    input(engine::InputEvent::Type::Background, "pause");
}

JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_resume(JNIEnv*, jclass) {
    input(engine::InputEvent::Type::Foreground, "resume");
}

// The class name of the running scene ("HelloWorld", "Level_Screen", "LevelScreen_3"),
// or "" before start.
JNIEXPORT jstring JNICALL Java_org_hiddenten_app_NativeGame_runningScene(JNIEnv* env, jclass) {
    engine::Scene* scene = host ? host->director().runningScene() : nullptr;
    return env->NewStringUTF(scene ? scene->className().c_str() : "");
}

}  // extern "C"
