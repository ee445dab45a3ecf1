#include "engine/KeyValueStore.h"

#include <charconv>
#include <limits>

#include "engine/FileWriter.h"
#include "engine/Log.h"
#include "engine/Readable.h"

namespace engine {

namespace {

constexpr std::size_t kMaxFileBytes = 1024 * 1024;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool hasControl(std::string_view s) {
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7f) return true;
    }
    return false;
}

// A key that reads back as itself after a flush.
bool writableKey(const std::string& key) {
    return !key.empty() && key.find('=') == std::string::npos && key.front() != '#' && trim(key) == key &&
           !hasControl(key);
}

}  // namespace

bool KeyValueStore::parse(const std::string& text, std::map<std::string, int>& out, std::string& error) {
    std::map<std::string, int> values;
    std::string_view rest(text);
    // Editors on some systems start a text file with a UTF-8 byte-order mark.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    int lineNumber = 0;
    while (!rest.empty()) {
        ++lineNumber;
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (hasControl(line)) {
            error = where + "not text";
            return false;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            error = where + "expected key=value";
            return false;
        }
        const std::string_view key = trim(line.substr(0, eq));
        std::string_view number = trim(line.substr(eq + 1));
        if (key.empty()) {
            error = where + "empty key";
            return false;
        }
        // One sign: from_chars takes a '-' itself, so "+-5" must not reach it.
        if (number.size() > 1 && number.front() == '+' && number[1] != '-') number.remove_prefix(1);
        long long v = 0;
        const auto r = std::from_chars(number.data(), number.data() + number.size(), v);
        if (number.empty() || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) ||
            r.ptr != number.data() + number.size()) {
            error = where + "value of \"" + readable(key) + "\" is not an integer";
            return false;
        }
        if (r.ec == std::errc::result_out_of_range || v < std::numeric_limits<int>::min() ||
            v > std::numeric_limits<int>::max()) {
            error = where + "value of \"" + readable(key) + "\" is out of range";
            return false;
        }
        values[std::string(key)] = static_cast<int>(v);
    }
    out = std::move(values);
    return true;
}

void KeyValueStore::load(const std::string& path) {
    path_ = path;
    values_.clear();
    // Read at most one byte past the limit: enough to tell an oversized file.
    std::string text;
    std::string why;
    switch (files_.read(path, text, why, kMaxFileBytes + 1)) {
    case Files::Status::Ok: break;
    case Files::Status::Missing: return;  // a store that was never written is simply empty
    case Files::Status::Failed:
        logDebug("store", "cannot read %s: %s; starting empty", path.c_str(), why.c_str());
        return;
    }
    const std::size_t got = text.size();
    if (got > kMaxFileBytes) why = "larger than 1 MB";
    else if (got == 0) why = "empty file";
    else if (text.find('\0') != std::string::npos) why = "not text";
    else parse(text, values_, why);
    if (!why.empty()) {
        values_.clear();
        logDebug("store", "ignoring %s: %s; starting empty", path.c_str(), why.c_str());
    }
}

std::optional<int> KeyValueStore::getInteger(const std::string& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

int KeyValueStore::getInteger(const std::string& key, int fallback) const { return getInteger(key).value_or(fallback); }

void KeyValueStore::setInteger(const std::string& key, int value) {
    // A key with '=', a line break or surrounding blanks would not read back, and the
    // whole file would then read as corrupt.
    if (!writableKey(key)) {
        logDebug("store", "key \"%s\" cannot be stored", key.c_str());
        return;
    }
    values_[key] = value;
}

bool KeyValueStore::flush() {
    if (path_.empty()) {
        logDebug("store", "no store file to write");
        return false;
    }
    std::string text = "# Hidden Ten store\n";
    for (const auto& [key, value] : values_) text += key + "=" + std::to_string(value) + "\n";

    // Beside the file, then renamed over it: a crash or a second writer leaves the
    // old file or a whole new one, never half of either.
    std::string error;
    if (!writeFile(path_, text, error)) {
        logDebug("store", "cannot write %s: %s", path_.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
