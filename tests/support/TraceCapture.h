#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Trace.h"

// The trace of one test, in a file of its own (per process, so parallel test runs
// never share one), read back line by line. A director writes to it once attached;
// the capture outlives the directors it is attached to.
class TraceCapture {
public:
    TraceCapture()
        : path_(std::filesystem::temp_directory_path() /
                ("hidden-ten-trace-capture-" + std::to_string(getpid()) + ".jsonl")) {
        trace_.open(path_.string());
    }
    ~TraceCapture() {
        trace_.close();
        std::filesystem::remove(path_);
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    void attach(engine::Director& director) { director.setTrace(&trace_); }
    engine::Trace& trace() { return trace_; }

    // Lines that hold every one of `parts`.
    int count(std::initializer_list<std::string> parts) const {
        std::ifstream in(path_);
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            bool all = true;
            for (const auto& p : parts) all = all && line.find(p) != std::string::npos;
            n += all;
        }
        return n;
    }

    // The lines of one event ("state", "scene", ...), in order.
    std::vector<std::string> lines(const std::string& event) const {
        std::ifstream in(path_);
        std::vector<std::string> found;
        const std::string tag = "\"event\":\"" + event + "\"";
        for (std::string line; std::getline(in, line);)
            if (line.find(tag) != std::string::npos) found.push_back(line);
        return found;
    }

private:
    std::filesystem::path path_;
    engine::Trace trace_;
};
