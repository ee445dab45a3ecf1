#pragma once
#include <jni.h>

namespace engine {

// A static Java method found on the host: the calling thread's environment, a local
// reference to the class (the caller deletes it after the call) and the method id.
struct HostMethod {
    JNIEnv* env = nullptr;
    jclass classRef = nullptr;
    jmethodID method = nullptr;
};

// The VM the host runs the game in (set by the native start hook); none on desktop.
void setJavaVM(JavaVM* vm);
JavaVM* javaVM();

// Looks up a static method by slash-separated class name, method name and JNI
// signature. False when no VM is attached or the class or method is missing (the
// pending Java exception is cleared). Each call is traced as a "host" event.
bool findStaticHostMethod(HostMethod& out, const char* className, const char* methodName,
                          const char* signature);

// Clears and logs a Java exception raised by a host method, so the game goes on.
// Returns true when there was one.
bool clearHostException(JNIEnv* env, const char* methodName);

}  // namespace engine
