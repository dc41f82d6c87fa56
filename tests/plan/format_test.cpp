/*
 * Checks the printf-like formatter for UTF-16 text: integers, rounding, special values, unknown
 * conversions and independence from the C locale.
 */
#include "plan/format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

using namespace vendrel;

TEST(Format, ConversionsAsPrintfWritesThem) {
    EXPECT_EQ(Format(u"%d nodes parsed. %s %s", 10, u"a", u""), u"10 nodes parsed. a ");
    EXPECT_EQ(Format(u"%lld|%lld", int64_t{-9223372036854775807 - 1}, int64_t{42}),
              u"-9223372036854775808|42");
    EXPECT_EQ(Format(u"%.3f ms", 160.025), u"160.025 ms");
    EXPECT_EQ(Format(u"約 %.0f%%", 90.99), u"約 91%");
    EXPECT_EQ(Format(u"%.1f", 0.05), u"0.1"); // 0.05 is stored just above the half
    EXPECT_EQ(Format(u"%.0f|%.0f|%.0f", 0.5, 1.5, 2.5), u"0|2|2"); // ties to even, like glibc
    EXPECT_EQ(Format(u"%.2f", -0.0), u"-0.00");
    EXPECT_EQ(Format(u"%.3f", HUGE_VAL), u"inf");
    EXPECT_EQ(Format(u"%.2f", 1e20), u"100000000000000000000.00");
    EXPECT_EQ(Format(u"100%% %q"), u"100% %q"); // unknown conversions stay as written
}

TEST(Format, FixedPointIgnoresTheProcessLocale) {
    // Copied into a string because later setlocale calls may overwrite the returned buffer, and
    // the old locale has to be restored at the end for the tests that follow.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char *name : {"de_DE.UTF-8", "fr_FR.UTF-8", ""}) {
        // Locales that are not installed are skipped; the empty name selects the environment's
        // own.
        if (!std::setlocale(LC_ALL, name))
            continue;
        EXPECT_EQ(Format(u"%.3f", 10.362), u"10.362");
    }
    std::setlocale(LC_ALL, saved.c_str());
}
