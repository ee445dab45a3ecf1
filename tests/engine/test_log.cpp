/*
 * Checks what one log call leaves in three places: standard error, an observer and a trace file.
 * The fixture's observer collects tag and text pairs, while each test captures standard error
 * around its own calls. The second test also reads the trace back from disk.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TestFiles.h"
#include "engine/Log.h"
#include "engine/Trace.h"
#include "support/EngineRun.h"

namespace {

struct LogTest : ::testing::Test {
    std::vector<std::pair<std::string, std::string>> seen;
    void SetUp() override {
        engine::setLogObserver([this](const std::string& tag, const std::string& text) {
            seen.push_back({tag, text});
        });
    }
    void TearDown() override {
        // The observer holds this fixture's address, so it must go before the fixture does.
        engine::setLogObserver({});
        engine::setLogQuiet(true);
    }
};

TEST_F(LogTest, FormatsLinesOfAnyLengthToStandardErrorWithTheTag) {
    engine::setLogQuiet(false);
    const std::string longText(5000, 'x');
    ::testing::internal::CaptureStderr();
    engine::logDebug("main", "visiablesize x: %f y: %f", 1024.0, 768.0);
    engine::logDebug("long", "%s|%d", longText.c_str(), 42);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The tag in brackets and the line end belong to standard error; the observer gets the bare
    // text.
    EXPECT_EQ(err, "[main] visiablesize x: 1024.000000 y: 768.000000\n[long] " + longText + "|42\n");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].second, longText + "|42");
}

TEST_F(LogTest, QuietKeepsStandardErrorCleanButStillTraces) {
    engine::setLogQuiet(true);
    TempFolder folder;
    const std::string path = folder.file("trace.jsonl");
    // Declared before the run so that it outlives the director, which is given its address.
    engine::Trace trace;
    ASSERT_TRUE(trace.open(path));
    {
        EngineRun run;  // its director is in effect: the log writes to its trace
        run.director().setTrace(&trace);
        ::testing::internal::CaptureStderr();
        engine::logDebug("level", "touch cancelled");
        engine::logDebug("bridge", " Full Page is Loaded \"%s\"\n", "quoted");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    // Closed first so that the lines can be read back below.
    trace.close();

    std::ifstream in(path);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, R"({"t":0,"event":"log","tag":"level","text":"touch cancelled"})");
    EXPECT_EQ(second, R"({"t":0,"event":"log","tag":"bridge","text":" Full Page is Loaded \"quoted\"\n"})");
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
