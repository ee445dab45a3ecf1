/*
 * Stands in for a platform's methods: add() sets a name's behaviour, find() hands out a method
 * object with it, and calls on that object land in the shared list.
 */
#include "support/RecordingHostCalls.h"

#include "engine/Log.h"

namespace engine {

namespace {

// Holds a reference to the owner's list, so it must not outlive the RecordingHostCalls that made
// it.
class RecordedMethod : public HostMethod {
public:
    RecordedMethod(std::vector<std::string>& calls, std::string name, bool answer, bool throws)
        : calls_(calls), name_(std::move(name)), answer_(answer), throws_(throws) {}
    bool callVoid() override {
        bool ignored = false;
        return callBoolean(ignored);
    }
    bool callBoolean(bool& answer) override {
        // Recorded first, so a call that throws counts too.
        calls_.push_back(name_);
        if (throws_) {
            logDebug("host", "host method %s threw", name_.c_str());
            // False means the call failed; `answer` stays untouched.
            return false;
        }
        answer = answer_;
        return true;
    }

private:
    std::vector<std::string>& calls_;
    std::string name_;
    bool answer_;
    bool throws_;
};

}  // namespace

void RecordingHostCalls::add(const std::string& methodName, bool answer, bool throws) {
    // Adding a name again replaces its behaviour for later finds only.
    methods_[methodName] = {answer, throws};
}

std::unique_ptr<HostMethod> RecordingHostCalls::find(const char*, const char* methodName, const char*) {
    const auto it = methods_.find(methodName);
    if (it == methods_.end()) return nullptr;
    return std::make_unique<RecordedMethod>(calls_, methodName, it->second.answer, it->second.throws);
}

}  // namespace engine
