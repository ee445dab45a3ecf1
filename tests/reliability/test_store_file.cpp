// The store file as the launch reads it: HINTS is 0 or the stored value, and the file
// is never rewritten, not by the launch nor by play, background and foreground
// afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/Globals.h"
#include "engine/TestFiles.h"
#include "platform/play/Monkey.h"
#include "support/FileText.h"
#include "support/HeadlessRun.h"

namespace {

namespace fs = std::filesystem;

// How the store reads each kind of broken file is the store's own table
// (tests/engine/test_store.cpp); here a valid and a broken file go through a launch.
TEST(StoreFile, HintsAreZeroOrTheStoredValueAndTheFileIsNeverRewritten) {
    struct Case {
        const char* name;
        std::string contents;
        int hints;
    };
    const Case cases[] = {
        {"valid among comments", "# hints\n\nget_Hints = 3\r\nother=1\n", 3},
        {"a broken line beside the value", "get_Hints=5\nno equals sign\n", 0},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir.file("store-" + std::to_string(&c - cases));
        std::ofstream(path, std::ios::binary) << c.contents;
        const auto stamp = fs::last_write_time(path);
        {
            MUSIC = 1;
            HINTS = 10;
            HeadlessRun::Setup setup;
            setup.storePath = path.string();
            HeadlessRun run({1024, 768}, setup);
            EXPECT_EQ(HINTS, c.hints);
            // Some play with the store loaded, background and foreground included:
            // nothing of it writes the file.
            Monkey monkey(1, 400, [&](const engine::InputEvent& e) { run.input(e); });
            while (monkey.beforeFrame(run.director())) {
                run.frames(1);
                ASSERT_TRUE(monkey.check(run.director())) << monkey.failure();
            }
        }
        EXPECT_TRUE(readAll(path) == c.contents) << "the file changed";
        EXPECT_EQ(fs::last_write_time(path), stamp);
        EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    }
    MUSIC = 1;
}

}  // namespace
