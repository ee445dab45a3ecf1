#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace engine {

// Minimal JSON writer for trace lines.
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(const char* k);
    JsonWriter& value(const std::string& s);
    JsonWriter& value(const char* s);
    // Numbers in the shortest form that round-trips, integers without ".0"; a float
    // in the float's own shortest form (0.1f -> 0.1). NaN and infinity become null.
    JsonWriter& value(double d);
    JsonWriter& value(float f);
    JsonWriter& value(int i);
    JsonWriter& value(std::int64_t i);
    JsonWriter& value(bool b);
    const std::string& str() const { return out_; }

private:
    void separate();
    std::string out_;
    bool needComma_ = false;
};

// The trace: one JSON object a line, each with the engine time "t" in seconds and an
// "event". Off unless opened.
class Trace {
public:
    static bool open(const std::string& path);
    static void close();
    static bool enabled();
    // Why writing the trace failed (a full disk), or empty. On the first failed line
    // the trace is cut back to its last whole line, logs one line and stops.
    static const std::string& failure();
    // Writes {"t":..,"event":event, <fields>}; `fields` adds keys after "event".
    static void event(const char* event, const std::function<void(JsonWriter&)>& fields);
    // Lets the platform add the "globals" object to state lines; the writer adds keys
    // to the open object.
    static void setGlobalsWriter(std::function<void(JsonWriter&)> writer);
    // The "state" line for the running scene: scene class, pause and transition flags,
    // globals, the running layer's traceState() keys and every node in drawing order
    // with its bounding box in the layer's space.
    static void state();
    // The same line as text, written nowhere (for a host that shows it on request).
    static std::string stateLine();
};

}  // namespace engine
