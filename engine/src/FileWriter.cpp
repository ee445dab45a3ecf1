#include "engine/FileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

// Tests define this (tests/support/WriterFaults.cpp) to make a step fail with an
// errno; the program links none, and every step makes its real call.
extern "C" int hiddenTenWriterFault(int step) __attribute__((weak));

namespace engine {

namespace {

using Step = FileWriter::Step;

// The errno a test asks this step to fail with, or 0.
int injected(Step step) { return hiddenTenWriterFault != nullptr ? hiddenTenWriterFault(static_cast<int>(step)) : 0; }

std::atomic<bool (*)()> stopCheck{nullptr};

// Not an errno: the write gave up because the program is stopping.
constexpr int kStopped = -1;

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
// Links followed by hand before the name counts as a loop.
constexpr int kMaxLinks = 40;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool digitsOnly(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `path` is an entry of /proc/PID/fd/ or /proc/PID/task/TID/fd/ (where
// /dev/stdout and /dev/fd/N lead): a process's open descriptor, and which.
bool descriptorLink(const std::string& path, long& pid, int& number) {
    const std::string name = nameOf(path);
    if (!digitsOnly(name) || name.size() > 9) return false;
    char* real = ::realpath(folderOf(path).c_str(), nullptr);
    if (real == nullptr) return false;
    const std::string folder(real);
    std::free(real);
    std::string_view rest(folder);
    constexpr std::string_view kProc = "/proc/";
    if (rest.substr(0, kProc.size()) != kProc) return false;
    rest.remove_prefix(kProc.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos || !digitsOnly(rest.substr(0, slash))) return false;
    const std::string_view process = rest.substr(0, slash);
    rest.remove_prefix(slash);
    constexpr std::string_view kTask = "/task/";
    if (rest.substr(0, kTask.size()) == kTask) {
        rest.remove_prefix(kTask.size());
        const std::size_t end = rest.find('/');
        if (end == std::string_view::npos || !digitsOnly(rest.substr(0, end))) return false;
        rest.remove_prefix(end);
    }
    if (rest != "/fd") return false;
    std::from_chars(process.data(), process.data() + process.size(), pid);
    std::from_chars(name.data(), name.data() + name.size(), number);
    return true;
}

// Removes the temporaries in `folder` that no writer holds: files of ours (same
// owner, regular files, never what a link points to) whose lock can be taken. A live
// writer locks its temporary from the moment it makes it, whatever its process id
// looks like from here (another PID namespace, another machine). Once a folder per
// process.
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
        if (!isWriterTemporary(entry->d_name, pid)) continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(held, named))
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Whether a stream of another writer holds the file at `path` (a second run with the
// same --trace): its lock can't be shared.
bool heldByAStream(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool held =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace

// Where a name leads, followed link by link (so that no link is followed twice).
struct FileWriter::Target {
    enum class Kind { Replace, Device, Descriptor, Refused };
    Kind kind = Kind::Replace;
    std::string at;            // Device: the file the links led to, opened by that name
    bool throughProc = false;  // Device: at is another process's /proc/PID/fd/N
    int descriptor = -1;       // Descriptor: this process's descriptor the name stands for
    struct stat identity {};   // Device: what `at` was, for what is opened to be checked against

    static Target of(const std::string& path, std::string& error) {
        Target t;
        std::string at = path;
        for (int hop = 0; hop <= kMaxLinks; ++hop) {
            struct stat st {};
            if (::lstat(at.c_str(), &st) != 0) {
                // No file, or a link to none: a new file takes the name.
                if (errno == ENOENT) return t;
                return t.refuse(std::strerror(errno), error);
            }
            long pid = 0;
            int number = -1;
            if (S_ISLNK(st.st_mode) && descriptorLink(at, pid, number)) {
                if (pid == static_cast<long>(::getpid())) {
                    t.kind = Kind::Descriptor;
                    t.descriptor = number;
                    return t;
                }
                if (::stat(at.c_str(), &t.identity) != 0) return t.refuse(std::strerror(errno), error);
                t.kind = Kind::Device;
                t.at = at;
                t.throughProc = true;
                return t;
            }
            if (S_ISLNK(st.st_mode)) {
                char target[PATH_MAX];
                const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
                if (n < 0) return t.refuse(std::strerror(errno), error);
                const std::string to(target, static_cast<std::size_t>(n));
                at = to.front() == '/' ? to : folderOf(at) + "/" + to;
                continue;
            }
            // A link to a file is replaced, as a file is.
            if (S_ISREG(st.st_mode)) return t;
            if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
                t.kind = Kind::Device;
                t.at = at;
                t.identity = st;
                return t;
            }
            return t.refuse(S_ISDIR(st.st_mode) ? "a folder, not a file" : "a disk device, not a file", error);
        }
        return t.refuse(std::strerror(ELOOP), error);
    }

    Target refuse(const std::string& why, std::string& error) {
        kind = Kind::Refused;
        error = why;
        return *this;
    }
};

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
    if (dash == std::string_view::npos || !digitsOnly(numbers.substr(0, dash)) || !digitsOnly(numbers.substr(dash + 1)))
        return false;
    const auto r = std::from_chars(numbers.data(), numbers.data() + dash, pid);
    return r.ec == std::errc() && pid > 0;
}

void FileWriter::setStopCheck(bool (*stopRequested)()) { stopCheck = stopRequested; }

bool FileWriter::stopRequested() {
    bool (*check)() = stopCheck;
    return check != nullptr && check();
}

FileWriter::~FileWriter() { abandon(); }

bool FileWriter::fail(Step step, int error, std::string& why) {
    why = std::string(error == kStopped ? "stopped" : std::strerror(error)) + " (" + doing(step) + ")";
    abandon();
    return false;
}

bool FileWriter::create(const std::string& path, std::string& error) {
    const std::string folder = folderOf(path);
    removeStaleTemporaries(folder);
    static std::atomic<unsigned> counter{0};
    const std::string prefix = (folder == "/" ? "" : folder) + "/." + nameOf(path).substr(0, kNameKept) +
                               std::string(kMark) + std::to_string(::getpid()) + "-";
    int code = injected(Step::Create);
    for (int attempt = 0; attempt < 100 && code == 0; ++attempt) {
        temporary_ = prefix + std::to_string(counter++) + std::string(kEnd);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            code = errno == EEXIST ? 0 : errno;
            continue;
        }
        // Locked before anything is written, without waiting: another run's cleaning
        // may hold the new file for a moment (and remove it), or someone else may hold
        // it for good. Then it goes, if the name is still it, and a new one is made. A
        // file system without locks (EOPNOTSUPP, ENOLCK) is written unlocked.
        const bool locked = ::flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        struct stat mine {};
        struct stat named {};
        const bool stillNamed =
            ::fstat(fd_, &mine) == 0 && ::lstat(temporary_.c_str(), &named) == 0 && sameFile(mine, named);
        if (locked && stillNamed) break;
        if (stillNamed) ::unlink(temporary_.c_str());
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0) {
        temporary_.clear();  // nothing was made
        return fail(Step::Create, code != 0 ? code : EEXIST, error);
    }
    // A plain file at the name keeps its permissions (a link's target is not ours).
    if (struct stat old{}; ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd_, old.st_mode & 0777);
    return true;
}

// Written in place: a terminal, a pipe, a device such as /dev/null or /dev/full, or
// a descriptor (/dev/stdout). What is opened must be what the name led to: a link
// swapped since is never followed to another file.
bool FileWriter::openDirect(const Target& target, std::string& error) {
    direct_ = true;
    const int code = injected(Step::Create);
    if (code != 0) return fail(Step::Create, code, error);
    if (target.kind == Target::Kind::Descriptor) {
        // This process's own descriptor (its standard output, say): written through a
        // copy of it, so the writes go where the descriptor's own go (after what the
        // shell's `>>` holds, interleaved with what the program prints there).
        fd_ = ::fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) return fail(Step::Create, errno, error);
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return fail(Step::Create, errno, error);
        if (S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode)) {
            abandon();
            error = S_ISDIR(st.st_mode) ? "a folder, not a file" : "a disk device, not a file";
            return false;
        }
        return true;
    }
    // Not blocking: a pipe with no reader is refused at once instead of waited on.
    // Another process's descriptor is opened through its link, and appended to.
    const int how = target.throughProc ? O_APPEND : O_NOFOLLOW;
    fd_ = ::open(target.at.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | how);
    if (fd_ < 0) return fail(Step::Create, errno, error);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return fail(Step::Create, errno, error);
    if (!sameFile(st, target.identity) || (S_ISREG(st.st_mode) && !target.throughProc) || S_ISDIR(st.st_mode)) {
        abandon();
        error = "it changed while it was being opened";
        return false;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
}

bool FileWriter::start(const std::string& path, bool stream, std::string& error) {
    abandon();
    path_ = path;
    position_ = 0;
    direct_ = false;
    stream_ = stream;
    const Target target = Target::of(path, error);
    switch (target.kind) {
    case Target::Kind::Refused: return false;
    case Target::Kind::Device:
    case Target::Kind::Descriptor: return openDirect(target, error);
    case Target::Kind::Replace: break;
    }
    if (heldByAStream(path)) {
        error = "another run is writing it";
        return false;
    }
    if (!create(path, error)) return false;
    if (!stream) return true;
    const int code = injected(Step::Rename);
    if (code != 0 || std::rename(temporary_.c_str(), path_.c_str()) != 0)
        return fail(Step::Rename, code ? code : errno, error);
    temporary_.clear();
    return true;
}

bool FileWriter::begin(const std::string& path, std::string& error) { return start(path, false, error); }

bool FileWriter::beginInPlace(const std::string& path, std::string& error) { return start(path, true, error); }

// One write call, or the reason it can't be made: `code` an errno, or kStopped.
bool FileWriter::writeSome(std::string_view bytes, std::int64_t& written, int& code) {
    for (;;) {
        if ((code = injected(Step::Write)) != 0) return false;
        std::size_t size = bytes.size();
        if (direct_ && stopRequested()) {
            // Stopping: only what the target takes at once, a pipe's atomic amount at a
            // time, so a reader that stopped can't hold the run.
            pollfd ready{fd_, POLLOUT, 0};
            if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) {
                code = kStopped;
                return false;
            }
            size = std::min<std::size_t>(size, PIPE_BUF);
        }
        const ssize_t n = direct_ ? ::write(fd_, bytes.data(), size)
                                  : ::pwrite(fd_, bytes.data(), size, static_cast<off_t>(position_));
        if (n > 0) {
            written = n;
            return true;
        }
        // A short write is followed by another, which tells why the first stopped.
        code = n == 0 ? ENOSPC : errno;
        if (code == EAGAIN && direct_) {
            // A descriptor someone else made non-blocking: wait until it takes more.
            pollfd ready{fd_, POLLOUT, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) code = EINTR;
        }
        // A signal: a stop ends the write, any other goes on with it.
        if (code != EINTR) return false;
        if (stopRequested()) {
            code = kStopped;
            return false;
        }
    }
}

bool FileWriter::write(std::string_view bytes, std::string& error) {
    if (fd_ < 0) {
        error = "not open";
        return false;
    }
    const std::int64_t start = position_;
    while (!bytes.empty()) {
        std::int64_t n = 0;
        int code = 0;
        if (!writeSome(bytes, n, code)) {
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
    // A stream whose name another program took meanwhile (a second run with the same
    // --trace, where both began at once) was written for nothing: a failure.
    if (stream_ && !direct_) {
        struct stat mine {};
        struct stat named {};
        if (::fstat(fd_, &mine) == 0 && (::lstat(path_.c_str(), &named) != 0 || !sameFile(mine, named))) {
            abandon();
            error = "another program replaced it while it was written";
            return false;
        }
    }
    code = injected(Step::Close);
    const int closed = ::close(fd_);
    fd_ = -1;
    // Linux frees the descriptor whatever close says: it is not closed again.
    if (code != 0 || closed != 0) return fail(Step::Close, code ? code : errno, error);
    if (temporary_.empty()) return true;  // a stream or in place: at the name from the start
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
