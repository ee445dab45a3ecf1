// The one file writer: a failure at any step leaves the old file whole and no
// temporary behind; a link at the name is replaced, never followed; temporaries left
// by processes that are gone are cleared; a full file system is a failure like any.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/FileWriter.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/TestFiles.h"
#include "support/Conditions.h"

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

struct Faults {
    explicit Faults(std::function<int(Step)> f) { FileWriter::setFaultsForTests(std::move(f)); }
    ~Faults() { FileWriter::setFaultsForTests({}); }
};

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
        Faults faults([&](Step s) { return s == c.step ? c.error : 0; });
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
// removes those of processes that are gone, and leaves a live process's, other files
// that look alike, and links.
TEST(FileWriter, TemporariesOfProcessesThatAreGoneAreRemoved) {
    long pid = 0;
    EXPECT_TRUE(engine::isWriterTemporary(".shot.png.hidden-ten-123-4.tmp", pid));
    EXPECT_EQ(pid, 123);
    for (const char* name : {"shot.png", ".shot.png.hidden-ten-12x-4.tmp", ".hidden-ten-1-2.tmp",
                             ".shot.png.hidden-ten-1-.tmp", "shot.png.tmp-123-4", ".a.hidden-ten-0-1.tmp"})
        EXPECT_FALSE(engine::isWriterTemporary(name, pid)) << name;

    // A process that has ended: its id names no process (until it is reused).
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string gone = std::to_string(child);
    const std::string live = std::to_string(::getppid());

    TempFolder dir;
    const std::string stale = ".shot.png.hidden-ten-" + gone + "-0.tmp";
    const std::string staleLink = ".other.png.hidden-ten-" + gone + "-1.tmp";
    const std::string busy = ".shot.png.hidden-ten-" + live + "-0.tmp";
    dir.write(stale, std::string(778000, 'p'));
    dir.write(busy, "still being written");
    dir.write("notes.tmp", "not ours");
    fs::create_symlink(dir.file("notes.tmp"), dir.file(staleLink));
    std::string error;
    ASSERT_TRUE(engine::writeFile(dir.file("shot.png"), "png", error)) << error;
    std::vector<std::string> left{busy, staleLink, "notes.tmp", "shot.png"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(namesIn(dir.str()), left);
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
