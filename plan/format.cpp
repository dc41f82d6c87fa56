/*
 * Walks the format once, copying plain text and giving each conversion the next argument from left
 * to right. The arguments arrive as variants, so a missing or mismatched one can be detected: it
 * yields 0 for a number and nothing for %s. Numbers are written to a stack buffer and then widened
 * to UTF-16.
 */
#include "format.h"

#include <charconv>

namespace vendrel {

// Widening by a cast is enough because the callers pass std::to_chars output, which is plain
// ASCII.
static void AppendAscii(std::u16string &out, const char *first, const char *last) {
    for (const char *p = first; p != last; ++p)
        out.push_back(static_cast<char16_t>(*p));
}

void AppendFixed(std::u16string &out, double value, int decimals) {
    // Large enough for DBL_MAX in fixed notation with the widest precision we accept.
    char buffer[400];
    // DBL_MAX has 309 digits before the point; with a sign, the point and the nine decimals of
    // %.9f that makes 320 characters. No terminator is written, so result.ptr marks the end.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    AppendAscii(out, buffer, result.ptr);
}

template <class Int> static void AppendInteger(std::u16string &out, Int value) {
    // The longest 64-bit value, the smallest int64_t, takes 20 characters with its sign.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    AppendAscii(out, buffer, result.ptr);
}

// The argument's integer value; a mismatched type is a programming error, shown as 0.
static int64_t AsInteger(const FormatArg *a) {
    if (!a)
        return 0;
    if (auto v = std::get_if<int32_t>(a))
        return *v;
    if (auto v = std::get_if<int64_t>(a))
        return *v;
    return 0;
}

static double AsDouble(const FormatArg *a) {
    if (!a)
        return 0.0;
    if (auto v = std::get_if<double>(a))
        return *v;
    // Integers are accepted for %.Nf too: 3 under %.1f prints 3.0.
    return static_cast<double>(AsInteger(a));
}

std::u16string FormatList(std::u16string_view format, std::initializer_list<FormatArg> args) {
    std::u16string out;
    out.reserve(format.size() + 16 * args.size());
    auto next = args.begin();
    // Returns null once the arguments are used up; the conversions below accept that.
    auto take = [&]() -> const FormatArg * { return next == args.end() ? nullptr : &*next++; };

    for (size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        // A '%' at the very end is copied as text, which also guarantees that spec has a first
        // character.
        if (c != u'%' || i + 1 >= format.size()) {
            out.push_back(c);
            continue;
        }
        const std::u16string_view spec = format.substr(i + 1);
        if (spec[0] == u'%') {
            out.push_back(u'%');
            i += 1;
        } else if (spec[0] == u's') {
            // The argument is taken before its type is checked, so one that is not text is still
            // used up and later conversions keep their own arguments.
            if (const FormatArg *a = take(); a && std::holds_alternative<std::u16string_view>(*a))
                out.append(std::get<std::u16string_view>(*a));
            i += 1;
        } else if (spec[0] == u'd') {
            AppendInteger(out, static_cast<int32_t>(AsInteger(take())));
            i += 1;
        } else if (spec.substr(0, 3) == u"lld") {
            AppendInteger(out, AsInteger(take()));
            // Skips the units after the '%'; the loop's own increment passes the '%' itself.
            i += 3;
        } else if (spec.size() >= 3 && spec[0] == u'.' && spec[1] >= u'0' && spec[1] <= u'9' &&
                   spec[2] == u'f') {
            AppendFixed(out, AsDouble(take()), spec[1] - u'0');
            i += 3;
        } else {
            // Only the '%' is written and no argument is taken; the next rounds copy what follows.
            out.push_back(c); // not a conversion we know: kept as written
        }
    }
    return out;
}

} // namespace vendrel
