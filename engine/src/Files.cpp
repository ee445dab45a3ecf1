#include "engine/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

class DiskFiles final : public Files {
public:
    Status read(const std::string& path, std::string& bytes, std::string& error, std::size_t maxBytes) override {
        bytes.clear();
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) {
            error = std::strerror(errno);
            return errno == ENOENT ? Status::Missing : Status::Failed;
        }
        char chunk[64 * 1024];
        while (bytes.size() < maxBytes) {
            const std::size_t want = std::min(sizeof chunk, maxBytes - bytes.size());
            const std::size_t got = std::fread(chunk, 1, want, f);
            bytes.append(chunk, got);
            if (got < want) break;
        }
        const bool failed = std::ferror(f) != 0;
        const int readErrno = errno;
        std::fclose(f);
        if (failed) {
            bytes.clear();
            error = std::strerror(readErrno);
            return Status::Failed;
        }
        return Status::Ok;
    }
};

}  // namespace

Files& diskFiles() {
    static DiskFiles files;
    return files;
}

}  // namespace engine
