// Native methods of org.hiddenten.test.BridgeCheck: the bridge's operations, called
// from a real Java VM against the test host classes.
#include <jni.h>

#include <string>

#include "JniHostCalls.h"
#include "bridge/AdCall_Jni.h"
#include "engine/Log.h"

extern "C" {

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    static JniHostCalls hostCalls(vm);
    engine::setHostCalls(&hostCalls);
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL Java_org_hiddenten_test_BridgeCheck_setHostClass(JNIEnv* env, jclass, jstring name) {
    const char* chars = env->GetStringUTFChars(name, nullptr);
    AdCall_Jni::setHostClass(chars);
    env->ReleaseStringUTFChars(name, chars);
}

JNIEXPORT jboolean JNICALL Java_org_hiddenten_test_BridgeCheck_isFullPageAdAvailable(JNIEnv*, jclass) {
    return AdCall_Jni::isFull_PageAdAvailable() ? JNI_TRUE : JNI_FALSE;
}
JNIEXPORT void JNICALL Java_org_hiddenten_test_BridgeCheck_showFullScreenAd(JNIEnv*, jclass) {
    AdCall_Jni::showFullScreenAd();
}
JNIEXPORT void JNICALL Java_org_hiddenten_test_BridgeCheck_showTopBanner(JNIEnv*, jclass) {
    AdCall_Jni::showTopBanner();
}
JNIEXPORT void JNICALL Java_org_hiddenten_test_BridgeCheck_showBottomBanner(JNIEnv*, jclass) {
    AdCall_Jni::showBottomBanner();
}
JNIEXPORT void JNICALL Java_org_hiddenten_test_BridgeCheck_showSmallBanner(JNIEnv*, jclass) {
    AdCall_Jni::showSmallBanner();
}
JNIEXPORT void JNICALL Java_org_hiddenten_test_BridgeCheck_backButtonClicked(JNIEnv*, jclass) {
    AdCall_Jni::BackButtonClicked();
}

// All six operations `rounds` times within this one native frame, so that a local
// reference left behind by any of them piles up where -Xcheck:jni sees it.
JNIEXPORT void JNICALL Java_org_hiddenten_test_BridgeCheck_callAll(JNIEnv*, jclass, jint rounds) {
    for (jint i = 0; i < rounds; ++i) {
        AdCall_Jni::isFull_PageAdAvailable();
        AdCall_Jni::showFullScreenAd();
        AdCall_Jni::showTopBanner();
        AdCall_Jni::showBottomBanner();
        AdCall_Jni::showSmallBanner();
        AdCall_Jni::BackButtonClicked();
    }
}

JNIEXPORT void JNICALL Java_org_hiddenten_test_BridgeCheck_quiet(JNIEnv*, jclass) { engine::setLogQuiet(true); }

}  // extern "C"
