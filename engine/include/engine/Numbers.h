#pragma once
#include <string>
#include <string_view>

namespace engine {

// Number text that is the same in every build and every locale. Emscripten's libc++
// has no floating-point std::to_chars / std::from_chars, so traces, scripts,
// recordings and particle files use these.

// While one lives, the thread it was made on reads and prints numbers as the "C"
// locale does ('.' for the decimal point, no grouping), whatever locale the process
// was given: a Java VM, a GUI toolkit or a host app sets it from LANG or LC_ALL, and
// printf, strtod and their kin follow it. Guards nest; the thread's own locale is put
// back at the end.
class ClassicNumbers {
public:
    ClassicNumbers();
    ~ClassicNumbers();
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

private:
    void* previous_;  // the thread's locale before, or null when nothing was changed
};

// Appends the shortest text that reads back as the same value, as std::to_chars
// prints it: fixed or scientific notation, whichever is shorter, fixed on a tie
// ("0.1", "1234.5", "1e+20", "1e-05"); integral values without a fraction. A float
// takes the float's own shortest form (0.1f -> "0.1"). NaN and infinity print as
// "nan", "inf" and "-inf". The same text in every locale.
void appendShortest(std::string& out, double value);
void appendShortest(std::string& out, float value);

// Parses the whole of `text` as std::from_chars does for a double: an optional '-',
// digits with an optional fraction and exponent (or "inf", "infinity", "nan" in any
// case); no blanks, no '+', no hexadecimal. False when the text is not such a number
// or its value is out of range; `out` is then unchanged. A '.' is the decimal point in
// every locale ("0,5" is no number).
bool parseNumber(std::string_view text, double& out);

}  // namespace engine
