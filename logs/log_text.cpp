/*
 * Recognises header lines, message lines and figures in a log's raw bytes. The trimming helpers
 * return views into their input, so those views live only as long as the caller's text. Figures
 * are first read in place by ReadPlainDecimal; text is decoded with FromUtf8 only when that
 * refuses it.
 */
#include "log_text.h"

#include "formats/text_plan_scan.h"
#include "plan/text_util.h"

#include <array>
#include <charconv>
#include <string>

namespace vendrel {

std::string_view TrimLeftBytes(std::string_view s) {
    size_t k = 0;
    while (k < s.size() && IsAsciiSpace(s[k]))
        ++k;
    return s.substr(k);
}

std::string_view TrimRightBytes(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && IsAsciiSpace(s[n - 1]))
        --n;
    return s.substr(0, n);
}

std::string_view TrimBytes(std::string_view s) {
    return TrimLeftBytes(TrimRightBytes(s));
}

// Folds only A to Z; other bytes, those of UTF-8 sequences included, must match exactly. An empty
// prefix matches any text.
bool StartsWithNoCaseBytes(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t k = 0; k < prefix.size(); ++k) {
        char a = text[k];
        char b = prefix[k];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

namespace {

// "-12.345" and the like, the figures the server writes, read in place; none for anything
// else, which the parser's own reading then takes.
bool ReadPlainDecimal(std::string_view text, double &value) {
    // The shape is checked first because from_chars alone would also take "1e3", "inf" or "nan". A
    // point needs digits on both sides, so "5." and ".5" are refused.
    size_t k = text.starts_with('-') ? 1 : 0;
    const size_t digits = k;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9')
        ++k;
    if (k == digits)
        return false;
    if (k < text.size() && text[k] == '.') {
        const size_t fraction = ++k;
        while (k < text.size() && text[k] >= '0' && text[k] <= '9')
            ++k;
        if (k == fraction)
            return false;
    }
    if (k != text.size())
        return false;
    const std::from_chars_result result =
        std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

} // namespace

bool ReadAutoExplainHeader(std::string_view line, double &durationMs, size_t &prefixEnd) {
    // Cheap refusal of the many lines that end otherwise; the rest is read by the same
    // rule as the decoded reader uses, on a copy of the line alone.
    const std::string_view raw = TrimRightBytes(line);
    if (!raw.ends_with(" ms  plan:"))
        return false;
    const size_t at = raw.rfind("duration: ");
    if (at == std::string_view::npos)
        return false;
    // In "[42] LOG:  duration: 12.3 ms  plan:" at is 11 and numberAt is 21. The text before and
    // after the figure is 10 bytes each, which leaves the 4 bytes "12.3".
    const size_t numberAt = at + 10;
    const std::string_view number = raw.substr(numberAt, raw.size() - 10 - numberAt);
    if (!ReadPlainDecimal(number, durationMs) &&
        !IsAutoExplainHeader(FromUtf8(raw.substr(at)), durationMs))
        return false;
    // The severity word and its ":  " before "duration: ".
    size_t end = at;
    // In the same example end moves from 11 back over ":  " to 8, then over "LOG" to 5, so the
    // prefix is "[42] " with its space.
    while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == ':'))
        --end;
    while (end > 0 && raw[end - 1] >= 'A' && raw[end - 1] <= 'Z')
        --end;
    prefixEnd = end;
    return true;
}

bool IsLogMessageLineBytes(std::string_view line) {
    static constexpr std::array<std::string_view, 13> kSeverities = {
        "LOG",  "ERROR",   "WARNING", "FATAL", "PANIC",    "STATEMENT", "DETAIL",
        "HINT", "CONTEXT", "NOTICE",  "INFO",  "LOCATION", "DEBUG"};
    if (line.empty() || IsAsciiSpace(line.front()))
        return false;
    // A prefix may itself hold ":  ", so the search goes on until a severity stands right before
    // one.
    for (size_t at = line.find(":  "); at != std::string_view::npos;
         at = line.find(":  ", at + 1)) {
        const std::string_view before = line.substr(0, at);
        for (const std::string_view severity : kSeverities) {
            if (!before.ends_with(severity))
                continue;
            const size_t start = before.size() - severity.size();
            // A capital before the match means it is the tail of a longer word: "CATALOG:  " does
            // not count as LOG.
            if (start == 0 || !(before[start - 1] >= 'A' && before[start - 1] <= 'Z'))
                return true;
        }
    }
    return false;
}

bool ReadFigure(std::string_view text, double &value) {
    const std::string_view figure = TrimBytes(text);
    const std::string_view number = figure.substr(0, figure.find(' '));
    // At most 64 bytes are decoded for the slower reading, however long the line is.
    return ReadPlainDecimal(number, value) || ReadDouble(FromUtf8(text.substr(0, 64)), value) > 0;
}

} // namespace vendrel
