#include "JsHostCalls.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <string>

#include "engine/Log.h"

namespace {

// 1 when window.hiddenTenHost has a method of this name.
// clang-format off
EM_JS(int, js_host_has, (const char* name), {
    const host = globalThis.hiddenTenHost;
    return host && typeof host[UTF8ToString(name)] === 'function' ? 1 : 0;
});
// clang-format on

// Calls the method; its answer (truthy: 1) goes to *answer. Returns null, or what it
// threw as a new string for the caller to free.
// clang-format off
EM_JS(char*, js_host_call, (const char* name, int* answer), {
    try {
        const host = globalThis.hiddenTenHost;
        const result = host[UTF8ToString(name)].call(host);
        HEAP32[answer >> 2] = result ? 1 : 0;
        return 0;
    } catch (e) {
        return allocateUTF8(String(e && e.message ? e.message : e));
    }
});
// clang-format on

class JsHostMethod : public engine::HostMethod {
public:
    explicit JsHostMethod(std::string name) : name_(std::move(name)) {}
    bool callVoid() override {
        bool ignored = false;
        return call(ignored);
    }
    bool callBoolean(bool& answer) override { return call(answer); }

private:
    bool call(bool& answer) {
        int result = 0;
        char* thrown = js_host_call(name_.c_str(), &result);
        if (thrown) {
            engine::logDebug("host", "host method %s threw %s", name_.c_str(), thrown);
            std::free(thrown);
            return false;
        }
        answer = result != 0;
        return true;
    }
    std::string name_;
};

}  // namespace

std::unique_ptr<engine::HostMethod> JsHostCalls::find(const char*, const char* methodName, const char*) {
    if (!js_host_has(methodName)) return nullptr;
    return std::make_unique<JsHostMethod>(methodName);
}
