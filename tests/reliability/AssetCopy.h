#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Node.h"

// A throwaway copy of the asset folder (a folder of links to the real files, made once
// per test process) in which one file at a time can be damaged and then put back.
class AssetCopy {
public:
    // Svg: a small SVG under the file's name. HugeHeader: a valid 68-byte PNG whose
    // header claims 30000 x 30000 pixels.
    enum class Damage { Missing, Empty, Truncated, RandomBytes, Svg, HugeHeader, Fifo, Folder, Device, Oversized };
    static const char* name(Damage d);

    AssetCopy();
    ~AssetCopy();
    const std::string& root() const { return root_; }
    // Puts the file damaged last back, then replaces `file` as `damage` says: removed, emptied, cut to `truncateTo`
    // bytes (half the file when 0), seeded noise of the file's own length, or one of the small fixtures above; or puts
    // a FIFO, a folder or a link to /dev/zero in its place, or adds zeros to one byte over `truncateTo` (or over what
    // is read whole).
    void damage(const std::string& file, Damage damage, std::size_t truncateTo = 0);

private:
    std::string root_;
    std::vector<std::string> damaged_;
};

// Every log line while it lives.
class LogLines {
public:
    LogLines();
    ~LogLines();
    const std::vector<std::string>& lines() const { return lines_; }
    // Lines that mention `text`.
    std::vector<std::string> mentioning(const std::string& text) const;

private:
    std::vector<std::string> lines_;
};

// Nodes of the running scene showing `picture`.
std::vector<const engine::Node*> nodesShowing(engine::Director& director, const std::string& picture);
