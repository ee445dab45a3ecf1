#pragma once
#include <functional>
#include <string>

namespace engine {

// printf-style debug log: "[tag] text" to standard error and, when the director in
// effect on this thread (Director::current()) has a trace, a "log" event in it. Set
// quiet to keep standard error clean (tests, benchmarks).
void logDebug(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void setLogQuiet(bool quiet);

// Sees every log line (tag, formatted text), quiet or not; for tests that check what
// was logged. An empty function removes it.
using LogObserver = std::function<void(const std::string& tag, const std::string& text)>;
void setLogObserver(LogObserver observer);

}  // namespace engine
