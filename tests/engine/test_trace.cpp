/*
 * Checks the exact text JsonWriter produces, then the lines a Trace writes while a director runs
 * scenes, and last how a trace behaves when it is closed or full. The director reaches a trace
 * only through setTrace, so tests that expect the opening scene line attach it before
 * runWithScene. Events made between frames carry the time of the frames run so far, while
 * traceState adds a snapshot of globals, layer and nodes on request. Event lines are compared as
 * whole strings, so a change of key order, number form or spacing fails here. The log observer and
 * quiet flag outlive a test, so the test that sets them puts them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "TestFiles.h"
#include "engine/Director.h"
#include "engine/HeadlessBackend.h"
#include "engine/HostCalls.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Trace.h"
#include "support/EngineRun.h"

namespace fs = std::filesystem;
using engine::JsonWriter;

namespace {

// The NUL case passes its length, 3 + 1 + 4 + 3 = 11 bytes, because a plain literal would end at
// the NUL. JSON demands escapes only below 0x20, but this writer escapes 0x7f too.
TEST(JsonWriter, EscapesStrings) {
    struct Case {
        std::string in;
        const char* out;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"line\nfeed\r\ttab", R"("line\nfeed\r\ttab")"},
        {std::string("nul\0bell\x07\x1f\x7f", 11), R"("nul\u0000bell\u0007\u001f\u007f")"},
        {"\b\f", R"("\b\f")"},
        {"caf\xc3\xa9 \xf0\x9f\x91\x81", "\"caf\xc3\xa9 \xf0\x9f\x91\x81\""},  // UTF-8 as is
        {"", R"("")"},
    };
    // A writer gathers everything it is given, so a case needs its own to be compared alone.
    for (const Case& c : cases) {
        JsonWriter json;
        json.value(c.in);
        EXPECT_EQ(json.str(), c.out);
    }
}

// JSON has no NaN or infinity, so both become null and the line stays parseable.
TEST(JsonWriter, NumbersInShortestRoundTripForm) {
    struct Case {
        double in;
        const char* out;
    };
    // clang-format off
    const Case doubles[] = {
        {0.5, "0.5"},          {293, "293"},     {390.78125, "390.78125"},       {-0.25, "-0.25"},
        {0, "0"},              {3.000060, "3.00006"}, {0.1, "0.1"},          {1e21, "1e+21"},
        {1.0 / 3, "0.3333333333333333"}, {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    // clang-format on
    for (const Case& c : doubles) {
        JsonWriter json;
        json.value(c.in);
        EXPECT_EQ(json.str(), c.out) << c.in;
    }
    // Floats print as the float they are, not as its widened double.
    JsonWriter json;
    // Widened to double, 0.1f would print as 0.10000000149011612; the shortest text that reads
    // back as the same float is 0.1. The same rule gives 341.33334 for 1024/3.
    json.beginArray().value(0.1f).value(1.1f * 0.7f).value(-2.0f).value(1024.0f / 3).endArray();
    EXPECT_EQ(json.str(), "[0.1,0.77,-2,341.33334]");
    JsonWriter ints;
    // 2^40 does not fit in 32 bits, so this fails if integers are narrowed, and the booleans must
    // not come out as 1 and 0.
    ints.beginArray().value(-5).value(std::int64_t{1} << 40).value(true).value(false).endArray();
    EXPECT_EQ(ints.str(), "[-5,1099511627776,true,false]");
}

// A comma depends on what came before at the same depth: none after a key or an opening bracket,
// one after a closed container. Empty containers are the edge case, as "c" and "d" must still be
// followed by a comma.
TEST(JsonWriter, SeparatesNestedValues) {
    JsonWriter json;
    // clang-format off
    json.beginObject()
        .key("a").beginArray().value(1).value(2).beginObject().key("b").value(true).endObject().endArray()
        .key("c").beginObject().endObject()
        .key("d").beginArray().endArray()
        .key("e").value("x")
        .endObject();
    // clang-format on
    EXPECT_EQ(json.str(), R"({"a":[1,2,{"b":true}],"c":{},"d":[],"e":"x"})");
}

// A layer that reports one integer member, as the game's layers do.
class TinyLayer : public engine::Layer {
public:
    // The state line shows this name as its "scene", where the scene event of a plain scene shows
    // "Scene".
    std::string className() const override { return "TinyLayer"; }
    // Writes only a key and value, because the caller has already opened the "layer" object and
    // closes it afterwards.
    void traceState(JsonWriter& json) const override { json.key("score").value(3); }
};

struct TraceFile : ::testing::Test {
    TempFolder folder;
    // Built from folder, so it must stay declared after it: members are initialised in declaration
    // order.
    const std::string path = folder.file("trace.jsonl");
    engine::Trace trace;  // outlives the runs of the tests
    void SetUp() override { ASSERT_TRUE(trace.open(path)); }
    // Lines written so far, read while the trace is still open: each is flushed.
    std::vector<std::string> lines() const {
        std::ifstream in(path);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
};

TEST_F(TraceFile, EventLinesOfScenesSoundsLogsAndHostCalls) {
    EngineRun run;
    run.director().setTrace(&trace);
    run.director().runWithScene(engine::Scene::create());
    // 30 frames of 16,667 us make 500,010 us, hence t 0.50001 on the lines that follow. No frame
    // runs between those calls, so they share that time.
    run.frames(30);
    run.director().audio().playMusic("news_intro.mp3", true);
    run.director().audio().playEffect("Button Tap.wav");
    run.director().audio().pauseMusic();
    run.director().audio().stopAllEffects();
    engine::logDebug("touch", "x==>%f,y==>%f", 512.0, 384.0);
    // The lookup finds no method and returns null, yet it still leaves a line with "found":false.
    EXPECT_EQ(engine::findHostMethod("org/example/Host", "showInterstitial", "()V"), nullptr);
    // A null writer adds no fields, so the line ends after the event name.
    run.director().traceEvent("custom", nullptr);

    const std::vector<std::string> expected = {
        R"({"t":0,"event":"scene","scene":"Scene"})",
        R"({"t":0.50001,"event":"music","op":"play","file":"news_intro.mp3","loop":true})",
        R"({"t":0.50001,"event":"sound","op":"play","file":"Button Tap.wav"})",
        R"({"t":0.50001,"event":"music","op":"pause"})",
        R"({"t":0.50001,"event":"sound","op":"stopAll"})",
        R"({"t":0.50001,"event":"log","tag":"touch","text":"x==>512.000000,y==>384.000000"})",
        R"({"t":0.50001,"event":"host","method":"showInterstitial","found":false})",
        R"({"t":0.50001,"event":"custom"})",
    };
    EXPECT_EQ(lines(), expected);

    // The backend got the calls too, by file.
    const auto& audio = run.backend().audioLog();
    ASSERT_EQ(audio.size(), 4u);
    EXPECT_EQ(audio[0].op, "playMusic");
    EXPECT_EQ(audio[0].file, "news_intro.mp3");
    EXPECT_TRUE(audio[0].loop);
    EXPECT_EQ(audio[1].file, "Button Tap.wav");
}

TEST_F(TraceFile, StateLineOfATinyScene) {
    EngineRun run;
    run.director().setTrace(&trace);
    // The callback adds keys to the "globals" object when a state line is written, in the order it
    // writes them.
    trace.setGlobalsWriter([](JsonWriter& json) { json.key("MUSIC").value(1).key("HINTS").value(0); });
    auto scene = engine::Scene::create();
    auto* layer = scene->addChild(std::make_unique<TinyLayer>());
    auto* object = layer->addChild(std::make_unique<engine::Node>());
    object->setName("objectSprites[0]");
    object->setContentSize({60, 60});
    object->setAnchor({0.5f, 0.5f});
    object->setPosition(293, 194);
    // A hidden child shrunk to nothing: still listed, its box a point in layer space.
    auto* hidden = object->addChild(std::make_unique<engine::Node>());
    hidden->setContentSize({10, 10});
    hidden->setAnchor({0.5f, 0.5f});
    hidden->setPosition(5, 5);
    hidden->setScale(0);
    hidden->setVisible(false);
    hidden->setOpacity(0);
    // Drawn over the layer, directly on the scene.
    auto* overlay = scene->addChild(std::make_unique<engine::Node>(), 5);
    overlay->setContentSize({1024, 768});
    run.director().runWithScene(std::move(scene));
    run.frames(3);
    run.director().traceState();

    const auto all = lines();
    // One line for the scene event and one for the state, at 3 x 16,667 us = 0.050001 s.
    ASSERT_EQ(all.size(), 2u);
    // The layer is not among the nodes. They come parent before child: the object, its hidden
    // child, then the overlay. Centred on (293, 194) and 60 wide, the object's box starts at (263,
    // 164); the child's point is that corner plus (5, 5), so (268, 169).
    EXPECT_EQ(all[1], R"({"t":0.050001,"event":"state","scene":"TinyLayer","directorPaused":false,"transition":false,)"
                      R"("globals":{"MUSIC":1,"HINTS":0},"layer":{"score":3},"nodes":[)"
                      R"({"name":"objectSprites[0]","position":[293,194],"scale":[1,1],"rotation":0,"opacity":255,)"
                      R"("visible":true,"z":0,"box":[263,164,60,60]},)"
                      R"({"position":[5,5],"scale":[0,0],"rotation":0,"opacity":0,"visible":false,"z":0,)"
                      R"("box":[268,169,0,0]},)"
                      R"({"position":[0,0],"scale":[1,1],"rotation":0,"opacity":255,"visible":true,"z":5,)"
                      R"("box":[0,0,1024,768]}]})");
}

TEST_F(TraceFile, StateBoxesAreInTheLayersSpaceThroughScaleAndRotation) {
    EngineRun run;
    run.director().setTrace(&trace);
    auto scene = engine::Scene::create();
    auto* layer = scene->addChild(std::make_unique<TinyLayer>());
    layer->setPosition(100, 0);  // the layer's own offset is not in its children's boxes
    auto* parent = layer->addChild(std::make_unique<engine::Node>());
    parent->setPosition(100, 100);
    parent->setScale(2);
    auto* spun = parent->addChild(std::make_unique<engine::Node>());
    spun->setName("spun");
    spun->setContentSize({10, 20});
    spun->setRotation(90);  // clockwise: +x goes to -y in a y-up space
    run.director().runWithScene(std::move(scene));
    // No frame has run yet; the state can be traced as soon as the scene is set, paused or not.
    run.director().pause();
    run.director().traceState();

    const std::string line = lines().back();
    EXPECT_NE(line.find(R"("directorPaused":true)"), std::string::npos);
    const std::size_t at = line.find(R"("name":"spun")");
    ASSERT_NE(at, std::string::npos);
    float box[4];
    // The search for the box starts at the node's name, since the parent's box comes earlier in
    // the line.
    ASSERT_EQ(std::sscanf(line.c_str() + line.find("\"box\":[", at), "\"box\":[%f,%f,%f,%f]", &box[0], &box[1], &box[2],
                          &box[3]),
              4);
    // Content 10 x 20, turned a quarter clockwise (20 wide, 10 high below the origin),
    // doubled, at (100, 100).
    EXPECT_NEAR(box[0], 100, 1e-3);
    // The corner (10, 20) turns to (20, -10), so y spans -10 to 0. Doubled and moved by 100, that
    // is 80 to 100. With the layer's offset wrongly added, x would start at 200 instead of 100.
    EXPECT_NEAR(box[1], 80, 1e-3);
    EXPECT_NEAR(box[2], 40, 1e-3);
    EXPECT_NEAR(box[3], 20, 1e-3);
}

// An unopened trace may be attached: the director reports that it is not tracing, and events and
// state requests do nothing. After a failed open it is still disabled, and failure() gives the
// system's reason and the step that failed.
TEST(TraceClosed, WritesNothingAndOpeningAnUnwritablePathFails) {
    EngineRun run;
    engine::Trace trace;
    run.director().setTrace(&trace);
    EXPECT_FALSE(trace.enabled());
    EXPECT_FALSE(run.director().tracing());
    trace.event(0, "ignored", nullptr);
    run.director().traceState();
    TempFolder dir;
    EXPECT_FALSE(trace.open(dir.file("no-such-folder/trace.jsonl")));
    EXPECT_FALSE(trace.enabled());
    EXPECT_EQ(trace.failure(), "No such file or directory (creating its temporary file)");
}

// A trace that would grow past its cap (a script of 100,000 `state` lines wrote 540
// MB) ends with one line that says so, in the place of the line that would pass it;
// one log line says so too, and nothing is written after it.
TEST(TraceFull, ALineThatWouldPassTheCapEndsTheTraceWithALineThatSaysSo) {
    TempFolder dir;
    std::vector<std::string> logged;
    engine::setLogQuiet(true);
    engine::setLogObserver(
        [&](const std::string& tag, const std::string& text) { logged.push_back(tag + ": " + text); });
    {
        // The inner block destroys the trace before the file is measured and read.
        engine::Trace trace;
        ASSERT_TRUE(trace.open(dir.file("trace.jsonl")));
        const std::string text(1 << 20, 'x');
        const auto big = [&](JsonWriter& json) { json.key("text").value(text); };
        // A line is slightly over 1 MiB, so 63 fit under 64 MiB and the one with i = 63 would pass
        // it. The remaining events check that nothing follows the closing line.
        for (int i = 0; i < 100; ++i) trace.event(i, "log", big);
        EXPECT_TRUE(trace.failure().empty()) << "a cap is no failure";
    }
    // The observer holds a reference to the local vector, so it must be removed before the test
    // returns.
    engine::setLogObserver({});
    engine::setLogQuiet(false);
    std::ifstream in(dir.file("trace.jsonl"), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto size = fs::file_size(dir.file("trace.jsonl"));
    EXPECT_LE(size, static_cast<std::uintmax_t>(engine::Trace::kMaxBytes));
    // The file must also come within 2 MiB of the cap, or a trace that stopped far too early would
    // pass.
    EXPECT_GT(size, static_cast<std::uintmax_t>(engine::Trace::kMaxBytes) - (2u << 20));
    ASSERT_FALSE(lines.empty());
    // The closing line takes the time of the event it replaces. With 63 events kept, at t 0 to 62,
    // it is the 64th line and has t 63, which is the line count less one.
    EXPECT_EQ(lines.back(), "{\"t\":" + std::to_string(lines.size() - 1) + ",\"event\":\"full\",\"limit\":67108864}");
    EXPECT_EQ(logged, std::vector<std::string>{"trace: the trace " + dir.file("trace.jsonl") +
                                               " reached its limit of 64 MB; it stops here"});
}

}  // namespace
