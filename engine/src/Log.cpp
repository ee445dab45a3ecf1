#include "engine/Log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "engine/Director.h"
#include "engine/Numbers.h"
#include "engine/Trace.h"

namespace engine {

namespace {
bool g_quiet = false;
LogObserver g_observer;

void logLine(const char* tag, const char* format, std::va_list args) {
    // Format once into a stack buffer; a longer line is formatted again at its size.
    // Numbers print the same in every locale ("x==>512.000000", never "512,000000").
    const ClassicNumbers classic;
    char small[512];
    std::va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(small, sizeof small, format, args);
    std::string text;
    if (needed < 0) {
        text = format;  // a broken format: keep the format itself rather than nothing
    } else if (static_cast<std::size_t>(needed) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(needed));
    } else {
        std::vector<char> big(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        text.assign(big.data(), static_cast<std::size_t>(needed));
    }
    va_end(again);

    if (!g_quiet) std::fprintf(stderr, "[%s] %s\n", tag, text.c_str());
    if (g_observer) g_observer(tag, text);
    // A line belongs to the game whose director is in effect on this thread.
    if (Director* director = Director::current(); director != nullptr && director->tracing()) {
        director->traceEvent("log", [&](JsonWriter& json) {
            json.key("tag").value(tag);
            json.key("text").value(text);
        });
    }
}

}  // namespace

void setLogQuiet(bool quiet) { g_quiet = quiet; }
void setLogObserver(LogObserver observer) { g_observer = std::move(observer); }

void logDebug(const char* tag, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    logLine(tag, format, args);
    va_end(args);
}

}  // namespace engine
