/*
 * Makes bytes printable by escaping control characters and backslashes and cutting long input, and
 * tells whether bytes hold no control characters besides tab and line breaks.
 */
#include "engine/Readable.h"

namespace engine {

namespace {
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }
}  // namespace

std::string readable(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    std::size_t i = 0;
    // The limit counts input bytes; the result can be about four times longer, as byte 0x0a
    // becomes the four characters \x0a.
    for (; i < text.size() && i < kReadableBytes; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isControl(c)) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += static_cast<char>(c);
        }
    }
    if (i == text.size()) return out;
    // The cut falls inside a UTF-8 character: drop the bytes of it that were kept.
    const auto continues = [](char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; };
    if (continues(text[i])) {
        while (!out.empty() && continues(out.back())) out.pop_back();
        // The character's lead byte is now last: with C3 A9 cut between the two, C3 goes here.
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xc0) out.pop_back();
    }
    return out + "...";
}

bool isText(std::string_view text) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isControl(c) && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
}

}  // namespace engine
