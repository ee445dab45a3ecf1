/*
 * Builds JSON text in a string and writes a run's trace as one JSON object a line. Events and
 * state snapshots both take their shape from the same helper, which puts the time and event name
 * first, and both reach the file through writeLine, which enforces the size cap and handles failed
 * writes. Lines are dropped while no file is open or once the cap is reached. The JSON writer
 * holds one flag of state, whether a comma is due, so correct output depends on callers pairing
 * keys with values and begins with ends.
 */
#include "engine/Trace.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/Director.h"
#include "engine/FileWriter.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/Scene.h"

namespace engine {

// --- JsonWriter ----------------------------------------------------------------------

void JsonWriter::separate() {
    // The comma is written before the next item, not after the last one, so closing a container
    // never has to remove a trailing one. Opening a container also passes here and leaves the flag
    // clear, so its first member gets no comma.
    if (needComma_) out_ += ',';
    needComma_ = false;
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    out_ += '{';
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    out_ += '}';
    // The closed object is itself a finished value, so whatever follows it in the parent needs a
    // comma.
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    out_ += '[';
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    out_ += ']';
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::key(const char* k) {
    // Reuses the string overload for the comma, quotes and escapes. That leaves a comma due, which
    // must be cleared after the colon or the output would read "a":,1.
    value(k);
    out_ += ':';
    needComma_ = false;
    return *this;
}

// Null is written as an empty string. The explicit std::string picks the other overload; passing
// the bare pointer would call this one again without end.
JsonWriter& JsonWriter::value(const char* s) { return value(std::string(s != nullptr ? s : "")); }

JsonWriter& JsonWriter::value(const std::string& s) {
    separate();
    out_ += '"';
    for (const char ch : s) {
        // Plain char may be signed. UTF-8 bytes from 0x80 up would then be negative, pass the
        // control-character test below and index hex out of range.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                static const char hex[] = "0123456789abcdef";
                out_ += "\\u00";
                out_ += hex[c >> 4];
                out_ += hex[c & 0xf];
            } else {
                out_ += ch;  // UTF-8 passes through unchanged
            }
        }
    }
    out_ += '"';
    needComma_ = true;
    return *this;
}

namespace {
// Keeps the caller's type, since a float widened to double would need more digits: 0.1f would
// print as 0.10000000149011612.
template <class F>
void appendNumber(std::string& out, F v) {
    // JSON has no spelling for NaN or infinity.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    // Shortest text that reads back as the same value; integral values print without
    // a fraction.
    appendShortest(out, v);
}
}  // namespace

JsonWriter& JsonWriter::value(double d) {
    separate();
    appendNumber(out_, d);
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(float f) {
    separate();
    appendNumber(out_, f);
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(int i) { return value(static_cast<std::int64_t>(i)); }

JsonWriter& JsonWriter::value(std::int64_t i) {
    separate();
    out_ += std::to_string(i);
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(bool b) {
    separate();
    out_ += b ? "true" : "false";
    needComma_ = true;
    return *this;
}

// --- Trace ---------------------------------------------------------------------------

// A full disk: the trace ends at its last whole line (the writer cuts the part of
// this one that was written), says so once, and the run can tell it failed.
void Trace::stop(const std::string& why) {
    // Recorded even when a requested stop interrupted the write; only the log line is skipped
    // then.
    failure_ = why;
    if (FileWriter::stopRequested()) return;
    logDebug("trace", "cannot write trace %s: %s; the trace stops here", file_.path().c_str(), why.c_str());
}

void Trace::writeLine(double seconds, std::string text) {
    if (!file_.isOpen() || full_) return;
    text.append("\n");
    // The newline is already counted. A line that ends exactly at kMaxBytes is still written; one
    // byte more ends the trace.
    if (file_.position() + static_cast<std::int64_t>(text.size()) > kMaxBytes) {
        // The last line, in the place of the one that would pass the cap.
        full_ = true;
        const std::string mb = std::to_string(kMaxBytes >> 20);
        logDebug("trace", "the trace %s reached its limit of %s MB; it stops here", file_.path().c_str(), mb.c_str());
        JsonWriter json;
        json.beginObject().key("t").value(seconds).key("event").value("full").key("limit").value(kMaxBytes).endObject();
        text = json.str() + "\n";
    }
    // One write a line, so a crash keeps everything up to it.
    std::string why;
    if (!file_.write(text, why)) stop(why);
}

namespace {

// The node's content rectangle through `toLayer`, as an axis-aligned box.
void writeBox(JsonWriter& json, const Node& node, const Affine& toLayer) {
    const Rect box = toLayer.boundsOf(node.contentSize());
    json.key("box").beginArray().value(box.x).value(box.y).value(box.width).value(box.height).endArray();
}

// Depth first in drawing order: a node, then its children. The layer itself is not
// listed, only what it holds; `toLayer` maps the parent's space into the layer's.
void writeNodes(JsonWriter& json, const Node& parent, const Affine& toLayer, const Node* layer) {
    for (const Node* child : parent.childrenInDrawOrder()) {
        if (child == layer) {
            // The layer is matched by pointer and its own transform is replaced by the identity,
            // so boxes below it are in layer coordinates.
            writeNodes(json, *child, Affine{}, layer);
            continue;
        }
        // The child's transform applies first, then the parent's.
        const Affine childToLayer = toLayer * child->nodeToParent();
        json.beginObject();
        if (!child->name().empty()) json.key("name").value(child->name());
        child->traceFields(json);
        json.key("position").beginArray().value(child->position().x).value(child->position().y).endArray();
        json.key("scale").beginArray().value(child->scaleX()).value(child->scaleY()).endArray();
        json.key("rotation").value(child->rotation());
        json.key("opacity").value(child->opacity());
        json.key("visible").value(child->visible());
        json.key("z").value(child->zOrder());
        writeBox(json, *child, childToLayer);
        json.endObject();
        // Runs after endObject, so descendants follow as siblings in one flat array instead of
        // nesting.
        writeNodes(json, *child, childToLayer, layer);
    }
}

JsonWriter line(double seconds, const char* event, const std::function<void(JsonWriter&)>& fields) {
    JsonWriter json;
    json.beginObject().key("t").value(seconds).key("event").value(event);
    // An empty function is allowed and gives just the time and event. Otherwise it runs inside the
    // open object, so it must add key and value pairs and close whatever it opens.
    if (fields) fields(json);
    json.endObject();
    return json;
}

}  // namespace

bool Trace::open(const std::string& path) {
    // Closing comes before the resets, so failure_ and full_ describe only the new trace.
    close();
    failure_.clear();
    full_ = false;
    return file_.beginInPlace(path, failure_);
}

void Trace::close() {
    std::string why;
    // The commit can fail too, so failure_ is settled only after this. With no file open it does
    // nothing, which lets open call it every time.
    if (file_.isOpen() && !file_.commit(why)) stop(why);
}

void Trace::event(double seconds, const char* event, const std::function<void(JsonWriter&)>& fields) {
    // Tested here as well as in writeLine, so the fields callback is not run for a line that would
    // be dropped.
    if (!file_.isOpen() || full_) return;
    writeLine(seconds, line(seconds, event, fields).str());
}

// Needs no open file and returns the line without its newline. With no running scene every key is
// still present: an empty scene name, an empty layer object and an empty nodes array.
std::string Trace::stateLine(const Director& director) const {
    const Scene* scene = director.runningScene();
    const Layer* layer = scene != nullptr ? scene->layer() : nullptr;
    return line(toSeconds(director.time()), "state",
                [&](JsonWriter& json) {
                    json.key("scene").value(scene != nullptr ? scene->className() : std::string());
                    json.key("directorPaused").value(director.isPaused());
                    json.key("transition").value(director.inTransition());
                    json.key("globals").beginObject();
                    if (globals_) globals_(json);
                    json.endObject();
                    json.key("layer").beginObject();
                    if (layer != nullptr) layer->traceState(json);
                    json.endObject();
                    json.key("nodes").beginArray();
                    if (scene != nullptr) writeNodes(json, *scene, Affine{}, layer);
                    json.endArray();
                })
        .str();
}

void Trace::state(const Director& director) {
    // Spares the walk over the whole node tree when the line would be dropped.
    if (!file_.isOpen() || full_) return;
    writeLine(toSeconds(director.time()), stateLine(director));
}

}  // namespace engine
