#pragma once
#include <memory>

namespace engine {

// A static method of the host, found for one call on the calling thread. Destroying
// it releases what the lookup took (a Java host's local class reference).
class HostMethod {
public:
    virtual ~HostMethod() = default;
    // Calls the method with no arguments and waits for it to return. False when it
    // threw: the host has cleared and logged what it threw, so the game goes on.
    virtual bool callVoid() = 0;
    virtual bool callBoolean(bool& answer) = 0;
};

// The calls from the game into its host: static methods named by a slash-separated
// class name, a method name and a JNI signature ("()V", "()Z"). The Java host
// implements it over JNI, the browser host over a JavaScript object, tests with
// their RecordingHostCalls (tests/support); with none installed (the desktop) nothing is found.
class HostCalls {
public:
    virtual ~HostCalls() = default;
    // Looks the method up afresh; null when the class or method is missing.
    virtual std::unique_ptr<HostMethod> find(const char* className, const char* methodName, const char* signature) = 0;
};

// Installs the host's calls (null: none). The host installs them at its start hook,
// before the game runs, and keeps them alive while the game may call.
void setHostCalls(HostCalls* calls);

// Looks a method up through the installed host calls; null when there are none or
// the method is missing. Each lookup is traced as a "host" event saying whether the
// method was found.
std::unique_ptr<HostMethod> findHostMethod(const char* className, const char* methodName, const char* signature);

}  // namespace engine
