#include "bridge/AdCall_Jni.h"

#include "engine/HostMethod.h"
#include "engine/Log.h"

namespace {

constexpr const char* kTag = "AdCall_Jni";

std::string& hostClassName() {
    static std::string name = "org/hiddenten/app/AppActivity";
    return name;
}

// Looks the void method up, calls it, clears whatever it threw and releases the
// local class reference. A missing method or class does nothing.
void callVoid(const char* method) {
    engine::HostMethod m;
    if (!engine::findStaticHostMethod(m, hostClassName().c_str(), method, "()V")) return;
    m.env->CallStaticVoidMethod(m.classRef, m.method);
    engine::clearHostException(m.env, method);
    m.env->DeleteLocalRef(m.classRef);
}

}  // namespace

void AdCall_Jni::setHostClass(const std::string& className) { hostClassName() = className; }

const std::string& AdCall_Jni::hostClass() { return hostClassName(); }

bool AdCall_Jni::isFull_PageAdAvailable() {
    engine::logDebug(kTag, " Befor ..... AdCall-jni Method Called on .....");
    engine::HostMethod m;
    if (!engine::findStaticHostMethod(m, hostClassName().c_str(), "isInterstitialAvailable", "()Z")) {
        engine::logDebug(kTag, "Static Method Not Available in Java Class.. Plz Define ");
        return false;
    }
    engine::logDebug(kTag, "AdCall-jni Method Called on .....");
    jboolean answer = m.env->CallStaticBooleanMethod(m.classRef, m.method);
    // A method that threw has no answer: take it as "not ready".
    if (engine::clearHostException(m.env, "isInterstitialAvailable")) answer = JNI_FALSE;
    if (answer) engine::logDebug(kTag, " Full Page is Loaded ");
    m.env->DeleteLocalRef(m.classRef);
    return answer != JNI_FALSE;
}

void AdCall_Jni::showFullScreenAd() { callVoid("showInterstitial"); }
void AdCall_Jni::showTopBanner() { callVoid("showTopBanner"); }
void AdCall_Jni::showBottomBanner() { callVoid("showBottomBanner"); }
void AdCall_Jni::showSmallBanner() { callVoid("bannerEnabled"); }
void AdCall_Jni::BackButtonClicked() { callVoid("BackButtonClicked"); }
