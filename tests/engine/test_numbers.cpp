// The number text helpers against the standard library's own to_chars/from_chars,
// which this (desktop) build has: the browser build, which lacks them, must print and
// read exactly the same.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/ParticleEffect.h"
#include "support/Conditions.h"

namespace {

template <class F>
std::string standard(F v) {
    // The shortest form of a float or double fits well within 64 bytes. to_chars writes no
    // terminating null, so the string must end at r.ptr.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The type of v must reach appendShortest unchanged: 0.1f as a float prints 0.1, but widened to
// double it would print 0.10000000149011612.
template <class F>
std::string ours(F v) {
    std::string s;
    engine::appendShortest(s, v);
    return s;
}

TEST(Numbers, PrintsWhatToCharsPrints) {
    // Values where a printer changes form or has to round: both zeros, whole numbers with trailing
    // zeros, small and large exponents, and the ends of the range, down to the subnormal 5e-324.
    // 9007199254740993 is 2^53 + 1, which no double holds, so it is stored as 9007199254740992.
    const double table[] = {0.0,
                            -0.0,
                            1,
                            -1,
                            0.1,
                            0.5,
                            1.5,
                            2.0 / 3,
                            1234.5,
                            100000,
                            1e5 + 1,
                            123456789012345678.0,
                            1e20,
                            1e21,
                            1e-5,
                            1e-4,
                            0.001,
                            0.00012,
                            16.667,
                            0.016667,
                            3.0,
                            512,
                            384.25,
                            1e300,
                            5e-324,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::min(),
                            9007199254740993.0,
                            0.3,
                            1e22,
                            1e23,
                            123e-10};
    for (double v : table) {
        EXPECT_EQ(ours(v), standard(v)) << "double " << v;
        EXPECT_EQ(ours(-v), standard(-v)) << "double " << -v;
        const auto f = static_cast<float>(v);
        EXPECT_EQ(ours(f), standard(f)) << "float " << f;
    }
}

TEST(Numbers, PrintsWhatToCharsPrintsForRandomBitPatternsAndGameValues) {
    // A fixed seed, so a failure comes back on the next run.
    std::mt19937_64 rng(12345);
    for (int i = 0; i < 20000; ++i) {
        // Random bits rather than random values reach the whole range of exponents evenly.
        // Patterns that are NaN or infinite are passed over, and a failure prints the bits, from
        // which the exact value can be rebuilt.
        const std::uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) {
            ASSERT_EQ(ours(d), standard(d)) << bits;
        }
        const auto fbits = static_cast<std::uint32_t>(bits >> 32);
        float f;
        std::memcpy(&f, &fbits, sizeof f);
        if (std::isfinite(f)) {
            ASSERT_EQ(ours(f), standard(f)) << fbits;
        }
    }
    // What traces hold: frame times, design positions with a few decimals, scales.
    for (int frame = 0; frame < 20000; ++frame) {
        // Whole microseconds divided once, so no error builds up over the frames: frame 60 is
        // 1000020 / 1e6 = 1.00002.
        const double t = static_cast<double>(frame * 16667LL) / 1e6;
        ASSERT_EQ(ours(t), standard(t));
        const float x = static_cast<float>(frame) * 1366.0f / 1024.0f;
        ASSERT_EQ(ours(x), standard(x));
        const float s = static_cast<float>(frame) / 7.0f;
        ASSERT_EQ(ours(s), standard(s));
    }
}

// Every power of two, where the values that read back reach twice as far above the
// value as below it: the shortest text may then be the one a digit above the nearest
// (2^-1007 is 7.291122019556398e-304, not 7.2911220195563975e-304).
TEST(Numbers, PrintsWhatToCharsPrintsForEveryPowerOfTwo) {
    // From the smallest subnormal to the largest power of two a double holds; the float loop below
    // does the same from -149 to 127.
    for (int e = -1074; e <= 1023; ++e) {
        const double d = std::ldexp(1.0, e);
        ASSERT_EQ(ours(d), standard(d)) << "2^" << e;
    }
    for (int e = -149; e <= 127; ++e) {
        const float f = std::ldexp(1.0f, e);
        ASSERT_EQ(ours(f), standard(f)) << "2^" << e << " as a float";
    }
}

// Under a locale with a decimal comma on this thread (as a Java VM sets it from
// LC_ALL), numbers read and print as in every other: the parser, the printer, the
// particle reader and the log's printf-style text.
TEST(Numbers, ADecimalCommaLocaleChangesNothing) {
    std::string name, why;
    // The machine may offer no such locale. The test then reports why it was skipped instead of
    // passing without having tested anything.
    const locale_t comma = decimalCommaLocale(name, why);
    if (comma == nullptr) GTEST_SKIP() << why;
    const locale_t before = uselocale(comma);
    char check[16];
    std::snprintf(check, sizeof check, "%.1f", 0.5);
    // Proves that the C library now prints a comma. Without this the checks below could pass in an
    // ordinary locale.
    EXPECT_STREQ(check, "0,5") << "the locale is in force";

    double v = 42;
    EXPECT_TRUE(engine::parseNumber("0.5", v));
    EXPECT_EQ(v, 0.5);
    EXPECT_TRUE(engine::parseNumber("-1234.5e-2", v));
    EXPECT_EQ(v, -12.345);
    // strtod would accept this text under the comma locale, so a parser built directly on it would
    // fail here.
    EXPECT_FALSE(engine::parseNumber("0,5", v));
    EXPECT_EQ(ours(1234.5f), "1234.5");
    EXPECT_EQ(ours(0.1), "0.1");
    EXPECT_EQ(ours(7.291122019556398e-304), "7.291122019556398e-304");
    std::string error;
    // The speed has spaces around it and a plus sign, which parseNumber refuses on its own, yet
    // the particle reader must take it as 12.5.
    const auto def = engine::parseParticleDefinition(
        "<plist><dict><key>duration</key><real>0.3</real><key>speed</key><real> +12.5 </real>"
        "<key>maxParticles</key><integer>40</integer></dict></plist>",
        error);
    ASSERT_TRUE(def.has_value()) << error;
    EXPECT_FLOAT_EQ(def->duration, 0.3f);
    EXPECT_FLOAT_EQ(def->speed, 12.5f);
    EXPECT_FALSE(
        engine::parseParticleDefinition("<plist><dict><key>duration</key><real>0,3</real></dict></plist>", error));
    EXPECT_EQ(error, "key \"duration\" has the non-number value \"0,3\"");

    std::string logged;
    engine::setLogQuiet(true);
    engine::setLogObserver([&](const std::string&, const std::string& text) { logged = text; });
    engine::logDebug("test", "x==>%f,y==>%f", 512.0, 384.25);
    // The observer holds a reference to the local `logged`, so it has to go before the test
    // returns.
    engine::setLogObserver({});
    engine::setLogQuiet(false);
    EXPECT_EQ(logged, "x==>512.000000,y==>384.250000");

    // The thread's locale is back after each call.
    std::snprintf(check, sizeof check, "%.1f", 0.5);
    EXPECT_STREQ(check, "0,5");
    // The old locale goes back first, because a locale must not be freed while a thread still uses
    // it.
    uselocale(before);
    freelocale(comma);
}

TEST(Numbers, NonFiniteValuesHaveWords) {
    EXPECT_EQ(ours(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(ours(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(ours(std::nan("")), "nan");
}

TEST(Numbers, ParsesWhatFromCharsParses) {
    const char* table[] = {
        "0",     "-0",    "1",      "-1",     "1.5",    ".5",       "1.",    "-.5",
        "1e3",   "1E3",   "1e+3",   "1e-3",   "2.5e10", "0.016667", "00012", "123456789012345678901234567890",
        "1e308", "1e309", "-1e309", "1e-320", "1e-400", "",         "-",     ".",
        "+1",    " 1",    "1 ",     "1e",     "1e+",    "e5",       "0x10",  "1.2.3",
        "1,5",   "12a",   "--1",    "inf",    "-INF",   "Infinity", "nan",   "NaN",
        "infin", "1e5x"};
    for (const char* text : table) {
        const std::string_view s(text);
        // Both start at 42, a value no text in the table stands for, so an untouched result can be
        // recognised.
        double expected = 42, got = 42;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), expected);
        // from_chars accepts a valid beginning: for "1.2.3" it reports no error, sets 1.2 and
        // stops at the second point. Only a parse that used the whole text counts as success, and
        // for the same reason a refused text is checked against 42 and not against `expected`.
        const bool standardOk = r.ec == std::errc() && r.ptr == s.data() + s.size();
        EXPECT_EQ(engine::parseNumber(s, got), standardOk) << '"' << text << '"';
        if (!standardOk) {
            EXPECT_EQ(got, 42) << "a failed parse changed the value: \"" << text << '"';
            continue;
        }
        // NaN is unequal even to itself, so it needs its own check.
        if (std::isnan(expected)) EXPECT_TRUE(std::isnan(got)) << text;
        else EXPECT_EQ(got, expected) << text;
    }
}

TEST(Numbers, PrintedTextReadsBack) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 5000; ++i) {
        const std::uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d)) continue;
        double back = 0;
        ASSERT_TRUE(engine::parseNumber(ours(d), back)) << ours(d);
        // Compared without tolerance: the shortest text must still identify exactly one double.
        ASSERT_EQ(back, d);
    }
}

}  // namespace
