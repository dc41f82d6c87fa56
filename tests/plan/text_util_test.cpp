/*
 * Checks the helpers that classify white space, trim and compare UTF-16 text, read numbers from
 * the front of a view and convert to and from UTF-8. The two number readers return how many
 * characters they used, counting leading white space and the sign, and write the value through
 * their second argument. A return of 0 means that no number was found and the argument was left
 * alone. They are held to the results of wcstod and wcstoll, except that the decimal point stays a
 * point in any locale. The locale test changes state of the whole process and puts it back at its
 * end.
 */
#include "plan/text_util.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using namespace vendrel;

TEST(TextUtil, SpacePredicateMatchesGlibcIswspace) {
    // U+2007 is missing between U+2006 and U+2008 because it is a no-break space, so a single
    // range test over U+2000 to U+200A would be wrong. The cast to int prints the code point on
    // failure.
    for (char16_t c : {u'\t', u'\n', u'\v', u'\f', u'\r', u' ', u'\u1680', u'\u2000', u'\u2006',
                       u'\u2008', u'\u200A', u'\u2028', u'\u2029', u'\u205F', u'\u3000'})
        EXPECT_TRUE(IsSpace(c)) << int(c);
    // No-break spaces and the zero-width space are not white space for glibc.
    for (char16_t c :
         {u'a', u'\0', u'\u00A0', u'\u2007', u'\u202F', u'\u200B', u'\u0085', u'\u180E'})
        EXPECT_FALSE(IsSpace(c)) << int(c);
}

TEST(TextUtil, TrimAndCaseInsensitivePrefix) {
    EXPECT_EQ(Trim(u" \t\u3000abc \r"), u"abc");
    EXPECT_EQ(Trim(u"   "), u"");
    EXPECT_TRUE(StartsWithNoCase(u"bUFFERS: x", u"Buffers:"));
    // A text shorter than the prefix is no match, even if it agrees as far as it goes.
    EXPECT_FALSE(StartsWithNoCase(u"Buff", u"Buffers:"));
    EXPECT_FALSE(StartsWithNoCase(u"\u0130nput", u"input")); // ASCII folding only
    EXPECT_TRUE(EqualsNoCase(u"settings:", u"Settings:"));
    EXPECT_FALSE(EqualsNoCase(u"Settings: a", u"Settings:"));
}

// One input with the number of characters to be used and the value to be stored.
struct DoubleCase {
    std::u16string_view text;
    size_t read;
    double value;
};

TEST(TextUtil, ReadDoubleLikeWcstod) {
    // Reading stops at the first character that cannot continue the number: "0.00..17" gives 4
    // because a second point cannot follow. An incomplete tail is handed back, so "1e" uses 1
    // character and "0x" reads only the zero. Values out of range become infinite or zero but
    // still use all their characters.
    const DoubleCase cases[] = {
        {u"0.00..17", 4, 0.0},
        {u"17.00 rows", 5, 17.0},
        {u"  -1.5e3x", 8, -1500.0},
        {u"1e", 1, 1.0},
        {u".5", 2, 0.5},
        {u"5.", 2, 5.0},
        {u"+3", 2, 3.0},
        {u"1e+2)", 4, 100.0},
        {u"0x10", 4, 16.0},
        {u"0x", 1, 0.0},
        {u"1e999", 5, HUGE_VAL},
        {u"-1e999", 6, -HUGE_VAL},
        {u"1e-999", 6, 0.0},
        {u"INF", 3, HUGE_VAL},
        {u"\u3000"
         u"2",
         2, 2.0},
        {u"160.025", 7, 160.025},
    };
    for (const DoubleCase &c : cases) {
        // A value that no case expects, so a reader that forgets to store its result is noticed.
        double v = -42.0;
        EXPECT_EQ(ReadDouble(c.text, v), c.read) << ToUtf8(c.text);
        EXPECT_EQ(v, c.value) << ToUtf8(c.text);
    }
    // None of these has a digit where the number needs one; " .e5" has digits only in its
    // exponent.
    for (std::u16string_view bad : {u"", u".", u"-", u"abc", u" .e5", u"--1"}) {
        double v = -42.0;
        EXPECT_EQ(ReadDouble(bad, v), 0u) << ToUtf8(bad);
        EXPECT_EQ(v, -42.0);
    }
    double v = 0;
    EXPECT_EQ(ReadDouble(u"nan", v), 3u);
    // A NaN is not equal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(v));
}

// Exponents beyond the int64 range once overflowed the overflow check itself (found by
// the fuzzer under UBSan); wcstod still gives HUGE_VAL or zero for them.
TEST(TextUtil, ReadDoubleWithExponentBeyondInt64) {
    // Every digit is used up even when the exponent is far out of range. A zero stays zero
    // whatever its exponent. The last two exponents are the int64 limits themselves, where even
    // the small shift from the digits of 0.001 or 123 would overflow a plain sum.
    const DoubleCase cases[] = {
        {u"1e99999999999999999999", 22, HUGE_VAL},    {u"-1e99999999999999999999", 23, -HUGE_VAL},
        {u"1e-99999999999999999999", 23, 0.0},        {u"0.0e33333333333333333333", 24, 0.0},
        {u"0.001e9223372036854775807", 25, HUGE_VAL}, {u"123e-9223372036854775808", 24, 0.0},
    };
    for (const DoubleCase &c : cases) {
        double v = -42.0;
        EXPECT_EQ(ReadDouble(c.text, v), c.read) << ToUtf8(c.text);
        EXPECT_EQ(v, c.value) << ToUtf8(c.text);
    }
}

TEST(TextUtil, ReadInt64LikeWcstoll) {
    struct Case {
        std::u16string_view text;
        size_t read;
        int64_t value;
    };
    // "10.00" stops at the point and gives 10. One past the largest value is held at the maximum,
    // while -9223372036854775808 is exactly the minimum and needs no limiting. Digits beyond the
    // limit still count as read.
    const Case cases[] = {
        {u"1000", 4, 1000},
        {u"10.00", 2, 10},
        {u"-5-3", 2, -5},
        {u" +7", 3, 7},
        {u"9223372036854775807", 19, std::numeric_limits<int64_t>::max()},
        {u"9223372036854775808", 19, std::numeric_limits<int64_t>::max()},
        {u"-9223372036854775808", 20, std::numeric_limits<int64_t>::min()},
        {u"-99999999999999999999999", 24, std::numeric_limits<int64_t>::min()},
    };
    for (const Case &c : cases) {
        int64_t v = -1;
        EXPECT_EQ(ReadInt64(c.text, v), c.read) << ToUtf8(c.text);
        EXPECT_EQ(v, c.value) << ToUtf8(c.text);
    }
    for (std::u16string_view bad : {u"", u".5", u"-", u"--1", u"-.3"}) {
        int64_t v = -1;
        EXPECT_EQ(ReadInt64(bad, v), 0u) << ToUtf8(bad);
        // A lone sign is not used up either, and the old value stays.
        EXPECT_EQ(v, -1);
    }
}

TEST(TextUtil, NumbersIgnoreTheProcessLocale) {
    // Try locales whose decimal point is a comma; with none installed the readers are
    // still checked after setlocale(LC_ALL, "") like the application does at start-up.
    const char *previous = std::setlocale(LC_ALL, nullptr);
    // A copy, because the setlocale calls in the loop may overwrite the returned buffer.
    std::string saved = previous ? previous : "C";
    for (const char *name : {"de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8", ""}) {
        // Null means that the locale is not installed and the current one stays in force.
        if (!std::setlocale(LC_ALL, name))
            continue;
        double v = 0;
        EXPECT_EQ(ReadDouble(u"1.25,5", v), 4u);
        EXPECT_EQ(v, 1.25);
        // A reader that followed a comma locale would use all 4 characters here and give 1.25.
        EXPECT_EQ(ReadDouble(u"1,25", v), 1u);
        EXPECT_EQ(v, 1.0);
    }
    // Always reached, because the checks above are EXPECT and do not leave the test early.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(TextUtil, Utf8RoundTrip) {
    // Mixes ASCII, characters of three bytes in UTF-8, and U+1F600, which takes four bytes there
    // and a surrogate pair in UTF-16.
    const std::u16string text = u"推定 rows \U0001F600 é";
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
}
