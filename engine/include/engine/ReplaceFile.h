#pragma once
#include <functional>
#include <string>

namespace engine {

// Replaces the file at `path` whole. `write` fills a new file beside it (in the same
// folder, under a name no other writer uses); that file is synced and renamed over
// the old one, and the folder is synced so the rename lasts. Readers see the old file
// or the new one, never a part, and two writers each leave a whole file (the last
// rename wins). When `path` is a symbolic link, the file it points to is replaced and
// the link stays. The new file keeps the old one's permissions. On failure returns
// false with `error` set, and leaves no temporary file.
bool replaceFile(const std::string& path,
                 const std::function<bool(const std::string& temporary, std::string& error)>& write,
                 std::string& error);

// The same with the new contents in memory.
bool replaceFile(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace engine
