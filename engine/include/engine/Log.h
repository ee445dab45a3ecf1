#pragma once

namespace engine {

// printf-style debug log: "[tag] text" to standard error and, when tracing, a "log"
// event in the trace. Set quiet to keep standard error clean (tests, benchmarks).
void logDebug(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void setLogQuiet(bool quiet);

}  // namespace engine
