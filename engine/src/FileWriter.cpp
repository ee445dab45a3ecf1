#include "engine/FileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace engine {

namespace {

using Step = FileWriter::Step;

std::function<int(Step)>& faults() {
    static std::function<int(Step)> f;
    return f;
}

// The errno a test asks this step to fail with, or 0.
int injected(Step step) { return faults() ? faults()(step) : 0; }

const char* doing(Step step) {
    switch (step) {
    case Step::Create: return "creating its temporary file";
    case Step::Write: return "writing";
    case Step::Sync: return "syncing";
    case Step::Close: return "closing";
    case Step::Rename: return "renaming it into place";
    case Step::SyncFolder: return "syncing its folder";
    }
    return "";
}

constexpr std::string_view kMark = ".hidden-ten-";
constexpr std::string_view kEnd = ".tmp";
// The temporary's name keeps at most this much of the file's name, so that it stays
// within a file system's 255 bytes.
constexpr std::size_t kNameKept = 64;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the temporaries in `folder` that processes now gone left: files of ours
// (same owner, regular files, never what a link points to) whose process id names
// no process. Once a folder per process.
void removeStaleTemporaries(const std::string& folder) {
    static std::mutex lock;
    static std::set<std::string> done;
    {
        std::lock_guard<std::mutex> held(lock);
        if (!done.insert(folder).second) return;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        long pid = 0;
        if (!isWriterTemporary(entry->d_name, pid) || pid == static_cast<long>(::getpid())) continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace

bool isWriterTemporary(std::string_view name, long& pid) {
    // ".NAME.hidden-ten-PID-N.tmp"
    if (name.size() < 1 + kMark.size() + 3 + kEnd.size() || name.front() != '.' ||
        name.substr(name.size() - kEnd.size()) != kEnd)
        return false;
    const std::string_view body = name.substr(0, name.size() - kEnd.size());
    const std::size_t mark = body.rfind(kMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    const std::string_view numbers = body.substr(mark + kMark.size());
    const std::size_t dash = numbers.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == numbers.size()) return false;
    const auto digits = [](std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; };
    if (!digits(numbers.substr(0, dash)) || !digits(numbers.substr(dash + 1))) return false;
    const auto r = std::from_chars(numbers.data(), numbers.data() + dash, pid);
    return r.ec == std::errc() && pid > 0;
}

void FileWriter::setFaultsForTests(std::function<int(Step)> f) { faults() = std::move(f); }

FileWriter::~FileWriter() { abandon(); }

bool FileWriter::fail(Step step, int error, std::string& why) {
    why = std::string(std::strerror(error)) + " (" + doing(step) + ")";
    abandon();
    return false;
}

bool FileWriter::create(const std::string& path, std::string& error) {
    abandon();
    path_ = path;
    position_ = 0;
    direct_ = false;
    const std::string folder = folderOf(path);
    removeStaleTemporaries(folder);
    static std::atomic<unsigned> counter{0};
    const std::string prefix = (folder == "/" ? "" : folder) + "/." + nameOf(path).substr(0, kNameKept) +
                               std::string(kMark) + std::to_string(::getpid()) + "-";
    int code = injected(Step::Create);
    for (int attempt = 0; attempt < 100 && code == 0; ++attempt) {
        temporary_ = prefix + std::to_string(counter++) + std::string(kEnd);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) break;
        code = errno == EEXIST ? 0 : errno;
    }
    if (fd_ < 0) {
        temporary_.clear();  // nothing was made
        return fail(Step::Create, code != 0 ? code : EEXIST, error);
    }
    // A plain file at the name keeps its permissions (a link's target is not ours).
    if (struct stat old{}; ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd_, old.st_mode & 0777);
    return true;
}

// What the name holds decides how it is written.
FileWriter::Target FileWriter::targetOf(const std::string& path, std::string& error) {
    struct stat at {};
    if (::lstat(path.c_str(), &at) != 0) {
        if (errno == ENOENT) return Target::Replace;
        error = std::strerror(errno);
        return Target::Refused;
    }
    if (S_ISLNK(at.st_mode)) {
        // A link to a file, or to nothing, is replaced; a link to a terminal, a pipe or
        // /dev/null (/dev/stdout) is written through, as the kernel lets this process
        // open it (in a sticky folder, only a link of its own or the folder owner's).
        struct stat to {};
        if (::stat(path.c_str(), &to) != 0 || S_ISREG(to.st_mode)) return Target::Replace;
        at = to;
    }
    if (S_ISREG(at.st_mode)) return Target::Replace;
    if (S_ISCHR(at.st_mode) || S_ISFIFO(at.st_mode) || S_ISSOCK(at.st_mode)) return Target::Direct;
    error = S_ISDIR(at.st_mode) ? "a folder, not a file" : "a disk device, not a file";
    return Target::Refused;
}

// A terminal, a pipe or a device such as /dev/null or /dev/full: written as it is.
bool FileWriter::openDirect(const std::string& path, std::string& error) {
    abandon();
    path_ = path;
    position_ = 0;
    direct_ = true;
    // Not blocking: a pipe with no reader is refused at once instead of waited on.
    const int code = injected(Step::Create);
    fd_ = code != 0 ? -1 : ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return fail(Step::Create, code != 0 ? code : errno, error);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
}

bool FileWriter::begin(const std::string& path, std::string& error) {
    switch (targetOf(path, error)) {
    case Target::Replace: return create(path, error);
    case Target::Direct: return openDirect(path, error);
    case Target::Refused: return false;
    }
    return false;
}

bool FileWriter::beginInPlace(const std::string& path, std::string& error) {
    switch (targetOf(path, error)) {
    case Target::Replace: break;
    case Target::Direct: return openDirect(path, error);
    case Target::Refused: return false;
    }
    if (!create(path, error)) return false;
    const int code = injected(Step::Rename);
    if (code != 0 || std::rename(temporary_.c_str(), path_.c_str()) != 0)
        return fail(Step::Rename, code ? code : errno, error);
    temporary_.clear();
    return true;
}

bool FileWriter::write(std::string_view bytes, std::string& error) {
    if (fd_ < 0) {
        error = "not open";
        return false;
    }
    const std::int64_t start = position_;
    while (!bytes.empty()) {
        int code = injected(Step::Write);
        const ssize_t n = code != 0 ? -1
                          : direct_ ? ::write(fd_, bytes.data(), bytes.size())
                                    : ::pwrite(fd_, bytes.data(), bytes.size(), position_);
        if (n < 0 && code == 0 && errno == EINTR) continue;
        // A short write is followed by another, which tells why the first stopped.
        if (n <= 0) {
            code = code != 0 ? code : n == 0 ? ENOSPC : errno;
            // A stream ends with what whole writes wrote: this one's part goes.
            if (temporary_.empty() && !direct_ && ::ftruncate(fd_, static_cast<off_t>(start)) != 0) {
                fail(Step::Write, code, error);
                error += "; its end may be cut";
                return false;
            }
            return fail(Step::Write, code, error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        position_ += n;
    }
    return true;
}

bool FileWriter::commit(std::string& error) {
    if (fd_ < 0) {
        error = "not open";
        return false;
    }
    // A terminal or a pipe has nothing to sync (EINVAL).
    int code = injected(Step::Sync);
    if (code == 0 && ::fsync(fd_) != 0 && !(direct_ && errno == EINVAL)) code = errno;
    if (code != 0) return fail(Step::Sync, code, error);
    code = injected(Step::Close);
    const int closed = ::close(fd_);
    fd_ = -1;
    // Linux frees the descriptor whatever close says: it is not closed again.
    if (code != 0 || closed != 0) return fail(Step::Close, code ? code : errno, error);
    if (temporary_.empty()) return true;  // a stream: in place from the start
    code = injected(Step::Rename);
    if (code != 0 || std::rename(temporary_.c_str(), path_.c_str()) != 0)
        return fail(Step::Rename, code ? code : errno, error);
    temporary_.clear();
    // The rename is an entry in the folder: synced too, or a crash can undo it. A file
    // system that can't sync a folder (EINVAL) has the file in place all the same.
    const int dir = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        code = injected(Step::SyncFolder);
        const bool synced = code == 0 && ::fsync(dir) == 0;
        if (!synced && code == 0) code = errno;
        ::close(dir);
        if (!synced && code != EINVAL && code != ENOTSUP) return fail(Step::SyncFolder, code, error);
    }
    return true;
}

void FileWriter::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool writeFile(const std::string& path, std::string_view bytes, std::string& error) {
    FileWriter writer;
    return writer.begin(path, error) && writer.write(bytes, error) && writer.commit(error);
}

}  // namespace engine
