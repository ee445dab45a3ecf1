#include "engine/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace engine {

namespace {

namespace fs = std::filesystem;

// The file a chain of links ends at (the path itself when it is no link).
fs::path followLinks(fs::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) break;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

std::string failure(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

bool replaceFile(const std::string& path, const std::function<bool(const std::string&, std::string&)>& write,
                 std::string& error) {
    static std::atomic<unsigned> counter{0};
    const fs::path target = followLinks(path);
    // The process id and a counter make the name; O_EXCL makes sure it is new.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = target.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = failure("cannot create", temporary);
        return false;
    }
    if (struct stat old{}; ::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    ::close(fd);

    bool ok = write(temporary, error);
    if (ok) {
        // Whatever wrote it, its bytes reach the disk before the rename publishes them.
        fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && ::fsync(fd) == 0;
        if (!ok) error = failure("cannot sync", temporary);
        if (fd >= 0) ::close(fd);
    }
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = failure("cannot rename over", target.string());
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename is an entry in the folder: synced too, or a crash can undo it. Some
    // file systems cannot sync a folder; the file is in place either way.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool replaceFile(const std::string& path, const std::string& bytes, std::string& error) {
    return replaceFile(
        path,
        [&bytes](const std::string& temporary, std::string& why) {
            std::FILE* f = std::fopen(temporary.c_str(), "wb");
            if (f == nullptr) {
                why = failure("cannot write", temporary);
                return false;
            }
            bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            ok = std::fclose(f) == 0 && ok;
            if (!ok) why = failure("cannot write", temporary);
            return ok;
        },
        error);
}

}  // namespace engine
