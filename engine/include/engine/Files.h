#pragma once
#include <cstddef>
#include <limits>
#include <string>

namespace engine {

// The one path by which game data is read: pictures, fonts, sounds, particle files
// and the store. The backends read pictures, fonts and sounds through it, the engine
// reads particle files and the store. The desktop and headless runs read the file
// system (diskFiles()); a host without one (a browser's file store, a phone's asset
// manager) implements read() over its own store and hands it to its backend.
class Files {
public:
    enum class Status {
        Ok,       // `bytes` holds the file (or its first `maxBytes`)
        Missing,  // there is no such file
        Failed,   // it exists but can't be read; `error` says why
    };
    static constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();
    // The largest file read whole: some fifty times the largest asset.
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

    virtual ~Files() = default;
    // Reads at most `maxBytes` of the file at `path` into `bytes` (kWhole: all of it,
    // and a file over kMaxBytes is Failed; asking for one byte more than a smaller
    // limit tells a file over that). Only regular files are read: a folder, a device
    // or a pipe in a file's place is Failed, at once. Missing and Failed leave `bytes`
    // empty and set `error`.
    virtual Status read(const std::string& path, std::string& bytes, std::string& error, std::size_t maxBytes) = 0;
};

// The file system, shared by every backend that does not bring its own.
Files& diskFiles();

}  // namespace engine
