// Where the real program's files go and what else may hold them: standard output,
// a pipe and a terminal's names written in place, each line once; a run blocked on a
// pipe ended by a stop signal; a second run refused a trace the first one writes; an
// earlier recording kept until the new one is whole; screenshots only inside their
// folder, and none from a recording.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "ProgramFolder.h"

namespace fs = std::filesystem;

namespace {

class Outputs : public ProgramFolder {
protected:
    // Runs a shell command line in the test's folder, the program named $P; its status.
    int shell(const std::string& line) const {
        const std::string cmd = "cd '" + dir_.string() + "' && P='" + HIDDEN_TEN_EXE + "' && " + line;
        const int raw = std::system(cmd.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
};

std::string procLine(pid_t pid, const char* what) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + what);
    std::string line;
    std::getline(in, line);
    return line;
}

long voluntarySwitches(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

// The README's own `--record /dev/stdout > out.txt`, the same through a pipe, and a
// trace to /dev/stderr: each line once, in order, and /dev/stdout still the link it
// was. Before, the writer renamed a file over /dev/stdout (exit 1 as a user; as root
// it replaced the machine's /dev/stdout), and through a pipe the pending frames line
// came again every frame (`frames 1` ... `frames 5`, `frames 5`, `quit`).
TEST_F(Outputs, StandardOutputAndPipesGetEachLineOnce) {
    const std::string header =
        "# hidden-ten recording, version " HIDDEN_TEN_VERSION ": --size 1024x768 --shape stretch\n";
    const std::string recording = header + "frames 5\nquit\n";
    ASSERT_EQ(shell("\"$P\" --headless --store store.txt --frames 5 --record /dev/stdout > out.txt 2> err.txt"), 0)
        << readAll(file("err.txt"));
    EXPECT_EQ(readAll(file("out.txt")), recording);
    ASSERT_EQ(shell("\"$P\" --headless --store store.txt --frames 5 --record /dev/stdout 2> err.txt | cat > piped.txt"),
              0);
    EXPECT_EQ(readAll(file("piped.txt")), recording) << readAll(file("err.txt"));
    ASSERT_EQ(shell("\"$P\" --headless --store store.txt --frames 2 --trace /dev/stderr 2> trace.jsonl"), 0);
    EXPECT_NE(readAll(file("trace.jsonl")).find("\"event\":\"scene\",\"scene\":\"HelloWorld\""), std::string::npos);
    // Appended after what the descriptor already holds.
    ASSERT_EQ(shell("echo earlier > app.txt && \"$P\" --headless --store store.txt --frames 5 --record /dev/stdout >> "
                    "app.txt"),
              0);
    EXPECT_EQ(readAll(file("app.txt")), "earlier\n" + recording);
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
    EXPECT_FALSE(fs::exists(file("store.txt")));
}

// Tracing into a FIFO whose reader stopped reading: SIGTERM ends the run with one
// line and status 143. Before, the interrupted write was retried for ever and only
// SIGKILL ended it.
TEST_F(Outputs, AStopSignalEndsARunBlockedOnAPipe) {
    ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
    const int reader = ::open(file("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const pid_t run = start("--headless --store store.txt --monkey 1000000000 --trace fifo");
    // Once its pipe is full it waits in the write.
    while (procLine(run, "wchan").find("pipe_write") == std::string::npos) std::this_thread::yield();
    const long switches = voluntarySwitches(run);
    ASSERT_EQ(::kill(run, SIGTERM), 0);
    int status = 0;
    for (;;) {
        if (::waitpid(run, &status, WNOHANG) == run) break;
        // Woken by the signal and back in the write: it is not going to end.
        if (procLine(run, "wchan").find("pipe_write") != std::string::npos && voluntarySwitches(run) > switches) {
            ::kill(run, SIGKILL);
            ::waitpid(run, &status, 0);
            FAIL() << "the run went back to waiting on the pipe after SIGTERM";
        }
        std::this_thread::yield();
    }
    ::close(reader);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    const std::string err = readAll(file("err.txt"));
    EXPECT_EQ(err.substr(err.rfind("hidden-ten: ")), "hidden-ten: stopped by signal 15\n") << "one line at the end";
    EXPECT_EQ(err.find("can't write"), std::string::npos) << err.substr(err.rfind("hidden-ten: "));
}

// A second run with the trace a first one is writing is refused at once, and the
// first one's trace is whole; a recording keeps the earlier one under its name until
// it is whole; a trace that can't be opened says so in one line. Before: both runs
// exited 0 and one trace was gone; the earlier recording was replaced as the run
// began, and by a 0-byte file when its header could not be written; two lines.
TEST_F(Outputs, NoRunLosesAnotherFileWithoutAWord) {
    write("rec.txt", "# an earlier recording\n");
    const pid_t first = start("--headless --store store.txt --frames 1000000000 --trace trace.jsonl --record rec.txt");
    // Once the first run writes its trace.
    while (readAll(file("trace.jsonl")).find("\"scene\":\"HelloWorld\"}\n") == std::string::npos)
        std::this_thread::yield();
    EXPECT_EQ(readAll(file("rec.txt")), "# an earlier recording\n") << "replaced as the run began";
    EXPECT_EQ(shell("\"$P\" --headless --store store.txt --frames 5 --trace trace.jsonl 2> second.txt"), 1);
    EXPECT_EQ(readAll(file("second.txt")), "hidden-ten: can't write trace trace.jsonl: another run is writing it\n");
    ASSERT_EQ(::kill(first, SIGTERM), 0);
    int status = 0;
    ::waitpid(first, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << readAll(file("err.txt"));
    const std::string trace = readAll(file("trace.jsonl"));
    EXPECT_NE(trace.find("{\"t\":0,\"event\":\"scene\",\"scene\":\"HelloWorld\"}\n"), std::string::npos);
    EXPECT_EQ(readAll(file("rec.txt")).rfind("# hidden-ten recording", 0), 0u) << "the whole run's recording";

    EXPECT_EQ(shell("\"$P\" --headless --store store.txt --frames 5 --trace none/trace.jsonl 2> one.txt"), 1);
    EXPECT_EQ(readAll(file("one.txt")),
              "hidden-ten: can't write trace none/trace.jsonl: No such file or directory (creating its temporary "
              "file)\n");
    // No room for even the header (a file size limit of 0): the earlier one stays.
    write("rec.txt", "# an earlier recording\n");
    EXPECT_EQ(shell("(trap '' XFSZ; ulimit -f 0; \"$P\" --headless --store store.txt --frames 5 --record rec.txt 2>&1; "
                    "echo \"status $?\") | cat > header.txt"),
              0);
    EXPECT_NE(readAll(file("header.txt")).find("status 1\n"), std::string::npos);
    EXPECT_NE(readAll(file("header.txt")).find("hidden-ten: can't write recording rec.txt: File too large (writing)"),
              std::string::npos)
        << readAll(file("header.txt"));
    EXPECT_EQ(readAll(file("rec.txt")), "# an earlier recording\n");
    EXPECT_EQ(shell("\"$P\" --headless --store store.txt --frames 5 --record /dev/full 2> full.txt"), 1);
    const std::string full = readAll(file("full.txt"));
    EXPECT_EQ(full.substr(full.find("hidden-ten: ")),
              "hidden-ten: can't write recording /dev/full: No space left on device (writing)\n");
}

// A recording from someone else can't write a file anywhere: a screenshot in it is
// refused before anything runs, as is a script's screenshot outside the screenshots
// folder; --screenshots DIR names the folder. Before, `screenshot ../victim/x.png`
// replaced that file.
TEST_F(Outputs, ScreenshotsStayInsideTheirFolder) {
    fs::create_directories(file("victim"));
    write("victim/holiday.png", "a photo");
    const std::pair<std::string, std::string> refused[] = {
        {"wait 0.5\nscreenshot ../victim/holiday.png\n",
         "line 2: screenshot wants a path inside the screenshots folder (relative, without '..'), got "
         "'../victim/holiday.png'"},
        {"wait 0.5\nscreenshot " + file("victim/holiday.png").string() + "\n",
         "line 2: screenshot wants a path inside the screenshots folder (relative, without '..'), got '" +
             file("victim/holiday.png").string().substr(0, 60) + "...'"},
        {"# hidden-ten recording, version " HIDDEN_TEN_VERSION ": --size 1024x768\nframes 30\nscreenshot shot.png\n",
         "line 3: a recording takes no screenshots (the recorder never writes one)"},
    };
    for (const auto& [script, why] : refused) {
        write("bug.txt", script);
        EXPECT_EQ(shell("\"$P\" --offscreen --store store.txt --script bug.txt 2> err.txt"), 2);
        EXPECT_EQ(readAll(file("err.txt")), "hidden-ten: bug.txt: " + why + "\n");
        EXPECT_TRUE(readAll(file("victim/holiday.png")) == "a photo") << "the photo was written over";
    }

    // Inside the folder; recorded, the run has no screenshot line and replays.
    write("shot.txt", "wait 0.5\nscreenshot title.png\nframes 2\nquit\n");
    ASSERT_EQ(shell("\"$P\" --offscreen --store store.txt --screenshots shots --script shot.txt --record rec.txt"), 0);
    EXPECT_TRUE(fs::exists(file("shots/title.png")));
    EXPECT_FALSE(fs::exists(file("title.png")));
    const std::string recording = readAll(file("rec.txt"));
    EXPECT_EQ(recording.find("screenshot"), std::string::npos) << recording;
    EXPECT_EQ(shell("\"$P\" --headless --store store.txt --script rec.txt"), 0);
}

}  // namespace
