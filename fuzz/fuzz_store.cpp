// The key-value store reader on arbitrary bytes: it either fails with a reason and
// leaves the output alone, or yields values that read back the same once written out
// as the store writes them.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/KeyValueStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, int> values{{"untouched", 1}};
    std::string error;
    if (!engine::KeyValueStore::parse(text, values, error)) {
        if (error.empty() || values.size() != 1 || values.count("untouched") != 1) std::abort();
        return 0;
    }
    // The header line too: without it a first key that starts with a byte-order mark
    // would lose it on reading back, which the store's own files never do.
    std::string written = "# Hidden Ten store\n";
    for (const auto& [key, value] : values) written += key + "=" + std::to_string(value) + "\n";
    std::map<std::string, int> again;
    if (!engine::KeyValueStore::parse(written, again, error) || again != values) std::abort();
    return 0;
}
