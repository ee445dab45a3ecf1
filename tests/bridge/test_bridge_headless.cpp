// The bridge over the host-call interface without a Java VM: with no host, with a
// recording host that has the methods, and with one whose method throws. The same
// log lines and answers as in a Java host (the JVM tests beside this one).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/AdCall_Jni.h"
#include "engine/HostCalls.h"
#include "engine/Log.h"
#include "support/RecordingHostCalls.h"

namespace {

constexpr const char* kBefore = " Befor ..... AdCall-jni Method Called on .....";
constexpr const char* kCalled = "AdCall-jni Method Called on .....";
constexpr const char* kLoaded = " Full Page is Loaded ";
constexpr const char* kMissing = "Static Method Not Available in Java Class.. Plz Define ";

const std::vector<std::string> kSixMethods{"isInterstitialAvailable", "showInterstitial", "showTopBanner",
                                           "showBottomBanner",        "bannerEnabled",    "BackButtonClicked"};

struct Outcome {
    bool answer;
    std::vector<std::string> bridgeLog;  // the bridge's own lines, in order
    std::vector<std::string> hostLog;
};

// Every operation once, in the table's order, over `calls` (null: no host).
Outcome callEachOnce(engine::HostCalls* calls) {
    Outcome out;
    engine::setHostCalls(calls);
    engine::setLogQuiet(true);
    engine::setLogObserver([&](const std::string& tag, const std::string& text) {
        (tag == "AdCall_Jni" ? out.bridgeLog : out.hostLog).push_back(text);
    });
    out.answer = AdCall_Jni::isFull_PageAdAvailable();
    AdCall_Jni::showFullScreenAd();
    AdCall_Jni::showTopBanner();
    AdCall_Jni::showBottomBanner();
    AdCall_Jni::showSmallBanner();
    AdCall_Jni::BackButtonClicked();
    engine::setLogObserver({});
    engine::setHostCalls(nullptr);
    return out;
}

TEST(BridgeHeadless, WithoutAHostNothingIsCalledAndTheAnswerIsFalse) {
    const Outcome out = callEachOnce(nullptr);
    EXPECT_FALSE(out.answer);
    EXPECT_EQ(out.bridgeLog, (std::vector<std::string>{kBefore, kMissing}));
}

TEST(BridgeHeadless, EachOperationCallsItsHostMethodAndTheAnswerFollowsTheHost) {
    struct Case {
        const char* name;
        bool available;
        bool throws;
        bool answer;
        std::vector<std::string> bridgeLog;
        std::vector<std::string> hostLog;
    };
    const Case cases[] = {
        {"ad ready", true, false, true, {kBefore, kCalled, kLoaded}, {}},
        {"no ad", false, false, false, {kBefore, kCalled}, {}},
        {"the check throws", true, true, false, {kBefore, kCalled}, {"host method isInterstitialAvailable threw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::RecordingHostCalls host;
        for (const std::string& method : kSixMethods) host.add(method);
        host.add("isInterstitialAvailable", c.available, c.throws);
        const Outcome out = callEachOnce(&host);
        EXPECT_EQ(out.answer, c.answer);
        EXPECT_EQ(out.bridgeLog, c.bridgeLog);
        EXPECT_EQ(out.hostLog, c.hostLog);
        EXPECT_EQ(host.calls(), kSixMethods);
    }
}

TEST(BridgeHeadless, AHostWithoutTheMethodsIsLikeNoHost) {
    engine::RecordingHostCalls host;
    host.add("somethingElse");
    const Outcome out = callEachOnce(&host);
    EXPECT_FALSE(out.answer);
    EXPECT_EQ(out.bridgeLog, (std::vector<std::string>{kBefore, kMissing}));
    EXPECT_TRUE(host.calls().empty());
}

}  // namespace
