// The command line: every option's effect, and the one-line errors of bad ones.
#include <gtest/gtest.h>

#include "FrameStats.h"
#include "Options.h"

namespace {

// Takes the arguments without a program name. EXPECT_TRUE rather than ASSERT_TRUE, because a fatal
// assertion can't be used in a function that returns a value; if parsing fails, the parser's
// message is printed and the caller's checks go on with whatever `o` holds.
Options parsed(std::vector<std::string> args) {
    Options o;
    std::string error;
    EXPECT_TRUE(parseOptions(args, o, error)) << error;
    return o;
}

TEST(Options, DefaultsAndEveryOption) {
    // An empty argument list is valid and leaves the defaults; `d` is also used further down for
    // shape, record and realClock.
    Options d = parsed({});
    EXPECT_EQ(d.mode, Options::Mode::Window);
    EXPECT_EQ(d.width, 1024);
    EXPECT_EQ(d.height, 768);
    EXPECT_TRUE(d.vsync);
    EXPECT_EQ(d.frames, -1);

    // Mixes the two ways to give a value, as the next argument (`--assets a`) and after an equals
    // sign (`--store=s.txt`). Every value differs from its default, so an option that was ignored
    // would show.
    Options o = parsed({"--headless", "--size", "1920x1080", "--fullscreen", "--no-vsync", "--assets", "a",
                        "--store=s.txt", "--script", "run.txt", "--trace", "t.jsonl", "--level", "10", "--stats"});
    EXPECT_EQ(o.mode, Options::Mode::Headless);
    EXPECT_EQ(o.width, 1920);
    EXPECT_EQ(o.height, 1080);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_FALSE(o.vsync);
    EXPECT_EQ(o.assets, "a");
    EXPECT_EQ(o.store, "s.txt");
    EXPECT_EQ(o.script, "run.txt");
    EXPECT_EQ(o.trace, "t.jsonl");
    EXPECT_EQ(o.level, 10);
    EXPECT_TRUE(o.stats);
    EXPECT_EQ(d.shape, engine::PictureShape::Stretch);
    EXPECT_TRUE(d.record.empty());
    EXPECT_FALSE(d.realClock);
    // `--real-clock` is paired with `--offscreen` here because the parser refuses it with
    // `--headless`.
    const Options recorded = parsed({"--offscreen", "--real-clock", "--record", "bug.txt"});
    EXPECT_TRUE(recorded.realClock);
    EXPECT_EQ(recorded.record, "bug.txt");
    EXPECT_EQ(parsed({"--shape", "keep"}).shape, engine::PictureShape::Keep);
    // When an option is repeated the last one wins: the second value has to undo `keep`, not
    // merely leave the default in place.
    EXPECT_EQ(parsed({"--shape=keep", "--shape=stretch"}).shape, engine::PictureShape::Stretch);
    // Zero is a real frame count, distinct from the -1 that stands when the option is absent.
    EXPECT_EQ(parsed({"--offscreen", "--frames", "0"}).frames, 0);
    EXPECT_EQ(parsed({"--offscreen"}).mode, Options::Mode::Offscreen);
    EXPECT_TRUE(parsed({"--help"}).help);
    EXPECT_TRUE(parsed({"--version"}).version);
    EXPECT_EQ(parsed({"--autoplay", "--screenshots", "d"}).screenshots, "d");
}

TEST(Options, BadOptionsGiveOneLine) {
    // Each row holds the arguments and the exact message. The size limits are tested separately:
    // 8193x100 has few pixels but one side too long, while 8192x4097 has legal sides but 33562624
    // pixels, one row of 8192 over the limit. The `--bo` string is built with its length, 12,
    // since otherwise it would end at the embedded zero byte.
    const std::pair<std::vector<std::string>, std::string> table[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"level"}, "unexpected argument 'level'"},
        {{"--size"}, "--size needs WxH"},
        {{"--size", "1024"}, "--size: wants WIDTHxHEIGHT, 1 to 8192 each, got '1024'"},
        {{"--size", "0x768"}, "--size: wants WIDTHxHEIGHT, 1 to 8192 each, got '0x768'"},
        {{"--size", "1024x768x2"}, "--size: wants WIDTHxHEIGHT, 1 to 8192 each, got '1024x768x2'"},
        // Beyond the largest frame: on a side, in all, and far beyond (a browser's &size=).
        {{"--size", "8193x100"},
         "--size: 8193x100 is beyond the largest frame (8192 on a side, 33554432 pixels in all)"},
        {{"--size", "8192x4097"},
         "--size: 8192x4097 is beyond the largest frame (8192 on a side, 33554432 pixels in all)"},
        {{"--size", "16384x16384"},
         "--size: 16384x16384 is beyond the largest frame (8192 on a side, 33554432 pixels in all)"},
        // Quoted input: control characters escaped, a long value cut.
        {{std::string("--bo\0gus\x1b[2J", 12)}, "unknown option '--bo\\x00gus\\x1b[2J'"},
        {{"--level", std::string(200, '7')},
         "--level: wants a level from 1 to 10, got '" + std::string(60, '7') + "...'"},
        {{"--level", "0"}, "--level: wants a level from 1 to 10, got '0'"},
        {{"--level", "11"}, "--level: wants a level from 1 to 10, got '11'"},
        {{"--frames", "-1"}, "--frames: wants a whole number of frames, got '-1'"},
        {{"--shape", "wide"}, "--shape: wants 'stretch' or 'keep', got 'wide'"},
        {{"--shape"}, "--shape needs stretch|keep"},
        {{"--store="}, "--store: needs a value"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--script", "s", "--frames", "3"}, "--frames and --script don't go together (a script says when to quit)"},
        // At most one driver, in any order and pairing.
        {{"--script", "s", "--autoplay"}, "--script, --autoplay and --monkey each drive the game; pick one"},
        {{"--autoplay", "--monkey", "10"}, "--script, --autoplay and --monkey each drive the game; pick one"},
        {{"--monkey", "0", "--script", "s"}, "--script, --autoplay and --monkey each drive the game; pick one"},
        {{"--screenshots", "d"}, "--screenshots goes with --autoplay or --script"},
        {{"--record="}, "--record: needs a value"},
        {{"--script", "r.txt", "--record", "r.txt"}, "--record would overwrite the script it replays"},
        {{"--headless", "--real-clock"}, "--real-clock and --headless don't go together (a headless run has no clock)"},
        {{"--monkey", "10", "--screenshots", "d"}, "--screenshots goes with --autoplay or --script"},
    };
    for (const auto& [args, message] : table) {
        // Fresh for each row, so no option or message carries over from the row before.
        Options o;
        std::string error;
        // The label reads `args[0]`, so a row needs at least one argument.
        EXPECT_FALSE(parseOptions(args, o, error)) << args[0];
        EXPECT_EQ(error, message);
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// Nearest rank picks an actual sample, the one at position ceil(p / 100 * n) in ascending order,
// and never interpolates.
TEST(FrameStats, PercentilesByNearestRank) {
    std::vector<double> ms;
    // The values 1 to 100 equal their own ranks, so each expected result is the percentile itself.
    for (int i = 1; i <= 100; ++i) ms.push_back(i);
    EXPECT_EQ(FrameStats::percentile(ms, 50), 50);
    EXPECT_EQ(FrameStats::percentile(ms, 99), 99);
    EXPECT_EQ(FrameStats::percentile(ms, 100), 100);
    // With one sample the rank is ceil(0.99) = 1, so any percentile above 0 gives that sample.
    EXPECT_EQ(FrameStats::percentile({7}, 99), 7);
    // No samples gives 0 rather than a read from an empty list.
    EXPECT_EQ(FrameStats::percentile({}, 50), 0);
    // The input need not be sorted: the rank is ceil(1.5) = 2, and the second smallest of the
    // three is 2, though 1 stands second as given.
    EXPECT_EQ(FrameStats::percentile({3, 1, 2}, 50), 2);
}

}  // namespace
