#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/FileWriter.h"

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

class Director;

// A trace: one JSON object a line, each with the engine time "t" in seconds and an
// "event". Off unless opened. The host owns it and hands it to its director
// (Director::setTrace), which writes the events of its game to it.
class Trace {
public:
    // The most a trace holds. A script can make lines without end (100,000 `state`
    // lines are 540 MB); the line that would pass this ends the trace with a last line
    // that says so, and the run goes on.
    static constexpr std::int64_t kMaxBytes = std::int64_t{64} << 20;

    Trace() = default;
    ~Trace() { close(); }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // False when the file can't be written, with why in failure(); nothing is logged.
    bool open(const std::string& path);
    void close();
    bool enabled() const { return file_.isOpen(); }
    // Why writing the trace failed (a full disk), or empty. On the first failed line
    // the trace is cut back to its last whole line, logs one line and stops (no line
    // when the program is stopping on a signal, which says so itself).
    const std::string& failure() const { return failure_; }
    // Writes {"t":seconds,"event":event, <fields>}; `fields` adds keys after "event".
    void event(double seconds, const char* event, const std::function<void(JsonWriter&)>& fields);
    // Lets the platform add the "globals" object to state lines; the writer adds keys
    // to the open object.
    void setGlobalsWriter(std::function<void(JsonWriter&)> writer) { globals_ = std::move(writer); }
    // The "state" line for the director's running scene: scene class, pause and
    // transition flags, globals, the running layer's traceState() keys and every node
    // in drawing order with its bounding box in the layer's space.
    void state(const Director& director);
    // The same line as text, written nowhere (for a host that shows it on request).
    std::string stateLine(const Director& director) const;

private:
    void writeLine(double seconds, std::string text);
    void stop(const std::string& why);
    FileWriter file_;
    std::string failure_;  // why the trace stopped; empty while it is fine
    bool full_ = false;    // it reached kMaxBytes and took its last line
    std::function<void(JsonWriter&)> globals_;
};

}  // namespace engine
