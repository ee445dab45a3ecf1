#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/HostCalls.h"

namespace engine {

// A host without a platform behind it, for tests: it has only the methods added to
// it, and records every call made to them.
class RecordingHostCalls : public HostCalls {
public:
    // Gives the host `methodName` (of any class and signature); a boolean method
    // answers `answer`, and one added with `throws` throws instead of answering.
    void add(const std::string& methodName, bool answer = false, bool throws = false);
    // The methods called, in order.
    const std::vector<std::string>& calls() const { return calls_; }

    std::unique_ptr<HostMethod> find(const char* className, const char* methodName, const char* signature) override;

private:
    struct Behaviour {
        bool answer;
        bool throws;
    };
    std::map<std::string, Behaviour> methods_;
    std::vector<std::string> calls_;
};

}  // namespace engine
