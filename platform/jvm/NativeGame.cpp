// The game as a native library inside a Java host. The library's load is the start
// hook: it hands the VM to the engine's host-method lookup and creates the single
// GameApplication. The host then drives the game through the native methods of
// org.hiddenten.app.NativeGame: start with a frame size, step frames, feed touches
// and keys, and send the app to the background and back. It draws headless.
#include <jni.h>

#include <memory>
#include <string>

#include "app/GameApplication.h"
#include "bridge/AdCall_Jni.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/HeadlessBackend.h"
#include "engine/HostMethod.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace {

// Lives until the process ends, like the application object.
GameApplication* application = nullptr;
// Declared before the director so that the director goes first at exit.
std::unique_ptr<engine::HeadlessBackend> backend;
std::unique_ptr<engine::Director> director;

std::string toString(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) return {};
    std::string out(chars);
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

bool started(const char* what) {
    if (director) return true;
    engine::logDebug("main", "%s before start: ignored", what);
    return false;
}

void touch(engine::TouchPhase phase, jfloat x, jfloat y, const char* what) {
    if (started(what)) director->queueTouch(phase, {x, y});
}

}  // namespace

extern "C" {

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    engine::setJavaVM(vm);
    engine::logDebug("main", "hidden_ten_jni loaded: creating the application");
    application = new GameApplication();
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_setHostClass(JNIEnv* env, jclass, jstring name) {
    AdCall_Jni::setHostClass(toString(env, name));
}

// Builds the engine over a headless frame of width x height pixels, reads the store
// and launches the game (the title scene becomes the first scene).
JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_start(JNIEnv* env, jclass, jint width, jint height,
                                                               jstring assetDir, jstring storePath) {
    if (director) {
        engine::logDebug("main", "start called twice: ignored");
        return;
    }
    backend = std::make_unique<engine::HeadlessBackend>(
        engine::Size{static_cast<float>(width), static_cast<float>(height)});
    director = std::make_unique<engine::Director>(*backend);
    director->assets().setRoot(toString(env, assetDir));
    director->store().load(toString(env, storePath));
    application->initSurfaceAttributes();
    application->launchFinished();
}

// One frame of 60 Hz (the director runs nothing while the app is in the background).
JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_step(JNIEnv*, jclass) {
    if (!started("step")) return;
    backend->advance(engine::kFrameStep60Hz);
    director->frame(engine::kFrameStep60Hz);
}

JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_touchBegan(JNIEnv*, jclass, jfloat x, jfloat y) {
    touch(engine::TouchPhase::Began, x, y, "touchBegan");
}
JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_touchMoved(JNIEnv*, jclass, jfloat x, jfloat y) {
    touch(engine::TouchPhase::Moved, x, y, "touchMoved");
}
JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_touchEnded(JNIEnv*, jclass, jfloat x, jfloat y) {
    touch(engine::TouchPhase::Ended, x, y, "touchEnded");
}
JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_touchCancelled(JNIEnv*, jclass, jfloat x, jfloat y) {
    touch(engine::TouchPhase::Cancelled, x, y, "touchCancelled");
}

JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_keyReleased(JNIEnv*, jclass, jint code) {
    if (started("keyReleased")) director->queueKeyReleased(code);
}

JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_pause(JNIEnv*, jclass) {
    if (started("pause")) application->enteredBackground();
}

JNIEXPORT void JNICALL Java_org_hiddenten_app_NativeGame_resume(JNIEnv*, jclass) {
    if (started("resume")) application->enteringForeground();
}

// The class name of the running scene ("HelloWorld", "Level_Screen", "LevelScreen_3"),
// or "" before start.
JNIEXPORT jstring JNICALL Java_org_hiddenten_app_NativeGame_runningScene(JNIEnv* env, jclass) {
    engine::Scene* scene = director ? director->runningScene() : nullptr;
    return env->NewStringUTF(scene ? scene->className().c_str() : "");
}

}  // extern "C"
