/*
 * Resolves static Java methods through JNI and clears the exceptions that calls to them leave
 * pending. A lookup fails until setJavaVM has stored a VM; after that it takes the calling
 * thread's environment, finds the class, then the method, and traces the outcome. Once the method
 * has been called, clearHostException turns a pending exception into a log line and a true result.
 */
#include "engine/HostMethod.h"

#include <string>

#include "engine/Log.h"
#include "engine/Trace.h"

namespace engine {

namespace {
JavaVM* g_vm = nullptr;

void traceLookup(const char* method, bool found) {
    Trace::event("host", [&](JsonWriter& json) {
        json.key("method").value(method);
        json.key("found").value(found);
    });
}

// The calling thread's environment, attaching the thread to the VM when it is not.
JNIEnv* currentEnv() {
    JNIEnv* env = nullptr;
    const jint got = g_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (got == JNI_OK) return env;
    if (got == JNI_EDETACHED && g_vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK)
        return env;
    logDebug("host", "no Java environment for this thread");
    return nullptr;
}
}  // namespace

void setJavaVM(JavaVM* vm) { g_vm = vm; }
JavaVM* javaVM() { return g_vm; }

// On success `out` receives the environment and a local class reference, both valid only on this
// thread; on failure it stays reset.
bool findStaticHostMethod(HostMethod& out, const char* className, const char* methodName, const char* signature) {
    out = HostMethod{};
    JNIEnv* env = g_vm != nullptr ? currentEnv() : nullptr;
    if (env == nullptr) {
        traceLookup(methodName, false);
        return false;
    }
    jclass cls = env->FindClass(className);
    if (cls == nullptr) {
        // A failed lookup leaves a Java exception pending, which would upset the thread's next JNI
        // call.
        env->ExceptionClear();
        logDebug("host", "host class %s not found", className);
        traceLookup(methodName, false);
        return false;
    }
    jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
    if (method == nullptr) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        logDebug("host", "host method %s%s not found", methodName, signature);
        traceLookup(methodName, false);
        return false;
    }
    out.env = env;
    out.classRef = cls;
    out.method = method;
    traceLookup(methodName, true);
    return true;
}

// Returns true whenever an exception was pending, even if no description of it could be obtained.
bool clearHostException(JNIEnv* env, const char* methodName) {
    if (env == nullptr || !env->ExceptionCheck()) return false;
    jthrowable thrown = env->ExceptionOccurred();
    // Nothing else may be called on the environment while the exception is pending.
    env->ExceptionClear();

    std::string description;
    if (thrown != nullptr) {
        jclass cls = env->GetObjectClass(thrown);
        jmethodID toString = cls != nullptr ? env->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
        jstring text = toString != nullptr ? static_cast<jstring>(env->CallObjectMethod(thrown, toString)) : nullptr;
        // toString is Java code and may throw as well; its exception is dropped so the cleanup
        // below runs with none pending.
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            text = nullptr;
        }
        if (text != nullptr) {
            if (const char* chars = env->GetStringUTFChars(text, nullptr)) {
                description = chars;
                env->ReleaseStringUTFChars(text, chars);
            } else {
                env->ExceptionClear();
            }
            env->DeleteLocalRef(text);
        }
        if (cls != nullptr) env->DeleteLocalRef(cls);
        env->DeleteLocalRef(thrown);
    }
    if (description.empty())
        logDebug("host", "host method %s threw", methodName);
    else
        logDebug("host", "host method %s threw %s", methodName, description.c_str());
    return true;
}

}  // namespace engine
