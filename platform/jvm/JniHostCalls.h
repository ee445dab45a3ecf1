#pragma once
#include <jni.h>

#include "engine/HostCalls.h"

// The host calls of a Java host: each lookup finds the class and the static method
// afresh through JNI, with the calling thread's environment (attaching the thread
// when it is not yet), and a call that throws has its exception cleared and logged.
// Nothing is kept between calls but the VM.
class JniHostCalls : public engine::HostCalls {
public:
    explicit JniHostCalls(JavaVM* vm) : vm_(vm) {}
    std::unique_ptr<engine::HostMethod> find(const char* className, const char* methodName,
                                             const char* signature) override;

private:
    JavaVM* vm_;
};
