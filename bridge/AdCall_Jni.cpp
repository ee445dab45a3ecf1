#include "bridge/AdCall_Jni.h"

#include "engine/HostCalls.h"
#include "engine/Log.h"

namespace {

constexpr const char* kTag = "AdCall_Jni";

std::string& hostClassName() {
    static std::string name = "org/hiddenten/app/AppActivity";
    return name;
}

// Looks the void method up and calls it; the host clears whatever it threw, and the
// lookup's hold on the class goes with `m`. A missing method or class does nothing.
void callVoid(const char* method) {
    if (auto m = engine::findHostMethod(hostClassName().c_str(), method, "()V")) m->callVoid();
}

}  // namespace

void AdCall_Jni::setHostClass(const std::string& className) { hostClassName() = className; }

const std::string& AdCall_Jni::hostClass() { return hostClassName(); }

bool AdCall_Jni::isFull_PageAdAvailable() {
    engine::logDebug(kTag, " Befor ..... AdCall-jni Method Called on .....");
    auto m = engine::findHostMethod(hostClassName().c_str(), "isInterstitialAvailable", "()Z");
    if (!m) {
        engine::logDebug(kTag, "Static Method Not Available in Java Class.. Plz Define ");
        return false;
    }
    engine::logDebug(kTag, "AdCall-jni Method Called on .....");
    bool answer = false;
    // A method that threw has no answer: take it as "not ready".
    if (!m->callBoolean(answer)) answer = false;
    if (answer) engine::logDebug(kTag, " Full Page is Loaded ");
    return answer;
}

void AdCall_Jni::showFullScreenAd() { callVoid("showInterstitial"); }
void AdCall_Jni::showTopBanner() { callVoid("showTopBanner"); }
void AdCall_Jni::showBottomBanner() { callVoid("showBottomBanner"); }
void AdCall_Jni::showSmallBanner() { callVoid("bannerEnabled"); }
void AdCall_Jni::BackButtonClicked() { callVoid("BackButtonClicked"); }
