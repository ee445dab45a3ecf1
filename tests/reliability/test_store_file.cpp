// The store file as the launch reads it: whatever is in it, HINTS is 0 or the stored
// value, one log line says why a file was not used, and the file is never rewritten,
// not by the launch nor by play, background and foreground afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>

#include "AssetCopy.h"
#include "app/GameApplication.h"
#include "app/Globals.h"
#include "platform/play/Monkey.h"
#include "support/HeadlessRun.h"

namespace {

namespace fs = std::filesystem;

std::string noise(std::size_t n) {
    std::mt19937 rng(7);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

struct Case {
    const char* name;
    enum { File, Missing, Directory, Fifo, Device } kind;
    std::string contents;
    int hints;
    const char* why;  // in the one store log line; null: no line
};

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(StoreFile, HintsAreZeroOrTheStoredValueAndTheFileIsNeverRewritten) {
    const Case cases[] = {
        {"valid", Case::File, "get_Hints=7\n", 7, nullptr},
        {"valid among comments", Case::File, "# hints\n\nget_Hints = 3\r\nother=1\n", 3, nullptr},
        {"missing", Case::Missing, "", 0, nullptr},
        {"empty", Case::File, "", 0, "empty file"},
        {"random bytes", Case::File, noise(300), 0, "not text"},
        {"10 MB of noise", Case::File, noise(10 << 20), 0, "larger than 1 MB"},
        {"non-integer", Case::File, "get_Hints=lots\n", 0, "not an integer"},
        {"fraction", Case::File, "get_Hints=2.5\n", 0, "not an integer"},
        {"out of range", Case::File, "get_Hints=4294967296\n", 0, "out of range"},
        {"far out of range", Case::File, "get_Hints=-99999999999999999999999\n", 0, "out of range"},
        {"broken line beside it", Case::File, "get_Hints=5\nno equals sign\n", 0, "expected key=value"},
        {"unreadable (a folder)", Case::Directory, "", 0, "a folder, not a file"},
        {"a FIFO (hung the launch)", Case::Fifo, "", 0, "not a regular file"},
        {"a link to /dev/zero", Case::Device, "", 0, "not a regular file"},
        {"two signs", Case::File, "get_Hints=+-5\n", 0, "not an integer"},
        {"valid after a byte-order mark", Case::File, "\xEF\xBB\xBFget_Hints=4\n", 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = fs::path(testing::TempDir()) / ("store-" + std::to_string(&c - cases));
        fs::remove_all(path);
        if (c.kind == Case::File) std::ofstream(path, std::ios::binary) << c.contents;
        if (c.kind == Case::Directory) fs::create_directory(path);
        if (c.kind == Case::Fifo) ::mkfifo(path.c_str(), 0600);
        if (c.kind == Case::Device) fs::create_symlink("/dev/zero", path);
        const auto stamp = c.kind == Case::File ? fs::last_write_time(path) : fs::file_time_type{};

        LogLines log;
        {
            HeadlessRun run;
            MUSIC = 1;
            HINTS = 10;
            run.director().store().load(path.string());
            GameApplication app;
            app.launchFinished();
            EXPECT_EQ(HINTS, c.hints);
            // Some play with the store loaded: nothing of it writes the file.
            Monkey monkey(1, 400, {[&] { app.enteredBackground(); }, [&] { app.enteringForeground(); }});
            while (monkey.beforeFrame(run.director())) {
                run.frames(1);
                ASSERT_TRUE(monkey.check(run.director())) << monkey.failure();
            }
        }

        std::vector<std::string> lines;
        for (const std::string& line : log.lines())
            if (line.rfind("[store]", 0) == 0) lines.push_back(line);
        if (c.why) {
            ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
            EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(path.string()), std::string::npos) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty()) << testing::PrintToString(lines);
        }
        switch (c.kind) {
            case Case::Missing: EXPECT_FALSE(fs::exists(path)); break;
            case Case::Directory: EXPECT_TRUE(fs::is_empty(path)); break;
            case Case::Fifo: EXPECT_TRUE(fs::is_fifo(path)); break;
            case Case::Device: EXPECT_TRUE(fs::is_symlink(path)); break;
            case Case::File:
                EXPECT_TRUE(readAll(path) == c.contents) << "the file changed";
                EXPECT_EQ(fs::last_write_time(path), stamp);
                break;
        }
        EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
        fs::remove_all(path);
    }
    MUSIC = 1;
}

}  // namespace
