// What a message quotes of outside text: readable on a terminal, never cut by a NUL,
// never longer than a line should be.
#include <gtest/gtest.h>

#include "engine/Readable.h"

namespace {

TEST(Readable, ControlCharactersAreEscapedAndLongTextIsCut) {
    const std::string sixty(60, 'a');
    const std::pair<std::string, std::string> table[] = {
        {"tap", "tap"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
        {"\x7f", "\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8 as it is
        // The C1 controls and bytes of no well-formed character (before: printed raw).
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},
        {"\x9b"
         "31m",
         "\\x9b31m"},
        {"\xc2\xa0", "\xc2\xa0"},                      // U+00A0, the first after the C1 block
        {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong "/"
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\xe2\x82", "\\xe2\\x82"},                    // cut short
        {"a\xc2", "a\\xc2"},
        {"\xf0\x9f\x8e\xae", "\xf0\x9f\x8e\xae"},  // U+1F3AE
        {sixty, sixty},
        {sixty + "b", sixty + "..."},
        {std::string(1 << 20, 'v'), std::string(60, 'v') + "..."},
        // The cut falls inside a two-byte character: none of it is kept.
        {std::string(59, 'a') + "\xc3\xa9" + "z", std::string(59, 'a') + "..."},
        // ... or just after one: it is kept whole.
        {std::string(58, 'a') + "\xc3\xa9" + "z", std::string(58, 'a') + "\xc3\xa9..."},
    };
    for (const auto& [text, shown] : table) EXPECT_EQ(engine::readable(text), shown) << shown;
}

TEST(Readable, TextIsWhatHasNoControlCharactersButLineBreaksAndTabs) {
    EXPECT_TRUE(engine::isText("wait 1\r\n\ttap 1 2\n"));
    EXPECT_TRUE(engine::isText("caf\xc3\xa9"));
    EXPECT_FALSE(engine::isText(std::string("tap\0", 4)));
    EXPECT_FALSE(
        engine::isText("\x7f"
                       "ELF"));
    EXPECT_FALSE(engine::isText("\x1b[2J"));
}

}  // namespace
