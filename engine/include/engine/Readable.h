#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// The most bytes of outside text (a script's word, a file's value, a header's
// version) that a message quotes; the rest is cut and "..." says so.
inline constexpr std::size_t kReadableBytes = 60;

// `text` as a message may quote it: control characters, DEL, the C1 controls
// (U+0080-U+009F) and every byte that is no part of well-formed UTF-8 as \xNN (so a
// NUL no longer ends the message and no terminal command reaches the terminal), a
// backslash as "\\", other UTF-8 as it is, cut after kReadableBytes bytes (never
// inside a character) with "..." after it.
std::string readable(std::string_view text);

// True when `text` is text a person wrote: no control characters but tab, line feed
// and carriage return (a NUL or an ESC marks a binary file).
bool isText(std::string_view text);

}  // namespace engine
