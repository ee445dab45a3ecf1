#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// The one way the program writes a file: screenshots, the store, the trace and a
// recording. Every write, sync, close and rename is checked; a failure leaves a
// reason ("No space left on device (writing)") and never a file cut short under the
// name asked for.
//
// The new file is first made beside the name as a temporary of this process,
// ".NAME.hidden-ten-PID-N.tmp" (O_EXCL: never an existing file, never through a
// link), locked while it is written, and published by rename, so the name is
// replaced, never followed: a symbolic link at the name is replaced by the file and
// whatever it pointed to stays as it was. The first time a process writes into a
// folder it removes that folder's temporaries of ours whose lock it can take (a run
// killed mid-write leaves one); a live writer's, in any PID namespace, holds its lock.
//
// A name that is a terminal, a pipe or a character device (/dev/null, /dev/full), or
// that leads to an open descriptor (/dev/stdout, /dev/fd/2, /proc/PID/fd/N), is
// written in place, never renamed over: what was opened is checked to be what the
// name led to, so a link swapped meanwhile is never followed. A folder or a disk
// device is refused.
//
// Two ways to write:
//  - replace (begin, write..., commit): the old file stays whole until commit()
//    renames the synced new one over it; a failure at any step, or a writer dropped
//    before commit(), removes the temporary and leaves the old file as it was.
//  - stream (beginInPlace, write..., commit): for a file that grows as the run goes
//    (the trace) and must keep what was written when the run crashes: a new empty
//    file takes the name at once and is written where it is. It stays locked, so a
//    second stream to the same name is refused while the first one runs, and commit()
//    fails when something else took the name meanwhile.
class FileWriter {
public:
    // The steps that can fail, in the order a replace takes them.
    enum class Step { Create, Write, Sync, Close, Rename, SyncFolder };

    FileWriter() = default;
    ~FileWriter();  // an unfinished replace is abandoned
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    bool begin(const std::string& path, std::string& error);
    bool beginInPlace(const std::string& path, std::string& error);
    // Writes at the current position (the end, unless seek moved it) and moves past.
    // On failure the writer is done; a stream is first cut back to where this write
    // began, so it ends with what whole writes wrote (a trace's whole lines).
    bool write(std::string_view bytes, std::string& error);
    // Whether seek() can rewrite what was written: not where the file is written in
    // place (a terminal, a pipe, a device, a descriptor), which takes bytes only once.
    bool canSeek() const { return !direct_; }
    // Where the next write goes; a later write there replaces what was there.
    std::int64_t position() const { return position_; }
    void seek(std::int64_t position) { position_ = position; }
    // Replace: syncs, closes and renames the temporary over the name, then syncs the
    // folder. Stream: syncs and closes. Either way the writer is done.
    bool commit(std::string& error);
    // Drops the file: a replace's temporary is removed (a stream's file stays).
    void abandon();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // A stop the program was asked for (SIGINT, SIGTERM), as the program's signal
    // handler records it. Once it is true, a write that would wait (a pipe whose
    // reader stopped) gives up instead, "stopped (writing)", so nothing holds the run
    // past the stop. Process-wide; none: writes wait as long as they must.
    static void setStopCheck(bool (*stopRequested)());
    static bool stopRequested();

private:
    struct Target;
    bool create(const std::string& path, std::string& error);
    bool openDirect(const Target& target, std::string& error);
    bool start(const std::string& path, bool stream, std::string& error);
    bool writeSome(std::string_view bytes, std::int64_t& written, int& code);
    bool fail(Step step, int error, std::string& why);
    std::string path_;
    std::string temporary_;  // empty once the name holds the file
    int fd_ = -1;
    bool direct_ = false;  // written in place: a terminal, a pipe, a device, a descriptor
    bool stream_ = false;
    std::int64_t position_ = 0;
};

// A whole file from memory, by replace.
bool writeFile(const std::string& path, std::string_view bytes, std::string& error);

// Whether `name` (a file name, no folder) is a temporary FileWriter makes, and of
// which process.
bool isWriterTemporary(std::string_view name, long& pid);

}  // namespace engine
