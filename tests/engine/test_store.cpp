#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test and the store's log lines.
struct StoreTest : ::testing::Test {
    TempFolder folder;
    const std::string dir = folder.str();
    std::vector<std::pair<std::string, std::string>> logged;

    void SetUp() override {
        engine::setLogQuiet(true);
        engine::setLogObserver([this](const std::string& tag, const std::string& text) {
            logged.push_back({tag, text});
        });
    }
    void TearDown() override { engine::setLogObserver({}); }
    std::string file(const char* name) const { return folder.file(name); }
    static void write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(StoreTest, WrittenValuesReadBackAndFlushLeavesNoTemporaryFile) {
    engine::KeyValueStore store;
    store.load(file("prefs"));
    store.setInteger("get_Hints", 7);
    store.setInteger("min", INT_MIN);
    store.setInteger("max", INT_MAX);
    store.setInteger("get_Hints", 3);  // last write wins
    ASSERT_TRUE(store.flush());

    engine::KeyValueStore again;
    again.load(file("prefs"));
    EXPECT_EQ(again.getInteger("get_Hints"), 3);
    EXPECT_EQ(again.getInteger("min"), INT_MIN);
    EXPECT_EQ(again.getInteger("max"), INT_MAX);
    EXPECT_EQ(again.getInteger("never", -1), -1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_TRUE(logged.empty());
}

TEST_F(StoreTest, MissingFileReadsAsEmptyWithoutALogLineAndIsNotCreated) {
    engine::KeyValueStore store;
    store.load(file("never-written"));
    EXPECT_FALSE(store.getInteger("get_Hints").has_value());
    EXPECT_EQ(store.getInteger("get_Hints", 0), 0);
    EXPECT_TRUE(logged.empty());
    EXPECT_FALSE(fs::exists(file("never-written")));
}

TEST_F(StoreTest, HandWrittenFilesWithCommentsBlanksAndSpacesRead) {
    // Saved by an editor that starts the file with a UTF-8 byte-order mark.
    write(file("prefs"), "\xEF\xBB\xBF# saved by hand\r\n\r\n  get_Hints = +12 \r\n\tneg=-2147483648\nlast=5");
    engine::KeyValueStore store;
    store.load(file("prefs"));
    EXPECT_EQ(store.getInteger("get_Hints"), 12);
    EXPECT_EQ(store.getInteger("neg"), INT_MIN);
    EXPECT_EQ(store.getInteger("last"), 5);
    EXPECT_TRUE(logged.empty());
}

TEST_F(StoreTest, CorruptFilesReadAsEmptyWithOneLogLineAndStayUntouched) {
    std::mt19937 rng(2024);
    auto noise = [&](std::size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(rng() & 0xff);
        return s;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"empty", "", "empty"},
        {"random bytes", noise(4096), ""},
        {"non-integer", "ok=1\nget_Hints=ten\n", "line 2"},
        {"fraction", "get_Hints=1.5\n", "not an integer"},
        {"no value", "get_Hints=\n", "not an integer"},
        {"two signs", "get_Hints=+-5\n", "not an integer"},
        {"a sign alone", "get_Hints=+\n", "not an integer"},
        {"above range", "get_Hints=2147483648\n", "out of range"},
        {"below range", "get_Hints=-2147483649\n", "out of range"},
        {"far out of range", "get_Hints=99999999999999999999999\n", "out of range"},
        {"no equals sign", "get_Hints 3\n", "expected key=value"},
        {"empty key", "=3\n", "empty key"},
        {"NUL inside", std::string("get_Hints=3\n\0\n", 14), "not text"},
        {"2 MB noise", noise(2 * 1024 * 1024), "larger than 1 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        write(file("prefs"), c.bytes);
        engine::KeyValueStore store;
        store.setInteger("stale", 1);  // whatever was there before the load goes
        store.load(file("prefs"));
        EXPECT_FALSE(store.getInteger("get_Hints").has_value());
        EXPECT_FALSE(store.getInteger("ok").has_value());
        EXPECT_FALSE(store.getInteger("stale").has_value());
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].first, "store");
        EXPECT_NE(logged[0].second.find(file("prefs")), std::string::npos) << logged[0].second;
        EXPECT_NE(logged[0].second.find(c.why), std::string::npos) << logged[0].second;
        EXPECT_EQ(read(file("prefs")), c.bytes);
    }
}

TEST_F(StoreTest, UnreadablePathsReadAsEmptyWithOneLogLine) {
    // A folder where the file should be, a file inside a file, and names that are no
    // regular file: a FIFO (whose read would wait for a writer forever) and a link to
    // an endless device. Each is refused at once and stays as it was.
    write(file("plain"), "x=1\n");
    ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", file("zero"));
    struct Case {
        std::string path;
        const char* why;  // in the log line; empty: any reason
    };
    const Case cases[] = {
        {dir, "a folder, not a file"},
        {file("plain") + "/prefs", ""},
        {file("fifo"), "not a regular file"},
        {file("zero"), "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        logged.clear();
        engine::KeyValueStore store;
        store.load(c.path);
        EXPECT_FALSE(store.getInteger("x").has_value());
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].second.find(c.path), std::string::npos);
        EXPECT_NE(logged[0].second.find(c.why), std::string::npos) << logged[0].second;
    }
    EXPECT_TRUE(fs::is_fifo(file("fifo")));
    EXPECT_TRUE(fs::is_symlink(file("zero")));
}

TEST_F(StoreTest, FlushFailsCleanlyAndKeysThatCannotReadBackAreRefused) {
    engine::KeyValueStore store;
    store.load(file("no-such-folder/prefs"));
    store.setInteger("a", 1);
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(logged.size(), 1u);

    // Each of these would make the flushed file read back as corrupt (or differently).
    for (const char* key : {"", "a=b", "line\nbreak", "#comment", " padded", "tab\t"}) {
        logged.clear();
        store.setInteger(key, 9);
        EXPECT_FALSE(store.getInteger(key).has_value()) << key;
        EXPECT_EQ(logged.size(), 1u) << key;
    }
    engine::KeyValueStore good;
    good.load(file("prefs"));
    good.setInteger("a", 1);
    good.setInteger("key with inner spaces", 2);
    ASSERT_TRUE(good.flush());
    engine::KeyValueStore back;
    back.load(file("prefs"));
    EXPECT_EQ(back.getInteger("key with inner spaces"), 2);
}

// Two writers at once each leave a whole file: a reader polling all the while sees
// one writer's file or the other's, never an empty, mixed or cut one, and no
// temporary file stays behind.
TEST_F(StoreTest, TwoWritersAtOnceLeaveOneWholeFile) {
    const std::string path = file("prefs");
    std::vector<engine::KeyValueStore> stores(2);
    std::string texts[2];
    for (int w = 0; w < 2; ++w) {
        stores[w].load(path);
        for (int k = 0; k < 40; ++k) stores[w].setInteger("writer" + std::to_string(w) + "_" + std::to_string(k), k);
        ASSERT_TRUE(stores[w].flush());
        texts[w] = read(path);
    }
    std::atomic<int> done{0};
    std::vector<std::thread> writers;
    for (engine::KeyValueStore& store : stores)
        writers.emplace_back([&store, &done] {
            for (int i = 0; i < 100; ++i) EXPECT_TRUE(store.flush());
            ++done;
        });
    int wrong = 0;
    while (done < 2) {
        const std::string now = read(path);
        if (now != texts[0] && now != texts[1]) ++wrong;
    }
    for (std::thread& t : writers) t.join();
    EXPECT_EQ(wrong, 0) << "polls that saw an empty, mixed or cut file";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_TRUE(logged.empty());
}

// A link at the store's name (planted in a shared folder, say) is replaced by the new
// file; the file it pointed to is never written through it.
TEST_F(StoreTest, FlushReplacesALinkAtTheNameAndLeavesItsTargetAlone) {
    fs::create_directory(file("elsewhere"));
    write(file("elsewhere/real"), "get_Hints=1\n");
    fs::create_symlink("elsewhere/real", file("prefs"));
    engine::KeyValueStore store;
    store.load(file("prefs"));
    EXPECT_EQ(store.getInteger("get_Hints"), 1);
    store.setInteger("get_Hints", 2);
    ASSERT_TRUE(store.flush());
    EXPECT_FALSE(fs::is_symlink(file("prefs")));
    EXPECT_EQ(read(file("elsewhere/real")), "get_Hints=1\n");
    engine::KeyValueStore back;
    back.load(file("prefs"));
    EXPECT_EQ(back.getInteger("get_Hints"), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(file("elsewhere")), fs::directory_iterator()), 1);
}

}  // namespace
