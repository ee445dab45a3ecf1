#pragma once
#include <functional>
#include <string>

namespace engine {

// printf-style debug log: "[tag] text" to standard error and, when tracing, a "log"
// event in the trace. Set quiet to keep standard error clean (tests, benchmarks).
void logDebug(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void setLogQuiet(bool quiet);

// Like logDebug, but only the first time `key` comes up since the last clearLogOnce():
// for a broken file that every node using it would otherwise report again. A new
// director clears the keys.
void logDebugOnce(const std::string& key, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void clearLogOnce();

// Sees every log line (tag, formatted text), quiet or not; for tests that check what
// was logged. An empty function removes it.
using LogObserver = std::function<void(const std::string& tag, const std::string& text)>;
void setLogObserver(LogObserver observer);

}  // namespace engine
