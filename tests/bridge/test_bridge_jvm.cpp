// The host bridge against a real Java VM run with -Xcheck:jni. Each case starts a VM
// on a Java driver and reads what it prints: the answers and host counts on standard
// output, the native log (and any JNI check warning) on standard error.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/TestFiles.h"
#include "support/Conditions.h"

namespace {

struct JavaRun {
    std::string output;  // standard output and standard error together
    int status = -1;

    bool has(const std::string& text) const { return output.find(text) != std::string::npos; }

    // Lines that are exactly the native log line `text` (after its "[tag] ").
    int logLines(const std::string& text) const {
        const std::string suffix = "] " + text;
        std::istringstream in(output);
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                line.front() == '[') {
                ++n;
            }
        }
        return n;
    }

    // Lines starting with `prefix`, in order.
    std::vector<std::string> linesStarting(const std::string& prefix) const {
        std::istringstream in(output);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        }
        return out;
    }
};

std::string quoted(const std::string& s) { return "'" + s + "'"; }

JavaRun runJava(const std::string& mainClass, const std::vector<std::string>& args, const std::string& env = "") {
    // Native access granted up front, so newer VMs don't warn about System.load.
    std::string command = env + quoted(JAVA_EXECUTABLE) + " --enable-native-access=ALL-UNNAMED -Xcheck:jni -cp " +
                          quoted(JAVA_CLASSPATH) + " " + mainClass;
    for (const auto& a : args) command.append(" ").append(quoted(a));
    command += " 2>&1";
    JavaRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

JavaRun bridgeCheck(const std::string& scenario, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{PROBE_LIBRARY, scenario};
    args.insert(args.end(), extra.begin(), extra.end());
    return runJava("org.hiddenten.test.BridgeCheck", args);
}

// A clean run: it finished, and the JNI checks found nothing to warn about.
void expectClean(const JavaRun& run) {
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.linesStarting("done").size(), 1u) << run.output;
    EXPECT_FALSE(run.has("WARNING")) << run.output;
}

constexpr const char* kBefore = " Befor ..... AdCall-jni Method Called on .....";
constexpr const char* kCalled = "AdCall-jni Method Called on .....";
constexpr const char* kLoaded = " Full Page is Loaded ";
constexpr const char* kMissing = "Static Method Not Available in Java Class.. Plz Define ";

TEST(BridgeJvm, EachOperationCallsItsOwnHostMethodOnce) {
    const JavaRun run = bridgeCheck("counting");
    expectClean(run);
    EXPECT_TRUE(
        run.has("counts isInterstitialAvailable=1 showInterstitial=1 showTopBanner=1 "
                "showBottomBanner=1 bannerEnabled=1 BackButtonClicked=1\n"))
        << run.output;
    EXPECT_EQ(run.logLines(kBefore), 1);
    EXPECT_EQ(run.logLines(kCalled), 1);
    EXPECT_EQ(run.logLines(kMissing), 0);
}

TEST(BridgeJvm, FullPageAnswerFollowsTheHostAndLogsLoadedOnlyWhenTrue) {
    struct Case {
        const char* scenario;
        const char* answer;
        int loadedLines;
    };
    for (const Case& c : {Case{"available-true", "answer=true", 1}, Case{"available-false", "answer=false", 0}}) {
        SCOPED_TRACE(c.scenario);
        const JavaRun run = bridgeCheck(c.scenario);
        expectClean(run);
        EXPECT_TRUE(run.has(std::string(c.answer) + "\n")) << run.output;
        EXPECT_EQ(run.logLines(kBefore), 1);
        EXPECT_EQ(run.logLines(kCalled), 1);
        EXPECT_EQ(run.logLines(kLoaded), c.loadedLines);
    }
}

// A host class without the methods, no such class at all, or one whose static
// initialiser throws: nothing is called, the availability check says so and answers
// false, and the VM carries on unharmed. The lookup's line says which it was.
TEST(BridgeJvm, MissingHostMethodsDoNothingAndAnswerFalse) {
    struct Case {
        const char* scenario;
        const char* lookup;  // in the lookup's log line
    };
    for (const Case& c :
         {Case{"empty", "not found"}, Case{"missing-class", "host class org/hiddenten/test/NoSuchHost not found"},
          Case{"broken-class",
               "host class org/hiddenten/test/BrokenInitHost can't be loaded: "
               "java.lang.ExceptionInInitializerError, caused by "
               "java.lang.IllegalStateException: ad library missing"}}) {
        const char* scenario = c.scenario;
        SCOPED_TRACE(scenario);
        const JavaRun run = bridgeCheck(scenario);
        expectClean(run);
        EXPECT_TRUE(run.has("answer=false\n")) << run.output;
        EXPECT_EQ(run.logLines(kBefore), 1);
        EXPECT_EQ(run.logLines(kMissing), 1);
        EXPECT_EQ(run.logLines(kCalled), 0);
        EXPECT_EQ(run.logLines(kLoaded), 0);
        if (std::string(scenario) == "empty") {
            EXPECT_TRUE(run.has("touched=0\n")) << run.output;
        }
        EXPECT_TRUE(run.has(c.lookup)) << run.output;
    }
}

TEST(BridgeJvm, ExceptionInHostMethodIsClearedLoggedAndTheNextCallWorks) {
    const JavaRun run = bridgeCheck("throwing");
    expectClean(run);
    EXPECT_TRUE(run.has("ad view not ready")) << run.output;
    EXPECT_TRUE(run.has("ad loader not ready")) << run.output;
    EXPECT_TRUE(run.has("after first showInterstitial\nshowInterstitial=2\n")) << run.output;
    // The call that threw has no answer (false); the next one answers true.
    const auto answers = run.linesStarting("answer=");
    EXPECT_EQ(answers, (std::vector<std::string>{"answer=false", "answer=true"})) << run.output;
    EXPECT_EQ(run.logLines(kLoaded), 1);
}

// -Xcheck:jni warns once a native frame holds more local references than its
// capacity; 60,000 operations in one frame would pile up far past it on any leak.
TEST(BridgeJvm, TenThousandRoundsLeaveNoLocalReferenceBehind) {
    const JavaRun run = bridgeCheck("many", {"10000"});
    expectClean(run);
    EXPECT_TRUE(
        run.has("counts isInterstitialAvailable=10000 showInterstitial=10000 showTopBanner=10000 "
                "showBottomBanner=10000 bannerEnabled=10000 BackButtonClicked=10000\n"))
        << run.output;
    EXPECT_TRUE(run.has("touched=0\n")) << run.output;
}

// The game library in a Java host: its load logs one "main" line; the scenes call the
// host once per level select build and once per back-key release on the title.
TEST(GameLibraryJvm, JavaHostPlaysThroughTheScenesAndCountsHostCalls) {
    TempFolder dir;
    const std::string store = dir.file("store-absent");
    const JavaRun run = runJava("org.hiddenten.test.GameDriver", {GAME_LIBRARY, ASSET_DIR, store});
    expectClean(run);
    EXPECT_EQ(run.linesStarting("[main]").size(), 1u) << run.output;
    const std::vector<std::string> scenes{"scene HelloWorld",   "scene Level_Screen",  "scene HelloWorld",
                                          "scene Level_Screen", "scene LevelScreen_7", "scene HelloWorld",
                                          "scene Level_Screen", "scene LevelScreen_3", "scene HelloWorld"};
    EXPECT_EQ(run.linesStarting("scene "), scenes) << run.output;
    EXPECT_TRUE(
        run.has("counts isInterstitialAvailable=0 showInterstitial=3 showTopBanner=0 "
                "showBottomBanner=0 bannerEnabled=0 BackButtonClicked=3\n"))
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(store)) << "reading the store must not write it";
}

// The VM sets the process's locale from LC_ALL when it starts. Under one with a
// decimal comma the game reads its particle files and plays as under any other.
TEST(GameLibraryJvm, ADecimalCommaLocaleLeavesTheParticlesIntact) {
    std::string name, why;
    const locale_t comma = decimalCommaLocale(name, why);
    if (comma == nullptr) GTEST_SKIP() << why;
    freelocale(comma);
    TempFolder dir;
    const std::string store = dir.file("store-absent");
    const JavaRun run =
        runJava("org.hiddenten.test.GameDriver", {GAME_LIBRARY, ASSET_DIR, store}, "LC_ALL=" + name + " ");
    expectClean(run);
    EXPECT_FALSE(run.has("particles")) << run.output;
    EXPECT_FALSE(run.has("non-number")) << run.output;
    EXPECT_TRUE(run.has("visiablesize x: 1024.000000 y: 768.000000")) << run.output;
    EXPECT_EQ(run.linesStarting("scene ").size(), 9u) << run.output;
}

// What a careless host gives the entry points: 200,000 touches before start are one
// line and then their count (before: 200,000 lines); start with null arguments or a
// missing asset folder is refused with false and the game starts on the next good
// call (before: a blank game started and every later start was ignored); touches at
// NaN or infinity never reach the game (before:
// "x==>nan" reached the title).
TEST(GameLibraryJvm, BadInputAtTheEntryPointsIsTurnedAwayAtTheEdge) {
    TempFolder dir;
    const std::string store = dir.file("store-absent");
    const JavaRun run = runJava("org.hiddenten.test.EdgeDriver", {GAME_LIBRARY, ASSET_DIR, store});
    expectClean(run);
    EXPECT_EQ(run.logLines("touchBegan before start: ignored (input before start is counted and turned away)"), 1)
        << run.output.substr(0, 2000);
    EXPECT_EQ(run.logLines("start: 200000 input calls before it were ignored"), 1) << run.output.substr(0, 2000);
    EXPECT_EQ(run.linesStarting("start "),
              (std::vector<std::string>{"start null false", "start missing false", "start true", "start again true"}));
    EXPECT_EQ(run.logLines("start: no asset folder given; not started"), 1) << run.output;
    for (const char* seen : {"==>nan", "==>-nan", "==>inf", "==>-inf"}) EXPECT_FALSE(run.has(seen)) << run.output;
    EXPECT_EQ(run.linesStarting("scene "), (std::vector<std::string>{"scene HelloWorld", "scene Level_Screen"}))
        << run.output;
    EXPECT_LT(run.output.size(), 20000u) << "one line per call";
}

// A phone's threads: one steps frames while two deliver touches, keys and app switches
// and another reads the running scene, a fixed number of times each; and eight calling
// start() at once while input arrives. Input is handed to the frame thread, so the
// taps still play (the title's play button opens the level select), and the game
// starts exactly once.
TEST(GameLibraryJvm, EntryPointsAreSafeFromManyThreads) {
    TempFolder dir;
    const std::string store = dir.file("store-absent");
    struct Case {
        const char* scenario;
        int ignoredStarts;
    };
    for (const Case& c : {Case{"input", 0}, Case{"start", 7}}) {
        SCOPED_TRACE(c.scenario);
        const JavaRun run = runJava("org.hiddenten.test.ThreadedDriver", {GAME_LIBRARY, ASSET_DIR, store, c.scenario});
        expectClean(run);
        EXPECT_EQ(run.logLines("start called twice: ignored"), c.ignoredStarts) << run.output;
        const auto scenes = run.linesStarting("scenes ");
        ASSERT_EQ(scenes.size(), 1u) << run.output;
        EXPECT_EQ(scenes[0].rfind("scenes HelloWorld", 0), 0u) << scenes[0];
        if (std::string(c.scenario) == "input") {
            EXPECT_NE(scenes[0].find("Level_Screen"), std::string::npos) << scenes[0];
        }
    }
}

}  // namespace
