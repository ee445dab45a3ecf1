#include "JniHostCalls.h"

#include <string>

#include "engine/Log.h"

namespace {

// The text of `thrown` (its toString()), then of its causes: an error in a class's
// static initialiser says what went wrong only in its cause. Empty when it can't be
// had; any exception raised on the way is cleared.
std::string describe(JNIEnv* env, jthrowable thrown) {
    std::string description;
    jthrowable current = thrown;
    for (int depth = 0; current != nullptr && depth < 4; ++depth) {
        jclass cls = env->GetObjectClass(current);
        jmethodID toString = env->GetMethodID(cls, "toString", "()Ljava/lang/String;");
        jmethodID getCause = env->GetMethodID(cls, "getCause", "()Ljava/lang/Throwable;");
        jstring text = toString != nullptr ? static_cast<jstring>(env->CallObjectMethod(current, toString)) : nullptr;
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            text = nullptr;
        }
        if (text != nullptr) {
            if (const char* chars = env->GetStringUTFChars(text, nullptr)) {
                description += (depth == 0 ? "" : ", caused by ") + std::string(chars);
                env->ReleaseStringUTFChars(text, chars);
            } else {
                env->ExceptionClear();
            }
            env->DeleteLocalRef(text);
        }
        jthrowable cause =
            getCause != nullptr ? static_cast<jthrowable>(env->CallObjectMethod(current, getCause)) : nullptr;
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            cause = nullptr;
        }
        env->DeleteLocalRef(cls);
        // A throwable that is its own cause ends the chain.
        if (cause != nullptr && env->IsSameObject(cause, current)) {
            env->DeleteLocalRef(cause);
            cause = nullptr;
        }
        if (current != thrown) env->DeleteLocalRef(current);
        current = cause;
    }
    if (current != nullptr && current != thrown) env->DeleteLocalRef(current);
    return description;
}

// The pending exception, cleared (nothing else may be called on the environment while
// it is pending), and described.
std::string takePending(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    if (thrown == nullptr) return {};
    std::string description = describe(env, thrown);
    env->DeleteLocalRef(thrown);
    return description;
}

// Clears and logs a Java exception raised by a host method, so the game goes on.
// Returns true when there was one.
bool clearHostException(JNIEnv* env, const std::string& methodName) {
    if (!env->ExceptionCheck()) return false;
    const std::string description = takePending(env);
    if (description.empty()) engine::logDebug("host", "host method %s threw", methodName.c_str());
    else engine::logDebug("host", "host method %s threw %s", methodName.c_str(), description.c_str());
    return true;
}

// A static method found for one call: the calling thread's environment, a local
// reference to its class (deleted with this object) and the method id.
class JniMethod : public engine::HostMethod {
public:
    JniMethod(JNIEnv* env, jclass cls, jmethodID method, const char* name)
        : env_(env), class_(cls), method_(method), name_(name) {}
    ~JniMethod() override { env_->DeleteLocalRef(class_); }
    JniMethod(const JniMethod&) = delete;
    JniMethod& operator=(const JniMethod&) = delete;

    bool callVoid() override {
        env_->CallStaticVoidMethod(class_, method_);
        return !clearHostException(env_, name_);
    }
    bool callBoolean(bool& answer) override {
        const jboolean got = env_->CallStaticBooleanMethod(class_, method_);
        if (clearHostException(env_, name_)) return false;
        answer = got != JNI_FALSE;
        return true;
    }

private:
    JNIEnv* env_;
    jclass class_;
    jmethodID method_;
    std::string name_;
};

// The calling thread's environment, attaching the thread to the VM when it is not.
JNIEnv* currentEnv(JavaVM* vm) {
    JNIEnv* env = nullptr;
    const jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (got == JNI_OK) return env;
    if (got == JNI_EDETACHED && vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK) return env;
    engine::logDebug("host", "no Java environment for this thread");
    return nullptr;
}

}  // namespace

std::unique_ptr<engine::HostMethod> JniHostCalls::find(const char* className, const char* methodName,
                                                       const char* signature) {
    JNIEnv* env = vm_ != nullptr ? currentEnv(vm_) : nullptr;
    if (env == nullptr) return nullptr;
    jclass cls = env->FindClass(className);
    if (cls == nullptr) {
        // FindClass also runs the class's static initialiser: a class that is there
        // but whose initialiser threw is no missing class, and the line says so.
        const std::string why = takePending(env);
        if (why.empty() || why.find("ClassNotFoundException") != std::string::npos)
            engine::logDebug("host", "host class %s not found", className);
        else engine::logDebug("host", "host class %s can't be loaded: %s", className, why.c_str());
        return nullptr;
    }
    jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
    if (method == nullptr) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        engine::logDebug("host", "host method %s%s not found", methodName, signature);
        return nullptr;
    }
    return std::make_unique<JniMethod>(env, cls, method, methodName);
}
