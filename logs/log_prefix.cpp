/*
 * Reads the time and the process id out of a log line's head, and matches one line's head against
 * another's. FindTimestamp tries a syslog head at the start of the text first, then searches for
 * an ISO-like date; both ways go through ReadClock and DaysFromCivil to one microsecond key, so
 * that entries sort by a plain integer. The texts returned are views into the caller's bytes. No
 * state is kept between calls.
 */
#include "log_prefix.h"

#include <array>

namespace vendrel {

namespace {

constexpr bool IsDigitByte(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool IsWordByte(char c) {
    return IsDigitByte(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Exactly count digits at `at`, with no sign or padding. On false, value may hold the digits read
// so far.
bool Digits(std::string_view text, size_t at, size_t count, int &value) {
    if (at + count > text.size())
        return false;
    value = 0;
    for (size_t k = at; k < at + count; ++k) {
        if (!IsDigitByte(text[k]))
            return false;
        value = value * 10 + (text[k] - '0');
    }
    return true;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, so that a leap day comes last in its year: January and
    // February belong to the year before. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306
    // and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// "hh:mm:ss[.fraction]" at `at`: microseconds of the day and the length read.
bool ReadClock(std::string_view text, size_t at, int64_t &micros, size_t &length) {
    int h = 0, m = 0, s = 0;
    if (!Digits(text, at, 2, h) || at + 2 >= text.size() || text[at + 2] != ':' ||
        !Digits(text, at + 3, 2, m) || at + 5 >= text.size() || text[at + 5] != ':' ||
        !Digits(text, at + 6, 2, s))
        return false;
    micros = ((h * 60 + m) * 60 + s) * 1'000'000LL;
    size_t k = at + 8;
    if (k < text.size() && text[k] == '.') {
        // The first fraction digit is worth 100,000 microseconds, so ".364" adds 364,000. After
        // six digits scale is 0: further ones are still passed over and counted in length, but add
        // nothing.
        int64_t scale = 100'000;
        ++k;
        while (k < text.size() && IsDigitByte(text[k])) {
            micros += (text[k] - '0') * scale;
            scale /= 10;
            ++k;
        }
    }
    length = k - at;
    return true;
}

// " UTC", " GMT", " +09", " -05:30": the offset in microseconds; other zone names (JST,
// CET ...) are taken as written, which keeps one log's entries in order.
size_t ReadZone(std::string_view text, size_t at, int64_t &offsetMicros) {
    // The length returned includes the leading space; 0 means no zone, and the offset then stays
    // 0.
    offsetMicros = 0;
    if (at >= text.size() || text[at] != ' ')
        return 0;
    size_t k = at + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) {
        const int sign = text[k] == '-' ? -1 : 1;
        int h = 0, m = 0;
        if (!Digits(text, k + 1, 2, h))
            return 0;
        k += 3;
        if (k + 2 < text.size() + 0 && text[k] == ':' && Digits(text, k + 1, 2, m))
            k += 3;
        // " -05:30" gives -(5 * 60 + 30) minutes, that is -19,800,000,000 microseconds.
        offsetMicros = sign * (h * 60 + m) * 60'000'000LL;
        return k - at;
    }
    const size_t start = k;
    while (k < text.size() &&
           ((text[k] >= 'A' && text[k] <= 'Z') || (text[k] >= 'a' && text[k] <= 'z')))
        ++k;
    // A single letter is no zone name, so it stays out of the timestamp's text.
    return k - start >= 2 ? k - at : 0;
}

LogTimestamp SyslogTimestamp(std::string_view text) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // "Dec  8 17:28:43" has 15 characters; with that many present, the fixed positions read below
    // all exist.
    if (text.size() < 15 || text[3] != ' ')
        return {};
    int month = 0;
    while (month < 12 && text.substr(0, 3) != kMonths[static_cast<size_t>(month)])
        ++month;
    if (month == 12)
        return {};
    // A day below 10 is padded with a space: in "Dec  8" the digit is at 5, in "Dec 18" the digits
    // start at 4.
    const size_t dayAt = text[4] == ' ' ? 5 : 4;
    int day = 0;
    const size_t dayDigits = dayAt == 5 ? 1 : 2;
    if (!Digits(text, dayAt, dayDigits, day) || text[dayAt + dayDigits] != ' ')
        return {};
    int64_t micros = 0;
    size_t length = 0;
    if (!ReadClock(text, dayAt + dayDigits + 1, micros, length))
        return {};
    // No year: the key orders the lines of one year, which is what one syslog file holds.
    const int64_t days = DaysFromCivil(1970, month + 1, day);
    return LogTimestamp{text.substr(0, dayAt + dayDigits + 1 + length),
                        days * 86'400'000'000LL + micros};
}

} // namespace

LogTimestamp FindTimestamp(std::string_view text) {
    if (LogTimestamp syslog = SyslogTimestamp(text); !syslog.text.empty())
        return syslog;
    // Each '-' is tried as the one after a year. In "db-1 2026-12-16 17:28:43" the first, at 2,
    // has no room for four digits before it; the next, at 9, gives a start of 5.
    for (size_t at = text.find('-'); at != std::string_view::npos; at = text.find('-', at + 1)) {
        if (at < 4)
            continue;
        const size_t start = at - 4;
        int y = 0, mo = 0, d = 0;
        if (!Digits(text, start, 4, y) || !Digits(text, at + 1, 2, mo) || at + 3 >= text.size() ||
            text[at + 3] != '-' || !Digits(text, at + 4, 2, d) || at + 6 >= text.size() ||
            (text[at + 6] != ' ' && text[at + 6] != 'T'))
            continue;
        int64_t micros = 0;
        size_t clockLength = 0;
        if (!ReadClock(text, at + 7, micros, clockLength))
            continue;
        size_t end = at + 7 + clockLength;
        int64_t offset = 0;
        end += ReadZone(text, end, offset);
        // The offset is subtracted to reach UTC: 17:28 at -05:30 sorts as 22:58.
        const int64_t key = DaysFromCivil(y, mo, d) * 86'400'000'000LL + micros - offset;
        return LogTimestamp{text.substr(start, end - start), key};
    }
    return {};
}

int32_t FindProcessId(std::string_view prefix) {
    for (size_t at = prefix.find('['); at != std::string_view::npos;
         at = prefix.find('[', at + 1)) {
        size_t k = at + 1;
        int64_t value = 0;
        // Stopping at INT32_MAX keeps value from overflowing. A longer number leaves k on a digit
        // instead of ']', so that bracket is passed over and the next '[' is tried, as it is after
        // "[]" or "[12x]".
        while (k < prefix.size() && IsDigitByte(prefix[k]) && value < INT32_MAX) {
            value = value * 10 + (prefix[k] - '0');
            ++k;
        }
        if (k > at + 1 && k < prefix.size() && prefix[k] == ']' && value <= INT32_MAX)
            return static_cast<int32_t>(value);
    }
    return 0;
}

// i walks the line and j the prefix, each at its own pace, since matching runs may differ in
// length: "2026-12-16 [1234] " matches the start of "2026-12-17 [98] LOG", with a length of 16.
// length is set on true only, and is where the rest of the line begins.
bool StartsWithSameShape(std::string_view line, std::string_view prefix, size_t &length) {
    size_t i = 0;
    size_t j = 0;
    while (j < prefix.size()) {
        // A run of letters, digits and '_' (a time, a process id, a user or database name)
        // stands for any such run, also an empty one ("user=,db=" before authentication).
        if (IsWordByte(prefix[j])) {
            while (j < prefix.size() && IsWordByte(prefix[j]))
                ++j;
            while (i < line.size() && IsWordByte(line[i]))
                ++i;
            continue;
        }
        if (i >= line.size())
            return false;
        // Spaces before a word pad it (syslog's "Dec  8" against "Dec 18"); other spaces,
        // such as the one that ends the prefix, must be the same.
        if (prefix[j] == ' ') {
            size_t pj = j;
            size_t li = i;
            while (pj < prefix.size() && prefix[pj] == ' ')
                ++pj;
            while (li < line.size() && line[li] == ' ')
                ++li;
            // Both sides must have a word after their spaces, and the line at least one space.
            // Otherwise the spaces are compared one by one below.
            if (pj < prefix.size() && IsWordByte(prefix[pj]) && li < line.size() &&
                IsWordByte(line[li]) && li > i) {
                i = li;
                j = pj;
                continue;
            }
        }
        if (line[i] != prefix[j])
            return false;
        ++i;
        ++j;
    }
    length = i;
    return true;
}

} // namespace vendrel
