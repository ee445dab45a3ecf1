#include "engine/HostCalls.h"

#include "engine/Director.h"
#include "engine/Trace.h"

namespace engine {

namespace {
HostCalls* g_calls = nullptr;
}  // namespace

void setHostCalls(HostCalls* calls) { g_calls = calls; }

std::unique_ptr<HostMethod> findHostMethod(const char* className, const char* methodName, const char* signature) {
    std::unique_ptr<HostMethod> method = g_calls ? g_calls->find(className, methodName, signature) : nullptr;
    // Traced in the game whose director is in effect: the one that made the call.
    if (Director* director = Director::current()) {
        director->traceEvent("host", [&](JsonWriter& json) {
            json.key("method").value(methodName);
            json.key("found").value(method != nullptr);
        });
    }
    return method;
}

}  // namespace engine
