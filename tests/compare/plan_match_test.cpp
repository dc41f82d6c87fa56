#include "compare/plan_match.h"

#include "bench/plan_generator.h"
#include "compare_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vendrel {
namespace {

struct Pair {
    std::string name; // e.g. "hashjoin_off.pg15"
    std::string kind; // "same" or "changed"
};

// Every pair captured on the conformance servers, as the capture script listed them.
std::vector<Pair> CapturedPairs() {
    std::vector<Pair> pairs;
    for (const char *major : {"15", "18"}) {
        std::istringstream list(ReadFixture(std::string("pairs.pg") + major + ".tsv"));
        std::string line;
        while (std::getline(list, line)) {
            const size_t tab = line.find('\t');
            if (tab != std::string::npos)
                pairs.push_back({line.substr(0, tab) + ".pg" + major, line.substr(tab + 1)});
        }
    }
    return pairs;
}

struct Loaded {
    ParsedPlan before;
    ParsedPlan after;
    PlanMatch match;
};

Loaded Load(const std::string &pair) {
    Loaded loaded{ParseFixture(pair + ".before.txt"), ParseFixture(pair + ".after.txt"), {}};
    loaded.match = MatchPlans(loaded.before, loaded.after);
    return loaded;
}

// Each node of both trees stands in exactly one row; a pair's two sides agree; removed and
// added rows have one side only.
void ExpectWellFormed(const Loaded &loaded, const std::string &pair) {
    std::vector<int> beforeSeen(loaded.before.nodes.size()), afterSeen(loaded.after.nodes.size());
    for (const MatchRow &row : loaded.match.rows) {
        if (row.before >= 0) {
            ++beforeSeen[row.before];
            EXPECT_EQ(loaded.match.afterOf[row.before], row.after) << pair;
        }
        if (row.after >= 0) {
            ++afterSeen[row.after];
            EXPECT_EQ(loaded.match.beforeOf[row.after], row.before) << pair;
        }
        EXPECT_EQ(row.kind == MatchKind::Removed, row.after < 0) << pair;
        EXPECT_EQ(row.kind == MatchKind::Added, row.before < 0) << pair;
    }
    for (size_t i = loaded.before.rootIndex; i < beforeSeen.size(); ++i)
        EXPECT_EQ(beforeSeen[i], 1) << pair << " before node " << i;
    for (size_t i = loaded.after.rootIndex; i < afterSeen.size(); ++i)
        EXPECT_EQ(afterSeen[i], 1) << pair << " after node " << i;
}

int CountName(const ParsedPlan &plan, std::u16string_view name) {
    int count = 0;
    for (const PlanNode &node : plan.nodes)
        count += node.name() == name;
    return count;
}

NodeIndex FindName(const ParsedPlan &plan, std::u16string_view name) {
    for (const PlanNode &node : plan.nodes)
        if (node.name() == name)
            return node.index;
    return -1;
}

TEST(PlanMatchTest, CapturedPairsMatchAsTheirKindRequires) {
    const std::vector<Pair> pairs = CapturedPairs();
    ASSERT_GE(pairs.size(), 30u);
    for (const Pair &pair : pairs) {
        const Loaded loaded = Load(pair.name);
        ExpectWellFormed(loaded, pair.name);
        if (pair.kind == "same") {
            // Same shape: node for node, in order, nothing changed.
            ASSERT_EQ(loaded.before.nodes.size(), loaded.after.nodes.size()) << pair.name;
            ASSERT_EQ(loaded.match.rows.size(), loaded.before.nodes.size()) << pair.name;
            for (size_t i = 0; i < loaded.match.rows.size(); ++i) {
                const MatchRow &row = loaded.match.rows[i];
                EXPECT_EQ(row.before, static_cast<NodeIndex>(i)) << pair.name;
                EXPECT_EQ(row.after, static_cast<NodeIndex>(i)) << pair.name;
                EXPECT_EQ(row.kind, MatchKind::Same) << pair.name << " row " << i;
            }
            continue;
        }
        // A changed plan: every scan that both plans have once, unchanged, is matched to
        // its namesake.
        int scans = 0;
        for (const PlanNode &node : loaded.before.nodes) {
            const std::u16string_view name = node.name();
            if (name.find(u"Scan") == std::u16string_view::npos ||
                CountName(loaded.before, name) != 1 || CountName(loaded.after, name) != 1)
                continue;
            ++scans;
            EXPECT_EQ(loaded.match.afterOf[node.index], FindName(loaded.after, name))
                << pair.name << ": " << ToUtf8(name);
        }
        EXPECT_GT(scans + static_cast<int>(loaded.match.rows.size()), 0) << pair.name;
    }
}

// What each planner change does to the plan, told by the rows of the nodes it touched.
TEST(PlanMatchTest, ChangedStepsAreReportedAsTheyHappened) {
    struct Case {
        std::string pair;
        std::u16string beforeName; // empty for an added node
        std::u16string afterName;  // empty for a removed node
        MatchKind kind;
    };
    const std::vector<Case> cases = {
        {"hashjoin_off.pg15", u"Hash Join", u"Merge Join", MatchKind::Changed},
        {"hashjoin_off.pg15", u"Seq Scan on customers c",
         u"Index Scan using customers_pkey on customers c", MatchKind::Changed},
        {"hashjoin_off.pg15", u"Hash", u"", MatchKind::Removed},
        {"indexscan_off.pg15", u"Index Scan using orders_pkey on orders",
         u"Bitmap Heap Scan on orders", MatchKind::Changed},
        {"indexscan_off.pg15", u"", u"Bitmap Index Scan on orders_pkey", MatchKind::Added},
        {"memoize_off.pg15", u"Memoize", u"", MatchKind::Removed},
        {"memoize_off.pg15", u"Index Scan using regions_pkey on regions r",
         u"Index Scan using regions_pkey on regions r", MatchKind::Same},
        {"order_added.pg15", u"", u"Sort", MatchKind::Added},
        {"order_added.pg15", u"HashAggregate", u"HashAggregate", MatchKind::Same},
    };
    for (const Case &c : cases) {
        const Loaded loaded = Load(c.pair);
        const NodeIndex b = c.beforeName.empty() ? -1 : FindName(loaded.before, c.beforeName);
        const NodeIndex a = c.afterName.empty() ? -1 : FindName(loaded.after, c.afterName);
        ASSERT_TRUE(b >= 0 || a >= 0) << c.pair;
        bool found = false;
        for (const MatchRow &row : loaded.match.rows)
            if ((b >= 0 && row.before == b) || (b < 0 && row.after == a)) {
                found = true;
                EXPECT_EQ(row.before, b) << c.pair << " " << ToUtf8(c.beforeName);
                EXPECT_EQ(row.after, a) << c.pair << " " << ToUtf8(c.afterName);
                EXPECT_EQ(row.kind, c.kind) << c.pair << " " << ToUtf8(c.beforeName);
            }
        EXPECT_TRUE(found) << c.pair;
    }
}

// An added node stands right after the row of the node it follows in the after plan: a
// Sort put on top comes first, and the rest keeps the before plan's order.
TEST(PlanMatchTest, AddedNodesStandWhereTheAfterPlanHasThem) {
    const Loaded loaded = Load("order_added.pg15");
    ASSERT_FALSE(loaded.match.rows.empty());
    EXPECT_EQ(loaded.match.rows[0].after, 0);
    EXPECT_EQ(loaded.match.rows[0].kind, MatchKind::Added);
    EXPECT_EQ(loaded.match.rows[1].before, 0);
    EXPECT_EQ(loaded.match.rows[1].depth, 0);
}

// Twelve partitions read with pruning, all fifty without: each partition's scan matches the
// scan of that partition, though the planner numbered its alias by its place among those
// read ("rental_history_p25 rental_history_1" before, "... rental_history_25" after).
TEST(PlanMatchTest, PartitionsMatchByRelationWhateverTheirAliasNumber) {
    for (const char *pair : {"partition_pruning_off.pg15", "partition_pruning_off.pg18"}) {
        const Loaded loaded = Load(pair);
        ExpectWellFormed(loaded, pair);
        const auto partitionOf = [](const PlanNode &node) {
            const std::u16string_view name = node.name();
            const size_t on = name.find(u" on rental_history_p");
            return on == std::u16string_view::npos
                       ? std::u16string_view()
                       : name.substr(on + 4, name.find(u' ', on + 4) - on - 4);
        };
        std::map<std::u16string_view, NodeIndex> afterScans;
        for (const PlanNode &node : loaded.after.nodes)
            if (!partitionOf(node).empty())
                afterScans[partitionOf(node)] = node.index;
        ASSERT_EQ(afterScans.size(), 50u) << pair;
        int matched = 0;
        for (const PlanNode &node : loaded.before.nodes) {
            const std::u16string_view partition = partitionOf(node);
            if (partition.empty())
                continue;
            ++matched;
            ASSERT_TRUE(afterScans.contains(partition)) << pair;
            EXPECT_EQ(loaded.match.afterOf[node.index], afterScans[partition])
                << pair << ": " << ToUtf8(node.name());
        }
        EXPECT_EQ(matched, 12) << pair;
        int same = 0, added = 0, removed = 0;
        for (const MatchRow &row : loaded.match.rows) {
            same += row.kind == MatchKind::Same;
            added += row.kind == MatchKind::Added;
            removed += row.kind == MatchKind::Removed;
        }
        // The Aggregate, the Append and the twelve scans; the other 38 partitions added.
        EXPECT_EQ(same, 14) << pair;
        EXPECT_EQ(added, 38) << pair;
        EXPECT_EQ(removed, 0) << pair;
    }
}

// One scan before, one after: whether they are the same scan, the same relation read
// another way, or unrelated. Only a number the planner puts on an alias
// ("<alias>_<number>") is left out; a user's aliases keep telling scans apart.
TEST(PlanMatchTest, AnAliasNumberMadeUpByThePlannerIsLeftOut) {
    struct Case {
        std::u16string before;
        std::u16string after;
        MatchKind kind; // Removed: not matched
    };
    const std::vector<Case> cases = {
        {u"Seq Scan on rental_history_p3 rental_history_1",
         u"Seq Scan on rental_history_p3 rental_history_39", MatchKind::Same},
        {u"Index Scan using rental_history_p3_pkey on rental_history_p3 rental_history_1",
         u"Index Scan using rental_history_p3_pkey on rental_history_p3 rental_history_39",
         MatchKind::Same},
        {u"Seq Scan on rental_history_p3 rh_1", u"Seq Scan on rental_history_p3 rh_12",
         MatchKind::Same},
        {u"Seq Scan on \"Rental History_p3\" \"Rental History_1\"",
         u"Seq Scan on \"Rental History_p3\" \"Rental History_39\"", MatchKind::Same},
        // The second read of a table is named after the first, which has no alias.
        {u"Seq Scan on orders orders_1", u"Seq Scan on orders", MatchKind::Same},
        {u"Seq Scan on rental_history_p3 rental_history_1",
         u"Index Scan using rental_history_p3_pkey on rental_history_p3 rental_history_39",
         MatchKind::Changed},
        {u"Seq Scan on orders o", u"Index Scan using orders_pkey on orders o", MatchKind::Changed},
        // Another partition under the same made-up alias is another scan.
        {u"Seq Scan on rental_history_p3 rental_history_1",
         u"Seq Scan on rental_history_p4 rental_history_1", MatchKind::Removed},
        {u"Seq Scan on rental_history_p3 rental_history_1",
         u"Seq Scan on rental_history_p4 rental_history_39", MatchKind::Removed},
        // Aliases the user wrote.
        {u"Seq Scan on orders o", u"Seq Scan on orders x", MatchKind::Removed},
        {u"Seq Scan on orders o1", u"Seq Scan on orders o2", MatchKind::Removed},
        {u"Seq Scan on orders _1", u"Seq Scan on orders _2", MatchKind::Removed},
        {u"Seq Scan on orders_1", u"Seq Scan on orders_2", MatchKind::Removed},
    };
    const std::u16string figures = u"  (cost=0.00..1.00 rows=1 width=4)\n";
    for (const Case &c : cases) {
        const PlanMatch match =
            MatchPlans(ParseOrFail(c.before + figures), ParseOrFail(c.after + figures));
        // An unmatched after root is added ahead of the before root's row.
        const MatchRow &row = match.rows.back();
        ASSERT_EQ(row.before, 0);
        EXPECT_EQ(row.kind, c.kind) << ToUtf8(c.before) << " / " << ToUtf8(c.after);
        EXPECT_EQ(match.afterOf[0], c.kind == MatchKind::Removed ? -1 : 0) << ToUtf8(c.before);
    }
}

// The same names pair first: three reads of one table keep their own partners though the
// after plan lists them in another order, and only the one left unnamed is paired
// without its number.
TEST(PlanMatchTest, ExactNamesPairBeforeNamesWithoutTheirNumber) {
    const ParsedPlan before =
        ParseOrFail(u"Append  (cost=0.00..3.00 rows=3 width=4)\n"
                    u"  ->  Seq Scan on orders orders_1  (cost=0.00..1.00 rows=1 width=4)\n"
                    u"  ->  Seq Scan on orders orders_2  (cost=0.00..1.00 rows=1 width=4)\n"
                    u"  ->  Seq Scan on orders orders_3  (cost=0.00..1.00 rows=1 width=4)\n");
    const ParsedPlan after =
        ParseOrFail(u"Append  (cost=0.00..3.00 rows=3 width=4)\n"
                    u"  ->  Seq Scan on orders orders_2  (cost=0.00..1.00 rows=1 width=4)\n"
                    u"  ->  Seq Scan on orders orders_4  (cost=0.00..1.00 rows=1 width=4)\n"
                    u"  ->  Seq Scan on orders orders_1  (cost=0.00..1.00 rows=1 width=4)\n");
    const PlanMatch match = MatchPlans(before, after);
    EXPECT_EQ(match.afterOf, (std::vector<NodeIndex>{0, 3, 1, 2}));
    for (const MatchRow &row : match.rows)
        EXPECT_EQ(row.kind, MatchKind::Same);
}

// Subplans match by the role their line names, even when the other plan lists them in
// another order; plain children by their place.
TEST(PlanMatchTest, SubplansMatchByTheirRole) {
    const ParsedPlan before =
        ParseOrFail(u"Seq Scan on t  (cost=0.00..10.00 rows=1 width=4)\n"
                    u"  Filter: ((SubPlan 1) > (SubPlan 2))\n"
                    u"  SubPlan 1\n"
                    u"    ->  Aggregate  (cost=1.00..1.01 rows=1 width=4)\n"
                    u"          ->  Seq Scan on a  (cost=0.00..1.00 rows=1 width=4)\n"
                    u"  SubPlan 2\n"
                    u"    ->  Aggregate  (cost=1.00..1.01 rows=1 width=4)\n"
                    u"          ->  Seq Scan on b  (cost=0.00..1.00 rows=1 width=4)\n");
    const ParsedPlan after = ParseOrFail(
        u"Seq Scan on t  (cost=0.00..10.00 rows=1 width=4)\n"
        u"  Filter: ((SubPlan 1) > (SubPlan 2))\n"
        u"  SubPlan 2\n"
        u"    ->  Aggregate  (cost=1.00..1.01 rows=1 width=4)\n"
        u"          ->  Index Only Scan using b_pkey on b  (cost=0.00..1.00 rows=1 width=4)\n"
        u"  SubPlan 1\n"
        u"    ->  Aggregate  (cost=1.00..1.01 rows=1 width=4)\n"
        u"          ->  Seq Scan on a  (cost=0.00..1.00 rows=1 width=4)\n");
    const PlanMatch match = MatchPlans(before, after);
    EXPECT_EQ(match.afterOf, (std::vector<NodeIndex>{0, 3, 4, 1, 2}));
    EXPECT_EQ(match.rows[4].kind, MatchKind::Changed); // Seq Scan on b -> Index Only Scan on b
}

// Nothing to compare with: every node of the other side is removed or added.
TEST(PlanMatchTest, AnEmptySideLeavesTheOtherUnmatched) {
    const ParsedPlan plan = ParseOrFail(u"Result  (cost=0.00..0.01 rows=1 width=4)\n");
    const ParsedPlan empty;
    const PlanMatch removed = MatchPlans(plan, empty);
    ASSERT_EQ(removed.rows.size(), 1u);
    EXPECT_EQ(removed.rows[0].kind, MatchKind::Removed);
    const PlanMatch added = MatchPlans(empty, plan);
    ASSERT_EQ(added.rows.size(), 1u);
    EXPECT_EQ(added.rows[0].kind, MatchKind::Added);
}

// A text of two plans shows the last one only; the first plan's nodes stand in no row.
TEST(PlanMatchTest, OnlyTheLastOfSeveralPlansIsCompared) {
    const ParsedPlan before = ParseOrFail(u"Seq Scan on a  (cost=0.00..1.00 rows=1 width=4)\n"
                                          u"Seq Scan on b  (cost=0.00..1.00 rows=1 width=4)\n");
    const ParsedPlan after = ParseOrFail(u"Seq Scan on b  (cost=0.00..2.00 rows=1 width=4)\n");
    const PlanMatch match = MatchPlans(before, after);
    ASSERT_EQ(match.rows.size(), 1u);
    EXPECT_EQ(match.rows[0].before, 1);
    EXPECT_EQ(match.rows[0].after, 0);
    EXPECT_EQ(match.rows[0].kind, MatchKind::Same);
    EXPECT_EQ(match.afterOf[0], -1);
}

// The deepest chains and widest Appends match without recursion and without searching
// all siblings for each sibling.
TEST(PlanMatchTest, DeepAndWidePlansMatchWhole) {
    for (const std::u16string &text :
         {GenerateDeepChain(4000), GenerateWidePlan(20001, 200), GenerateLargePlan(4u << 20)}) {
        const ParsedPlan plan = ParseOrFail(text);
        const PlanMatch match = MatchPlans(plan, plan);
        ASSERT_EQ(match.rows.size(), plan.nodes.size() - plan.rootIndex);
        for (const MatchRow &row : match.rows) {
            ASSERT_EQ(row.before, row.after);
            ASSERT_EQ(row.kind, MatchKind::Same);
        }
    }
}

} // namespace
} // namespace vendrel
