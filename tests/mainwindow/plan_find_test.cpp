// Which nodes a find matches, ignoring case, and where the next or previous match lies.
#include "mainwindow/plan_find.h"

#include "plan/plan_parser.h"
#include "plan/sample_plan.h"

#include <QString>

#include <gtest/gtest.h>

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
