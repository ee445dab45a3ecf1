#pragma once
#include <map>
#include <optional>
#include <string>

#include "engine/Files.h"

namespace engine {

// Integers by key, in one file per user. Read at launch through `files`; a missing
// file reads as empty, an unreadable or corrupt one as empty with one log line saying
// why. Reading never rewrites the file; only flush() writes, to the file system.
class KeyValueStore {
public:
    explicit KeyValueStore(Files& files = diskFiles()) : files_(files) {}
    void load(const std::string& path);
    const std::string& path() const { return path_; }
    std::optional<int> getInteger(const std::string& key) const;
    int getInteger(const std::string& key, int fallback) const;
    void setInteger(const std::string& key, int value);
    // Writes the file whole (see FileWriter: a file of its own beside it, synced and
    // renamed over it, so two writers or a crash never leave half a file; a link at
    // the name is replaced, never followed). False, with a log line, on failure.
    bool flush();
    // Parses file contents: "key=value" lines, value a 32-bit integer with at most one
    // sign, '#' comments, a leading UTF-8 byte-order mark skipped. Returns false with
    // `error` set when the text is not a store.
    static bool parse(const std::string& text, std::map<std::string, int>& out, std::string& error);

private:
    Files& files_;
    std::string path_;
    std::map<std::string, int> values_;
};

}  // namespace engine
