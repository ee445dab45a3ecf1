#include "JniHostCalls.h"

#include <string>

#include "engine/Log.h"

namespace {

// Clears and logs a Java exception raised by a host method, so the game goes on.
// Returns true when there was one.
bool clearHostException(JNIEnv* env, const std::string& methodName) {
    if (!env->ExceptionCheck()) return false;
    jthrowable thrown = env->ExceptionOccurred();
    // Nothing else may be called on the environment while the exception is pending.
    env->ExceptionClear();

    std::string description;
    if (thrown != nullptr) {
        jclass cls = env->GetObjectClass(thrown);
        jmethodID toString = cls != nullptr ? env->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
        jstring text = toString != nullptr ? static_cast<jstring>(env->CallObjectMethod(thrown, toString)) : nullptr;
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
        engine::logDebug("host", "host method %s threw", methodName.c_str());
    else
        engine::logDebug("host", "host method %s threw %s", methodName.c_str(), description.c_str());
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
    if (got == JNI_EDETACHED && vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK)
        return env;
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
        env->ExceptionClear();
        engine::logDebug("host", "host class %s not found", className);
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
