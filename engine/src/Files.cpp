#include "engine/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

class DiskFiles final : public Files {
public:
    Status read(const std::string& path, std::string& bytes, std::string& error, std::size_t maxBytes) override {
        bytes.clear();
        // Not blocking on open: a FIFO put where a file should be would otherwise
        // wait for a writer for ever. Only regular files are read at all, so a link
        // to /dev/zero or a pipe is refused before a byte is read.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error = std::strerror(errno);
            return errno == ENOENT ? Status::Missing : Status::Failed;
        }
        const Status status = readOpen(fd, bytes, error, maxBytes);
        ::close(fd);
        if (status != Status::Ok) bytes.clear();
        return status;
    }

private:
    static Status readOpen(int fd, std::string& bytes, std::string& error, std::size_t maxBytes) {
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            error = std::strerror(errno);
            return Status::Failed;
        }
        if (S_ISDIR(info.st_mode)) {
            error = "a folder, not a file";
            return Status::Failed;
        }
        if (!S_ISREG(info.st_mode)) {
            error = "not a regular file (a device, a pipe or a socket)";
            return Status::Failed;
        }
        const bool whole = maxBytes == kWhole;
        // A whole read stops one byte past the limit, which tells a file over it
        // (one that grows while it is read, too).
        const std::size_t limit = whole ? kMaxBytes + 1 : maxBytes;
        if (whole && static_cast<std::uintmax_t>(info.st_size) > kMaxBytes) {
            error = tooLarge();
            return Status::Failed;
        }
        // Read straight into the string, sized for the file and one byte more (so the
        // end shows at once); growing only when the file grew meanwhile. Appending
        // chunks made it grow and copy itself several times a picture.
        std::size_t have = 0;
        bytes.resize(std::min(static_cast<std::size_t>(info.st_size) + 1, limit));
        while (have < limit) {
            if (have == bytes.size()) bytes.resize(std::min(std::max<std::size_t>(2 * have, 64 * 1024), limit));
            const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = std::strerror(errno);
                return Status::Failed;
            }
            if (got == 0) break;
            have += static_cast<std::size_t>(got);
        }
        bytes.resize(have);
        if (whole && bytes.size() > kMaxBytes) {
            error = tooLarge();
            return Status::Failed;
        }
        return Status::Ok;
    }

    static std::string tooLarge() { return "larger than " + std::to_string(kMaxBytes >> 20) + " MB"; }
};

}  // namespace

Files& diskFiles() {
    static DiskFiles files;
    return files;
}

}  // namespace engine
