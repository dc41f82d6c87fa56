// Which nodes a find matches, ignoring case, and where the next or previous match lies.
#include "windowcore/plan_find.h"

#include "plan/plan_parser.h"
#include "plan/sample_plan.h"

#include <QChar>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vendrel;

namespace {

ParsedPlan Parse(std::u16string_view text) {
    ParsedPlan plan;
    std::u16string error;
    EXPECT_TRUE(ParsePlanText(text, plan, error));
    return plan;
}

struct FindCase {
    const char16_t *text;
    std::vector<NodeIndex> matches;
};

TEST(PlanFind, MatchesInTheSampleByNameNodeLineOrDetailLine) {
    const ParsedPlan plan = Parse(SamplePlanText);
    const FindCase cases[] = {
        // detail lines (Sort Key, Group Key, Hash Cond) and the last scan's name
        {u"book", {1, 2, 4, 5, 6, 9}},
        {u"BOOK", {1, 2, 4, 5, 6, 9}},
        {u"bOoK_iD", {1, 2, 4, 5, 6}},
        {u"seq scan on PUBLIC.book", {9}},
        {u"Seq Scan", {7, 9}},
        {u"hash", {5, 6, 8}},
        {u"heapsort", {1}},                         // only in a detail line
        {u"width=24) (actual", {0, 1, 2, 3, 4, 5}}, // only in node lines
        {u"Rows Removed by Filter: 306667", {7}},
        {u"nothing like this", {}},
        {u"", {}},
    };
    for (const FindCase &c : cases)
        EXPECT_EQ(FindNodes(plan, c.text), c.matches)
            << std::string(QString::fromUtf16(c.text).toStdString());
}

TEST(PlanFind, FoldsCaseBeyondAscii) {
    const ParsedPlan plan = Parse(u"Seq Scan on ＢＯＯＫ  (cost=0.00..1.00 rows=1 width=4)\n"
                                  u"  Filter: (name = 'Ärger')\n");
    EXPECT_EQ(FindNodes(plan, u"ｂｏｏｋ"), std::vector<NodeIndex>{0}); // full-width forms
    EXPECT_EQ(FindNodes(plan, u"äRGER"), std::vector<NodeIndex>{0});
    EXPECT_TRUE(FindNodes(plan, u"book").empty()); // a full-width letter is another letter
    EXPECT_TRUE(FindText(u"k").In(u"\u212A"));     // the Kelvin sign folds to k
}

TEST(PlanFind, TextAtTheEndsAndLongerThanTheHaystack) {
    const FindText needle(u"ab");
    EXPECT_TRUE(needle.In(u"AB"));
    EXPECT_TRUE(needle.In(u"xxAb"));
    EXPECT_TRUE(needle.In(u"aB..."));
    EXPECT_FALSE(needle.In(u"a"));
    EXPECT_FALSE(needle.In(u"a b"));
    EXPECT_FALSE(needle.In(u""));
}

// Long texts are scanned in blocks: a match, a near miss or a folded non-ASCII unit at
// every place in and across the blocks.
TEST(PlanFind, EveryPlaceInALongText) {
    const FindText needle(u"ab");
    const FindText kelvin(u"kb");
    for (size_t at = 0; at + 2 <= 41; ++at) {
        std::u16string text(41, u'x');
        text[at] = u'A';
        EXPECT_FALSE(needle.In(text)) << at;
        text[at + 1] = u'B';
        EXPECT_TRUE(needle.In(text)) << at;
        EXPECT_FALSE(needle.In(std::u16string_view(text).substr(0, at + 1))) << at;
        text[at] = u'\u212A';
        EXPECT_TRUE(kelvin.In(text)) << at;
        EXPECT_FALSE(needle.In(text)) << at;
    }
}

// The reference: every start compared in full, over forms folded unit by unit as the
// find folds them.
bool NaiveIn(std::u16string_view needle, std::u16string_view haystack) {
    const auto fold = [](std::u16string_view text) {
        std::u16string folded;
        for (const char16_t c : text)
            folded.push_back(static_cast<char16_t>(QChar::toCaseFolded(static_cast<char32_t>(c))));
        return folded;
    };
    return fold(haystack).find(fold(needle)) != std::u16string::npos;
}

// Partial matches that fail late and must go on from a shorter prefix of the text (the
// cases a searcher that never looks back gets wrong), mixed case and folded non-ASCII
// units in the middle of a match.
TEST(PlanFind, PartialMatchesGoOnFromTheLongestPrefixThatStillFits) {
    const struct {
        const char16_t *needle;
        const char16_t *haystack;
        bool found;
    } cases[] = {
        {u"aab", u"aaab", true},
        {u"abab", u"abaabab", true},
        {u"ababc", u"abababc", true},
        {u"abcabd", u"abcabcabd", true},
        {u"abcabd", u"abcabcab", false},
        {u"aaaa", u"aaabaaab", false},
        {u"kkb", u"K\u212Akb", true},
        {u"Seq SCAN", u"seq seq scan", true},
        {u"\u00e4\u00e4b", u"\u00c4\u00e4\u00c4b", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindText(c.needle).In(c.haystack), c.found)
            << QString::fromUtf16(c.needle).toStdString() << " in "
            << QString::fromUtf16(c.haystack).toStdString();
}

// Every text up to 5 units and every haystack up to 9 units over a small alphabet that
// folds (a, A, b, the Kelvin sign, k): the same answer as comparing every start in full.
TEST(PlanFind, AgreesWithComparingEveryStartOverASmallAlphabet) {
    const std::u16string alphabet = u"aAb\u212Ak";
    const auto all = [&alphabet](size_t maxLength) {
        std::vector<std::u16string> texts = {u""};
        for (size_t begin = 0; texts.back().size() < maxLength;) {
            const size_t end = texts.size();
            for (size_t i = begin; i < end; ++i)
                for (const char16_t c : alphabet)
                    texts.push_back(texts[i] + c);
            begin = end;
        }
        return texts;
    };
    const std::vector<std::u16string> needles = all(3);
    std::vector<std::u16string> haystacks = all(5);
    // Longer ones too, past the eight-unit blocks.
    for (const char16_t *extra : {u"aaaaAAAAaaab", u"abab\u212Aabab\u212Aab", u"bbbbbbbbbbAk"})
        haystacks.emplace_back(extra);
    size_t compared = 0;
    for (const std::u16string &needle : needles) {
        const FindText text(needle);
        for (const std::u16string &haystack : haystacks) {
            ASSERT_EQ(text.In(haystack), NaiveIn(needle, haystack))
                << QString::fromStdU16String(needle).toStdString() << " in "
                << QString::fromStdU16String(haystack).toStdString();
            ++compared;
        }
    }
    EXPECT_GT(compared, 100000u);
}

// A long text over a long haystack that matches it but for its last unit at every
// start: found or not found, the answer is right (a comparison of every start in full
// would take 10^10 steps here).
TEST(PlanFind, LongTextOverAHaystackThatAlmostMatchesEverywhere) {
    const std::u16string haystack(200000, u'n');
    std::u16string almost(50000, u'N');
    almost += u'x';
    EXPECT_FALSE(FindText(almost).In(haystack));
    EXPECT_TRUE(FindText(almost).In(haystack + u"X"));
    EXPECT_TRUE(FindText(std::u16string(50000, u'N')).In(haystack));
}

// The finder made from a plan finds what FindNodes finds, whether it skips nodes too
// short for the text or, after a text the new one holds, searches only the previous
// matches.
TEST(PlanFind, PlanFinderAgreesWithAFullSearch) {
    // Node lines and Filter lines of lengths around the finder's byte-sized lengths (255).
    std::u16string text = u"Append  (cost=0.00..1.00 rows=1 width=4)\n";
    constexpr size_t kLineFrame = 46;   // "Seq Scan on " and the cost group
    constexpr size_t kFilterFrame = 10; // "Filter: (" and ")"
    for (const size_t length : {200, 254, 255, 256, 257, 300}) {
        text += u"  ->  Seq Scan on " + std::u16string(length - kLineFrame, u'q') +
                u"  (cost=0.00..1.00 rows=1 width=4)\n";
        text += u"        Filter: (" + std::u16string(length - kFilterFrame, u'f') + u")\n";
    }
    text += SamplePlanText;
    const auto plan = std::make_shared<const ParsedPlan>(Parse(text));
    ASSERT_EQ(plan->nodes[1].lineText().size(), 200u);
    ASSERT_EQ(plan->nodes[2].detailLines().front().size(), 254u);

    // Each text of each node whole, one unit longer or shorter, and in upper case.
    std::vector<std::u16string> searches = {u"book", u"BOOK_ID", u"scan", u"zzz", u""};
    for (const PlanNode &node : plan->nodes) {
        std::vector<std::u16string_view> texts = {node.lineText()};
        for (const std::u16string_view line : node.detailLines())
            texts.push_back(line);
        for (const std::u16string_view t : texts) {
            searches.emplace_back(t);
            searches.push_back(std::u16string(t) + u"x");
            searches.push_back(u"x" + std::u16string(t));
            searches.emplace_back(t.substr(1));
            searches.push_back(
                QString::fromStdU16String(std::u16string(t)).toUpper().toStdU16String());
        }
    }
    std::vector<std::vector<NodeIndex>> full;
    for (const std::u16string &search : searches)
        full.push_back(FindNodes(*plan, search));

    const PlanFinder finder(plan);
    for (size_t i = 0; i < searches.size(); ++i) {
        ASSERT_EQ(finder.Find(searches[i]), full[i]) << i << ": " << searches[i].size();
        // Reached from each other search: narrowed where it holds that search, afresh
        // where it does not.
        for (size_t previous = 0; previous < searches.size(); ++previous)
            ASSERT_EQ(finder.FindAfter(searches[i], searches[previous], full[previous]), full[i])
                << previous << " then " << i;
    }
}

TEST(PlanFind, NextAndPreviousWrapAtTheEnds) {
    const std::vector<NodeIndex> matches = {1, 2, 4, 5, 6, 9};
    struct {
        NodeIndex selected;
        bool forward;
        NodeIndex expected;
    } const cases[] = {
        {0, true, 1},  {1, true, 2},  {3, true, 4},  {9, true, 1},  {-1, true, 1},
        {0, false, 9}, {1, false, 9}, {5, false, 4}, {7, false, 6}, {9, false, 6},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NextMatch(matches, c.selected, c.forward), c.expected)
            << "from " << c.selected << (c.forward ? " forward" : " back");
    EXPECT_EQ(NextMatch({}, 3, true), -1);
    EXPECT_EQ(NextMatch({}, 3, false), -1);
    EXPECT_EQ(NextMatch({4}, 4, true), 4);
}

TEST(PlanFind, MatchNumberCountsFromOne) {
    const std::vector<NodeIndex> matches = {1, 2, 4};
    EXPECT_EQ(MatchNumber(matches, 1), 1);
    EXPECT_EQ(MatchNumber(matches, 4), 3);
    EXPECT_EQ(MatchNumber(matches, 3), 0);
    EXPECT_EQ(MatchNumber(matches, 0), 0);
    EXPECT_EQ(MatchNumber(matches, 9), 0);
}

} // namespace
