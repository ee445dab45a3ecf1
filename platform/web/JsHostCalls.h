#pragma once
#include "engine/HostCalls.h"

// The host calls of the browser: the methods of the page's window.hiddenTenHost
// object (host.js gives a default one; a page may replace it at any time), looked up
// by method name when the game calls. A method that is not a function of that object
// is missing; one that throws is logged and counts as having thrown.
class JsHostCalls : public engine::HostCalls {
public:
    std::unique_ptr<engine::HostMethod> find(const char* className, const char* methodName,
                                             const char* signature) override;
};
