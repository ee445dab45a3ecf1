// The script reader on arbitrary bytes: it either fails with "line N: ..." or yields
// commands with their line numbers in order; a recording's header either reads, is
// absent without a word, or fails with "line 1: ...".
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "Script.h"
#include "ScriptRecorder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RecordingHeader header;
    std::string headerError;
    if (!readRecordingHeader(text, header, headerError) && !headerError.empty() &&
        headerError.rfind("line 1: ", 0) != 0)
        std::abort();
    if (header.options.size() % 2 != 0) std::abort();
    std::vector<ScriptCommand> commands;
    std::string error;
    if (!parseScript(text, commands, error)) {
        if (error.rfind("line ", 0) != 0 || !commands.empty()) std::abort();
        return 0;
    }
    int line = 0;
    for (const ScriptCommand& c : commands) {
        if (c.line <= line || c.frames < 0) std::abort();
        line = c.line;
    }
    return 0;
}
