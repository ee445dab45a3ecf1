// The one file writer: a failure at any step leaves the old file whole and no
// temporary behind; a link at the name is replaced, never followed; a descriptor or
// a device is written in place and checked; temporaries no writer holds are cleared;
// a stream keeps its name; a stop ends a write that waits; a full file system is a
// failure like any.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/FileWriter.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/TestFiles.h"
#include "support/Conditions.h"
#include "support/WriterFaults.h"

namespace {

namespace fs = std::filesystem;
using engine::FileWriter;
using Step = FileWriter::Step;

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each step of a replace fails in turn, as a full disk, a lost device or a read-only
// remount makes it: the old file is still there, byte for byte, nothing else is in
// the folder, and the reason names the step. Only the folder's sync comes after the
// rename, so there the new file is in place (and the failure still reported).
TEST(FileWriter, AFailureAtEachStepKeepsTheOldFileAndLeavesNoTemporary) {
    struct Case {
        Step step;
        int error;
        const char* reason;
        bool newFileInPlace;
    };
    const Case cases[] = {
        {Step::Create, EACCES, "Permission denied (creating its temporary file)", false},
        {Step::Write, ENOSPC, "No space left on device (writing)", false},
        {Step::Sync, EIO, "Input/output error (syncing)", false},
        {Step::Close, EDQUOT, "Disk quota exceeded (closing)", false},
        {Step::Rename, EROFS, "Read-only file system (renaming it into place)", false},
        {Step::SyncFolder, EIO, "Input/output error (syncing its folder)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        TempFolder dir;
        dir.write("shot.png", "the old picture");
        WriterFaults faults([&](Step s) { return s == c.step ? c.error : 0; });
        std::string error;
        EXPECT_FALSE(engine::writeFile(dir.file("shot.png"), std::string(100000, 'n'), error));
        EXPECT_EQ(error, c.reason);
        EXPECT_EQ(read(dir.file("shot.png")), c.newFileInPlace ? std::string(100000, 'n') : "the old picture");
        EXPECT_EQ(namesIn(dir.str()), std::vector<std::string>{"shot.png"});
    }
}

// A writer dropped before commit (a run that ends mid-write) leaves the old file.
TEST(FileWriter, AnUncommittedReplaceLeavesTheOldFile) {
    TempFolder dir;
    dir.write("store.txt", "old");
    {
        FileWriter writer;
        std::string error;
        ASSERT_TRUE(writer.begin(dir.file("store.txt"), error)) << error;
        ASSERT_TRUE(writer.write("new", error)) << error;
        EXPECT_EQ(namesIn(dir.str()).size(), 2u) << "the temporary beside the file";
    }
    EXPECT_EQ(read(dir.file("store.txt")), "old");
    EXPECT_EQ(namesIn(dir.str()), std::vector<std::string>{"store.txt"});
}

// A link at the name (planted in a shared folder, say) is replaced by the new file:
// the file it pointed to is never written. The same for a stream (the trace).
TEST(FileWriter, ALinkAtTheNameIsReplacedNotFollowed) {
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "replace");
        TempFolder dir;
        dir.write("victim", "someone's file");
        fs::create_symlink(dir.file("victim"), dir.file("shot.png"));
        FileWriter writer;
        std::string error;
        ASSERT_TRUE(stream ? writer.beginInPlace(dir.file("shot.png"), error)
                           : writer.begin(dir.file("shot.png"), error));
        ASSERT_TRUE(writer.write("png", error) && writer.commit(error)) << error;
        EXPECT_FALSE(fs::is_symlink(dir.file("shot.png")));
        EXPECT_EQ(read(dir.file("shot.png")), "png");
        EXPECT_EQ(read(dir.file("victim")), "someone's file");
    }
}

// A character device or a link to one (/dev/null, /dev/full, /dev/stdout) is written
// as it is, never replaced; a folder is refused.
TEST(FileWriter, DevicesAreWrittenAsTheyAreAndFoldersRefused) {
    std::string error;
    EXPECT_TRUE(engine::writeFile("/dev/null", "bytes", error)) << error;
    EXPECT_FALSE(engine::writeFile("/dev/full", "bytes", error));
    EXPECT_EQ(error, "No space left on device (writing)");
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/full must still be the device";
    TempFolder dir;
    fs::create_directory(dir.file("shots"));
    EXPECT_FALSE(engine::writeFile(dir.file("shots"), "bytes", error));
    EXPECT_EQ(error, "a folder, not a file");
}

// The temporaries' names are ours and tell whose they are; a writer in a folder
// removes those no writer holds, and leaves one whose writer holds its lock, other
// files that look alike, and links. Before, a temporary was judged by its process id:
// a live writer in another PID namespace, whose id names no process here, lost its
// file ("No such file or directory (renaming it into place)").
TEST(FileWriter, OnlyTemporariesNoWriterHoldsAreRemoved) {
    long pid = 0;
    EXPECT_TRUE(engine::isWriterTemporary(".shot.png.hidden-ten-123-4.tmp", pid));
    EXPECT_EQ(pid, 123);
    for (const char* name : {"shot.png", ".shot.png.hidden-ten-12x-4.tmp", ".hidden-ten-1-2.tmp",
                             ".shot.png.hidden-ten-1-.tmp", "shot.png.tmp-123-4", ".a.hidden-ten-0-1.tmp"})
        EXPECT_FALSE(engine::isWriterTemporary(name, pid)) << name;

    // A process id that names no process here (one that has ended, or one of another
    // PID namespace).
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string gone = std::to_string(child);

    TempFolder dir;
    const std::string stale = ".shot.png.hidden-ten-" + gone + "-0.tmp";
    const std::string staleLink = ".other.png.hidden-ten-" + gone + "-1.tmp";
    const std::string held = ".level.png.hidden-ten-" + gone + "-2.tmp";
    dir.write(stale, std::string(778000, 'p'));
    dir.write(held, "still being written");
    dir.write("notes.tmp", "not ours");
    fs::create_symlink(dir.file("notes.tmp"), dir.file(staleLink));
    // Its writer holds it, as every writer holds its temporary while it writes.
    const int writer = ::open(dir.file(held).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    std::string error;
    ASSERT_TRUE(engine::writeFile(dir.file("shot.png"), "png", error)) << error;
    ::close(writer);
    std::vector<std::string> left{held, staleLink, "notes.tmp", "shot.png"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(namesIn(dir.str()), left);

    // And a writer's own temporary is locked from the start: another writer's
    // cleaning in that folder leaves it.
    TempFolder other;
    FileWriter writing;
    ASSERT_TRUE(writing.begin(other.file("store.txt"), error)) << error;
    const std::vector<std::string> mine = namesIn(other.str());
    ASSERT_EQ(mine.size(), 1u);
    const int probe = ::open(other.file(mine[0]).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0) << "the temporary is not locked";
    ::close(probe);
}

// A name that leads to an open descriptor is written in place, through it: a link to
// /proc/self/fd/N (as /dev/stdout is, with the output sent to a file) and /dev/fd/N.
// Before, the writer saw a link to a regular file and renamed a new file over the
// link (as root, over /dev/stdout itself), so the descriptor's file got nothing.
TEST(FileWriter, ANameThatLeadsToADescriptorIsWrittenThroughIt) {
    TempFolder dir;
    const int out = ::open(dir.file("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(out, 0);
    ASSERT_EQ(::write(out, "before\n", 7), 7);
    const std::string fd = std::to_string(out);
    fs::create_symlink("/proc/self/fd/" + fd, dir.file("stdout"));
    for (const std::string& name : {dir.file("stdout"), "/dev/fd/" + fd}) {
        SCOPED_TRACE(name);
        FileWriter writer;
        std::string error;
        ASSERT_TRUE(writer.beginInPlace(name, error)) << error;
        EXPECT_FALSE(writer.canSeek());
        ASSERT_TRUE(writer.write("line\n", error) && writer.commit(error)) << error;
    }
    ::close(out);
    EXPECT_TRUE(fs::is_symlink(dir.file("stdout")));
    EXPECT_EQ(read(dir.file("out.txt")), "before\nline\nline\n") << "after what the descriptor wrote";
    EXPECT_EQ(namesIn(dir.str()), (std::vector<std::string>{"out.txt", "stdout"}));
}

// A link to a device swapped for a link to someone's file between the look at the
// name and the open: the device is what gets opened, never the file (before, the
// name was opened again and the file written from offset 0).
TEST(FileWriter, ALinkSwappedWhileItIsOpenedIsNotFollowed) {
    TempFolder dir;
    dir.write("victim", "someone's file, kept whole");
    fs::create_symlink("/dev/null", dir.file("trace.jsonl"));
    WriterFaults swap([&](Step step) {
        if (step == Step::Create) {
            fs::remove(dir.file("trace.jsonl"));
            fs::create_symlink(dir.file("victim"), dir.file("trace.jsonl"));
        }
        return 0;
    });
    FileWriter writer;
    std::string error;
    if (writer.beginInPlace(dir.file("trace.jsonl"), error)) {
        EXPECT_TRUE(writer.write("trace", error)) << error;
        writer.commit(error);
    }
    EXPECT_EQ(read(dir.file("victim")), "someone's file, kept whole");
}

// Two streams to one name (two runs with the same --trace): the second is refused
// while the first writes; a stream whose name something else took meanwhile fails
// at commit. Before, both ended well and one trace was gone.
TEST(FileWriter, AStreamKeepsItsNameOrSaysItLostIt) {
    TempFolder dir;
    const std::string path = dir.file("trace.jsonl");
    FileWriter first;
    std::string error;
    ASSERT_TRUE(first.beginInPlace(path, error)) << error;
    FileWriter second;
    EXPECT_FALSE(second.beginInPlace(path, error));
    EXPECT_EQ(error, "another run is writing it");
    EXPECT_FALSE(engine::writeFile(path, "a screenshot", error));
    ASSERT_TRUE(first.write("line\n", error) && first.commit(error)) << error;
    // Done: the name is free again.
    ASSERT_TRUE(second.beginInPlace(path, error)) << error;
    dir.write("other", "another program's file");
    fs::rename(dir.file("other"), path);
    EXPECT_FALSE(second.commit(error));
    EXPECT_EQ(error, "another program replaced it while it was written");
}

// A write blocked on a pipe whose reader stopped gives up once a stop is asked for,
// and after a stop nothing waits on it (before, an interrupted write was retried for
// ever).
TEST(FileWriter, AStopEndsAWriteThatWaitsOnAPipe) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    static std::atomic<bool> stop{false};
    FileWriter::setStopCheck([] { return stop.load(); });
    FileWriter writer;
    std::string error;
    ASSERT_TRUE(writer.beginInPlace("/proc/self/fd/" + std::to_string(ends[1]), error)) << error;
    const pthread_t self = ::pthread_self();
    std::thread signaller([&] {
        // Once the writer's write has filled the pipe, stop and interrupt it.
        int queued = 0;
        while (::ioctl(ends[0], FIONREAD, &queued) == 0 && queued < ::fcntl(ends[0], F_GETPIPE_SZ))
            std::this_thread::yield();
        stop = true;
        ::pthread_kill(self, SIGUSR1);
    });
    struct sigaction ignore {};
    ignore.sa_handler = [](int) {};
    struct sigaction before {};
    ::sigaction(SIGUSR1, &ignore, &before);
    EXPECT_FALSE(writer.write(std::string(1 << 20, 'x'), error));
    EXPECT_EQ(error, "stopped (writing)");
    signaller.join();
    EXPECT_FALSE(engine::writeFile("/proc/self/fd/" + std::to_string(ends[1]), "quit\n", error));
    EXPECT_EQ(error, "stopped (writing)");
    ::sigaction(SIGUSR1, &before, nullptr);
    FileWriter::setStopCheck(nullptr);
    ::close(ends[0]);
    ::close(ends[1]);
}

// A real full file system (a tmpfs of 64 KB): the store's flush fails with one line,
// the old store is whole and no temporary is left; the trace stops at its last whole
// line.
TEST(FileWriter, AFullFileSystemKeepsTheOldStoreAndCutsTheTraceAtALine) {
    TempFolder dir;
    std::string why;
    if (!mountSmallDisk(dir.str(), 64 * 1024, why)) GTEST_SKIP() << why;
    dir.write("store.txt", "get_Hints=3\n");
    dir.write("filler", std::string(60 * 1024, 'f'));
    engine::KeyValueStore store;
    store.load(dir.file("store.txt"));
    for (int i = 0; i < 2000; ++i) store.setInteger("key_number_" + std::to_string(i), i);
    std::vector<std::string> logged;
    engine::setLogQuiet(true);
    engine::setLogObserver([&](const std::string&, const std::string& text) { logged.push_back(text); });
    EXPECT_FALSE(store.flush());
    engine::setLogObserver({});
    engine::setLogQuiet(false);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "cannot write " + dir.file("store.txt") + ": No space left on device (writing)");
    EXPECT_EQ(read(dir.file("store.txt")), "get_Hints=3\n");
    EXPECT_EQ(namesIn(dir.str()), (std::vector<std::string>{"filler", "store.txt"}));

    fs::remove(dir.file("filler"));
    FileWriter trace;
    std::string error;
    ASSERT_TRUE(trace.beginInPlace(dir.file("trace.jsonl"), error)) << error;
    const std::string line = std::string(999, 'x') + "\n";
    int written = 0;
    while (trace.write(line, error)) ++written;
    EXPECT_EQ(error, "No space left on device (writing)");
    EXPECT_GT(written, 10);
    EXPECT_EQ(read(dir.file("trace.jsonl")).size(), static_cast<std::size_t>(written) * line.size());
}

}  // namespace
