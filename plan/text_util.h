// Locale-independent text helpers for the core. Everything here reads UTF-16 and never
// consults the C locale, so results are the same whatever setlocale() was given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vendrel {

// The characters glibc's iswspace accepts: ASCII 9-13 and 32 plus the Unicode spaces
// (no-break spaces excluded, as glibc excludes them).
constexpr bool IsSpace(char16_t c) {
    if (c == 0x20 || (c >= 0x09 && c <= 0x0D))
        return true;
    if (c < 0x1680)
        return false;
    return c == 0x1680 || (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

constexpr bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

std::u16string_view TrimLeft(std::u16string_view s);
std::u16string_view TrimRight(std::u16string_view s);
std::u16string_view Trim(std::u16string_view s);

// True when the first prefix.size() characters of text equal prefix under ASCII case
// folding; a text shorter than the prefix never matches.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix);

// Whole-text comparison under ASCII case folding.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

constexpr bool Contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

// Reads a number the way wcstod does (leading whitespace, sign, decimal or hexadecimal
// digits, exponent, inf/nan) with '.' as the decimal point. Returns how many characters
// were read; 0 means nothing converted and value is left untouched.
size_t ReadDouble(std::u16string_view text, double &value);

// Reads a base-10 integer the way wcstoll does: leading whitespace, one optional sign,
// digits; out-of-range values clamp to INT64_MIN / INT64_MAX. Returns how many
// characters were read; 0 means nothing converted and value is left untouched.
size_t ReadInt64(std::u16string_view text, int64_t &value);

// UTF-8 for tests and tools that print; the core itself stays in UTF-16.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

} // namespace vendrel
