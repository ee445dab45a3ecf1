#pragma once
#include <string>

// Calls from the game into the host activity's static Java methods: advertisements
// and the device's back key. Each operation looks its method up afresh (nothing is
// cached between calls) and does nothing when the host lacks it.
class AdCall_Jni {
public:
    AdCall_Jni() = delete;

    // "isInterstitialAvailable" "()Z": whether a full-screen advertisement is ready;
    // false when the host has no such method.
    static bool isFull_PageAdAvailable();
    // "showInterstitial" "()V".
    static void showFullScreenAd();
    // "showTopBanner" "()V".
    static void showTopBanner();
    // "showBottomBanner" "()V".
    static void showBottomBanner();
    // "bannerEnabled" "()V".
    static void showSmallBanner();
    // "BackButtonClicked" "()V".
    static void BackButtonClicked();

    // The host activity class, slash-separated ("org/hiddenten/app/AppActivity" unless set).
    static void setHostClass(const std::string& className);
    static const std::string& hostClass();
};
