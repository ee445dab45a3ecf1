#include "engine/Numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <locale.h>

namespace engine {

namespace {

// Reads `text` back as F, in the "C" locale (the caller holds a ClassicNumbers).
template <class F>
F readBack(const char* text) {
    return sizeof(F) == sizeof(float) ? static_cast<F>(std::strtof(text, nullptr))
                                      : static_cast<F>(std::strtod(text, nullptr));
}

// "d.ddde[+-]x" with its last digit raised by one (carrying, "9.99e+00" -> "1.00e+01").
std::string nextUp(const char* text) {
    std::string s(text);
    const std::size_t e = s.find('e');
    std::size_t i = e;
    while (i-- > 0) {
        if (s[i] == '.') continue;
        if (s[i] != '9') {
            ++s[i];
            return s;
        }
        s[i] = '0';
    }
    // Every digit was 9: one more digit's worth, so the power of ten goes up.
    char rest[16];
    std::snprintf(rest, sizeof rest, "e%+03d", std::atoi(s.c_str() + e + 1) + 1);
    // Appended piece by piece: GCC 12 gives a false -Wrestrict alarm on "..." + string.
    std::string up(1, '1');
    return up.append(s, 1, e - 1).append(rest);
}

// The shortest decimal digits of `value` (positive, finite) that read back as it,
// and the power of ten of the first digit: value ~ 0.d1d2d3... x 10^(exponent + 1).
// Tries each precision in turn; printf rounds correctly, so the first precision whose
// nearest text reads back gives the digits closest to the value. At a power of two the
// values that read back reach twice as far above it as below, so where the nearest
// text (below) misses, the one a digit above may still read back, as to_chars finds.
template <class F>
void shortestDigits(F value, std::string& digits, int& exponent) {
    constexpr int kMaxDigits = sizeof(F) == sizeof(float) ? 9 : 17;
    char buf[40];
    std::string text;
    for (int precision = 1; precision <= kMaxDigits; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(value));
        text = buf;
        if (readBack<F>(buf) == value || precision == kMaxDigits) break;
        if (const std::string up = nextUp(buf); readBack<F>(up.c_str()) == value) {
            text = up;
            break;
        }
    }
    // text is "d.ddde[+-]xx" or "de[+-]xx".
    const std::size_t e = text.find('e');
    digits.clear();
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    exponent = std::atoi(text.c_str() + e + 1);
}

template <class F>
void append(std::string& out, F value) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::signbit(value)) out += '-';
    if (std::isinf(value)) {
        out += "inf";
        return;
    }
    if (value == 0) {
        out += '0';
        return;
    }
    std::string digits;
    int exp = 0;
    shortestDigits(std::fabs(value), digits, exp);
    const int n = static_cast<int>(digits.size());

    std::string fixed;
    if (exp >= 0) {
        if (n <= exp + 1) {
            // An integral value in fixed notation prints its exact digits, not the
            // shortest ones padded with zeros (as to_chars does): same length.
            char whole[320];
            std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(value)));
            fixed = whole;
        } else {
            fixed = digits.substr(0, static_cast<std::size_t>(exp + 1)) + '.' +
                    digits.substr(static_cast<std::size_t>(exp + 1));
        }
    } else {
        fixed = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    }

    std::string scientific = digits.substr(0, 1);
    if (n > 1) scientific += '.' + digits.substr(1);
    scientific += exp < 0 ? "e-" : "e+";
    const int magnitude = exp < 0 ? -exp : exp;
    if (magnitude < 10) scientific += '0';
    scientific += std::to_string(magnitude);

    out += fixed.size() <= scientific.size() ? fixed : scientific;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool equalsNoCase(std::string_view a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

}  // namespace

ClassicNumbers::ClassicNumbers() : previous_(nullptr) {
    // Made once and kept: the "C" locale never changes.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (classic != static_cast<locale_t>(nullptr)) previous_ = uselocale(classic);
}

ClassicNumbers::~ClassicNumbers() {
    if (previous_ != nullptr) uselocale(static_cast<locale_t>(previous_));
}

void appendShortest(std::string& out, double value) {
    const ClassicNumbers classic;
    append(out, value);
}

void appendShortest(std::string& out, float value) {
    const ClassicNumbers classic;
    append(out, value);
}

bool parseNumber(std::string_view text, double& out) {
    std::string_view rest = text;
    const bool negative = !rest.empty() && rest.front() == '-';
    if (negative) rest.remove_prefix(1);
    if (equalsNoCase(rest, "inf") || equalsNoCase(rest, "infinity")) {
        out = negative ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (equalsNoCase(rest, "nan")) {
        out = negative ? -std::nan("") : std::nan("");
        return true;
    }
    // digits [. digits] [e [+-] digits], with at least one digit before the exponent.
    std::size_t i = 0, mantissaDigits = 0;
    while (i < rest.size() && isDigit(rest[i])) ++i, ++mantissaDigits;
    if (i < rest.size() && rest[i] == '.') {
        ++i;
        while (i < rest.size() && isDigit(rest[i])) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return false;
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) ++j;
        const std::size_t firstDigit = j;
        while (j < rest.size() && isDigit(rest[j])) ++j;
        if (j == firstDigit) return false;
        i = j;
    }
    if (i != rest.size()) return false;
    // strtod reads the same grammar; it needs a terminated copy.
    const std::string copy(text);
    const ClassicNumbers classic;
    errno = 0;
    const double value = std::strtod(copy.c_str(), nullptr);
    // Too large, or too small to be anything but zero; subnormal values are fine.
    if (errno == ERANGE && (std::isinf(value) || value == 0)) return false;
    out = value;
    return true;
}

}  // namespace engine
