#include "engine/Readable.h"

namespace engine {

namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The length of the well-formed UTF-8 character at the start of `s` (no overlong
// form, no surrogate, nothing past U+10FFFF), or 0 when it is none.
std::size_t utf8Length(std::string_view s) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = at(0);
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xbf;  // the second byte's range
    if (c >= 0xc2 && c <= 0xdf) n = 2;
    else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0) low = 0xa0;
        if (c == 0xed) high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0) low = 0x90;
        if (c == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (s.size() < n || at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((at(i) & 0xc0) != 0x80) return 0;
    return n;
}

}  // namespace

std::string readable(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    const auto escape = [&](std::string_view bytes) {
        for (const char ch : bytes) {
            const auto c = static_cast<unsigned char>(ch);
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // One character at a time, so the cut never falls inside one.
        std::size_t n = c < 0x80 ? 1 : utf8Length(text.substr(i));
        if (n == 0) n = 1;  // a byte of no character: shown as its code
        if (i + n > kReadableBytes) break;
        const std::string_view character = text.substr(i, n);
        // No character, or a control: C0, DEL, and U+0080-U+009F, the C1 controls
        // (U+009B starts a terminal's commands as ESC [ does).
        const bool control = isControl(c) || (c == 0xc2 && n == 2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f);
        if (control || (c >= 0x80 && utf8Length(character) == 0)) escape(character);
        else if (c == '\\') out += "\\\\";
        else out += character;
        i += n;
    }
    return i == text.size() ? out : out + "...";
}

bool isText(std::string_view text) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isControl(c) && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
}

}  // namespace engine
