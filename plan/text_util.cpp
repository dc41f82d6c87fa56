/*
 * Works on UTF-16 views without changing or copying them: trimming returns a narrower view of the
 * same text, and comparisons fold ASCII letters only. The number readers skip leading space,
 * accept a sign and return how many characters they consumed; 0 means no number was found and the
 * output is left as it was. ReadDouble calls ReadInt64 to judge an exponent once the conversion
 * reports a result out of range. The two converters at the end translate between UTF-16 and UTF-8
 * and put U+FFFD where a unit or byte cannot be decoded.
 */
#include "text_util.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vendrel {

std::u16string_view TrimLeft(std::u16string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    return s.substr(i);
}

std::u16string_view TrimRight(std::u16string_view s) {
    size_t n = s.size();
    while (n > 0 && IsSpace(s[n - 1]))
        --n;
    return s.substr(0, n);
}

std::u16string_view Trim(std::u16string_view s) {
    return TrimRight(TrimLeft(s));
}

// Letters outside A to Z are returned unchanged, so they match only themselves.
static constexpr char16_t FoldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (FoldAscii(text[i]) != FoldAscii(prefix[i]))
            return false;
    }
    return true;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    // With equal sizes, a matching prefix is the whole string.
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

static bool IsHexDigit(char16_t c) {
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Length of the run of (hexadecimal when hex) digits starting at i.
static size_t RunLength(std::u16string_view s, size_t i, bool hex) {
    size_t j = i;
    while (j < s.size() && (hex ? IsHexDigit(s[j]) : IsDigit(s[j])))
        ++j;
    return j - i;
}

size_t ReadDouble(std::u16string_view text, double &value) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const std::u16string_view rest = text.substr(i);

    // inf / infinity / nan / nan(chars), as wcstod accepts them.
    if (StartsWithNoCase(rest, u"inf")) {
        // The longer word is tried first; "infinit" still reads as "inf" and consumes three
        // letters.
        size_t len = StartsWithNoCase(rest, u"infinity") ? 8 : 3;
        value = negative ? -std::numeric_limits<double>::infinity()
                         : std::numeric_limits<double>::infinity();
        return i + len;
    }
    if (StartsWithNoCase(rest, u"nan")) {
        size_t len = 3;
        if (len < rest.size() && rest[len] == u'(') {
            // The parenthesised part counts only when it is closed: "nan(1)" consumes six
            // characters, but "nan(1" consumes three.
            size_t j = len + 1;
            while (j < rest.size() && (IsDigit(rest[j]) || rest[j] == u'_' ||
                                       (FoldAscii(rest[j]) >= u'a' && FoldAscii(rest[j]) <= u'z')))
                ++j;
            if (j < rest.size() && rest[j] == u')')
                len = j + 1;
        }
        value = negative ? -std::numeric_limits<double>::quiet_NaN()
                         : std::numeric_limits<double>::quiet_NaN();
        return i + len;
    }

    const bool hex = rest.size() >= 2 && rest[0] == u'0' && (rest[1] == u'x' || rest[1] == u'X');
    size_t j = hex ? 2 : 0;
    const size_t intDigits = RunLength(rest, j, hex);
    j += intDigits;
    size_t fracDigits = 0;
    if (j < rest.size() && rest[j] == u'.') {
        fracDigits = RunLength(rest, j + 1, hex);
        // A point needs a digit on at least one side: "5." and ".5" are taken whole, while a lone
        // "." is no number.
        if (intDigits + fracDigits > 0)
            j += 1 + fracDigits;
    }
    if (intDigits + fracDigits == 0) {
        if (hex) { // "0x" without hex digits: wcstod reads the "0" alone
            value = negative ? -0.0 : 0.0;
            return i + 1;
        }
        return 0;
    }
    const size_t mantissaEnd = j;
    // Exponent: 'e' for decimal, 'p' for hexadecimal; only taken when digits follow.
    if (j < rest.size() && FoldAscii(rest[j]) == (hex ? u'p' : u'e')) {
        // k looks ahead while j stays at the end of the mantissa, so "1e+" reads as 1 and leaves
        // "e+" unread.
        size_t k = j + 1;
        if (k < rest.size() && (rest[k] == u'+' || rest[k] == u'-'))
            ++k;
        const size_t expDigits = RunLength(rest, k, false);
        if (expDigits > 0)
            j = k + expDigits;
    }

    // from_chars accepts neither a leading plus nor a "0x" prefix, so the number is rebuilt
    // without them. The characters copied have been matched as ASCII, so narrowing them loses
    // nothing.
    std::string ascii;
    ascii.reserve(j + 1);
    if (negative)
        ascii.push_back('-');
    for (size_t k = hex ? 2 : 0; k < j; ++k)
        ascii.push_back(static_cast<char>(rest[k]));
    double parsed = 0.0;
    const auto fmt = hex ? std::chars_format::hex : std::chars_format::general;
    const auto ec = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed, fmt).ec;
    // from_chars leaves parsed unchanged in this case, so the result has to be chosen here.
    if (ec == std::errc::result_out_of_range) {
        // wcstod gives +-HUGE_VAL on overflow and a value near zero on underflow. The
        // magnitude tells which: count the mantissa's integer digits and the exponent.
        bool nonZero = false;
        size_t firstSignificant = 0;
        for (size_t k = hex ? 2 : 0; k < mantissaEnd; ++k) {
            if (rest[k] != u'0' && rest[k] != u'.') {
                nonZero = true;
                firstSignificant = k;
                break;
            }
        }
        long long exponent = 0;
        if (j > mantissaEnd) {
            int64_t e = 0;
            ReadInt64(rest.substr(mantissaEnd + 1, j - mantissaEnd - 1), e);
            // An exponent this large decides alone; clamping keeps the sum below from
            // overflowing when the text carries one near the int64 limits.
            constexpr int64_t kExponentLimit = int64_t{1} << 60;
            exponent = std::clamp(e, -kExponentLimit, kExponentLimit);
        }
        const size_t intEnd = (hex ? 2 : 0) + intDigits;
        // Roughly the number of digits before the point once the exponent is applied. "1e400"
        // gives 1 - 0 + 400 = 401, so infinity; "1e-400" gives -399, so zero. A hexadecimal
        // exponent counts powers of two, and four of them make one hex digit.
        const long long scale = static_cast<long long>(intEnd) -
                                static_cast<long long>(firstSignificant) +
                                (hex ? exponent / 4 : exponent);
        const bool overflow = nonZero && scale > 0;
        parsed = overflow ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative)
            parsed = -parsed;
    } else if (ec != std::errc()) {
        return 0;
    }
    value = parsed;
    // j counts from the start of rest; adding i includes the skipped space and the sign.
    return i + j;
}

size_t ReadInt64(std::u16string_view text, int64_t &value) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const size_t digitsStart = i;
    // Accumulate as a negative number so INT64_MIN is representable.
    int64_t acc = 0;
    bool clamped = false;
    constexpr int64_t minValue = std::numeric_limits<int64_t>::min();
    while (i < text.size() && IsDigit(text[i])) {
        const int d = text[i] - u'0';
        if (!clamped) {
            // Tests whether acc * 10 - d would fall below the minimum, without computing it.
            // Division rounds toward zero, which is upward here: with acc at -922337203685477580,
            // a digit 8 gives exactly the minimum and passes, while a digit 9 clamps.
            if (acc < (minValue + d) / 10) {
                clamped = true;
            } else {
                acc = acc * 10 - d;
            }
        }
        // Digits are still consumed after clamping, so the returned length covers the whole
        // number.
        ++i;
    }
    // Space or a sign without digits counts as nothing read.
    if (i == digitsStart)
        return 0;
    if (clamped) {
        value = negative ? minValue : std::numeric_limits<int64_t>::max();
    } else if (negative) {
        value = acc;
    } else {
        // The minimum has no positive counterpart, so 9223372036854775808 without a minus becomes
        // the maximum instead of overflowing in the negation.
        value = acc == minValue ? std::numeric_limits<int64_t>::max() : -acc;
    }
    return i;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    // Exact for ASCII text; other characters need more bytes and may make the string grow.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of i skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            // The lead byte takes the top three bits and each following byte six: 0x1F600 becomes
            // F0 9F 98 80.
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // These defaults stand when no branch below matches, as for a stray continuation byte or a
        // sequence cut off by the end of the text: one U+FFFD, and reading resumes at the next
        // byte.
        char32_t c = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b >> 5) == 6 && i + 1 < text.size()) {
            // The lead byte gives the upper five bits and the next byte the lower six: C3 A9
            // becomes 0xE9.
            c = ((b & 0x1F) << 6) | (text[i + 1] & 0x3F);
            len = 2;
        } else if ((b >> 4) == 14 && i + 2 < text.size()) {
            c = ((b & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
            len = 3;
        } else if ((b >> 3) == 30 && i + 3 < text.size()) {
            c = ((b & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) |
                (text[i + 3] & 0x3F);
            len = 4;
        }
        if (c >= 0x10000) {
            // Splits the value into two ten-bit halves, the reverse of the joining in ToUtf8:
            // 0x1F600 leaves 0xF600, which gives D83D and DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += len;
    }
    return out;
}

} // namespace vendrel
