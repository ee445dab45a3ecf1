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
    value(k);
    out_ += ':';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::value(const char* s) { return value(std::string(s != nullptr ? s : "")); }

JsonWriter& JsonWriter::value(const std::string& s) {
    separate();
    out_ += '"';
    for (const char ch : s) {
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
template <class F>
void appendNumber(std::string& out, F v) {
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

namespace {
FileWriter g_file;
std::string g_failure;  // why the trace stopped; empty while it is fine
std::function<void(JsonWriter&)> g_globals;

double now() { return Director::exists() ? toSeconds(Director::get().time()) : 0.0; }

// A full disk: the trace ends at its last whole line (the writer cuts the part of
// this one that was written), says so once, and the run can tell it failed.
void stop(const std::string& why) {
    g_failure = why;
    logDebug("trace", "cannot write trace %s: %s; the trace stops here", g_file.path().c_str(), why.c_str());
}

void writeLine(std::string text) {
    if (!g_file.isOpen()) return;
    // One write a line, so a crash keeps everything up to it.
    std::string why;
    if (!g_file.write(text.append("\n"), why)) stop(why);
}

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
            writeNodes(json, *child, Affine{}, layer);
            continue;
        }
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
        writeNodes(json, *child, childToLayer, layer);
    }
}
}  // namespace

bool Trace::open(const std::string& path) {
    close();
    g_failure.clear();
    std::string why;
    if (!g_file.beginInPlace(path, why)) {
        logDebug("trace", "cannot write trace %s: %s", path.c_str(), why.c_str());
        return false;
    }
    return true;
}

const std::string& Trace::failure() { return g_failure; }

void Trace::close() {
    std::string why;
    if (g_file.isOpen() && !g_file.commit(why)) stop(why);
}

bool Trace::enabled() { return g_file.isOpen(); }

namespace {
JsonWriter line(const char* event, const std::function<void(JsonWriter&)>& fields) {
    JsonWriter json;
    json.beginObject().key("t").value(now()).key("event").value(event);
    if (fields) fields(json);
    json.endObject();
    return json;
}
}  // namespace

void Trace::event(const char* event, const std::function<void(JsonWriter&)>& fields) {
    if (!g_file.isOpen()) return;
    writeLine(line(event, fields).str());
}

void Trace::setGlobalsWriter(std::function<void(JsonWriter&)> writer) { g_globals = std::move(writer); }

std::string Trace::stateLine() {
    const bool haveDirector = Director::exists();
    const Scene* scene = haveDirector ? Director::get().runningScene() : nullptr;
    const Layer* layer = scene != nullptr ? scene->layer() : nullptr;
    return line("state",
                [&](JsonWriter& json) {
                    json.key("scene").value(scene != nullptr ? scene->className() : std::string());
                    json.key("directorPaused").value(haveDirector && Director::get().isPaused());
                    json.key("transition").value(haveDirector && Director::get().inTransition());
                    json.key("globals").beginObject();
                    if (g_globals) g_globals(json);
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

void Trace::state() {
    if (!g_file.isOpen()) return;
    writeLine(stateLine());
}

}  // namespace engine
