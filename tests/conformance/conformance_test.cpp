// Checks the parser against live PostgreSQL servers: every TEXT capture of the query set
// must give the tree that the same server printed as JSON.
#include "capture_files.h"
#include "captures_dir.h"
#include "expected_differences.h"
#include "plan_comparison.h"

#include "analysis/node_advice.h"
#include "analysis/node_report.h"
#include "analysis/root_assessment.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace conformance;
using vendrel::ParsedPlan;
using vendrel::ParsePlanText;

namespace {

// The outcome of one parse. Look at ok first: the tests read plan after a success, and error after
// a failure.
struct Parsed {
    bool ok = false;
    std::u16string error;
    ParsedPlan plan;
};

std::filesystem::path CapturePath(const std::string &query, const std::string &file) {
    return CapturesDir() / query / file;
}

// Reads one TEXT capture and parses it. The file name is put together from the variant and the
// form, so "analyze" and "psql" lead to analyze.psql.txt in the query's folder. A missing file
// throws from ReadFileBytes, while text that does not parse is reported through ok and error.
Parsed ParseCapture(const std::string &query, const std::string &variant, const std::string &form) {
    Parsed p;
    const std::u16string text =
        vendrel::FromUtf8(ReadFileBytes(CapturePath(query, variant + "." + form + ".txt")));
    p.ok = ParsePlanText(text, p.plan, p.error);
    return p;
}

// Each finding starts with a line break and an indent, so the list stands below the message that
// gtest prints for the failed check.
std::string JoinFindings(const std::vector<std::string> &findings) {
    std::string all;
    for (const std::string &f : findings)
        all += "\n  " + f;
    return all;
}

// Guards the other tests: they loop over ListQueries, and a loop such as the one in
// TextTreeMatchesJsonTree would pass without checking anything if the directory were empty.
TEST(ServerCaptures, EveryQueryWasCaptured) {
    // This has to stop the test, because ListQueries iterates the directory and directory_iterator
    // throws when the path does not exist.
    ASSERT_TRUE(std::filesystem::is_directory(CapturesDir())) << CapturesDir();
    const std::vector<std::string> queries = ListQueries(CapturesDir());
    EXPECT_GE(queries.size(), 25u);
    // FindExpectedDifference matches by exact folder name, so an entry whose query was renamed or
    // dropped would otherwise never apply to anything.
    for (const ExpectedDifference &d : ExpectedDifferences())
        EXPECT_NE(std::find(queries.begin(), queries.end(), d.query), queries.end()) << d.query;
}

TEST(ServerCaptures, TextTreeMatchesJsonTree) {
    for (const std::string &query : ListQueries(CapturesDir())) {
        const ExpectedDifference *expected = FindExpectedDifference(query);
        for (const std::string &variant : kComparedVariants) {
            // Both text forms of a variant are held against the same JSON tree, so it is read once
            // per variant.
            const std::vector<JsonNode> json = ReadJsonTree(CapturePath(query, variant + ".tree"));
            for (const std::string &form : kTextForms) {
                SCOPED_TRACE(query + "/" + variant + "." + form);
                const Parsed p = ParseCapture(query, variant, form);
                // ASSERT leaves the whole test, so the queries after a failed parse are not
                // checked. Findings go through EXPECT instead, and a run reports the differences
                // of all the queries it reaches.
                ASSERT_TRUE(p.ok) << vendrel::ToUtf8(p.error);
                const std::vector<std::string> findings =
                    CompareWithJson(p.plan, json, IsAnalyzeVariant(variant), expected);
                EXPECT_TRUE(findings.empty()) << JoinFindings(findings);
            }
        }
    }
}

TEST(ServerCaptures, PsqlFormGivesTheBareTree) {
    for (const std::string &query : ListQueries(CapturesDir())) {
        for (const std::string &variant : kComparedVariants) {
            SCOPED_TRACE(query + "/" + variant);
            const Parsed bare = ParseCapture(query, variant, "bare");
            const Parsed psql = ParseCapture(query, variant, "psql");
            // Both plans are needed before they can be compared. The bare plan goes first below,
            // because CompareForms expects the second one to be indented one column deeper.
            ASSERT_TRUE(bare.ok && psql.ok);
            const std::vector<std::string> findings = CompareForms(bare.plan, psql.plan);
            EXPECT_TRUE(findings.empty()) << JoinFindings(findings);
        }
    }
}

// Settings and planning time belong to the plan as a whole and must not end up among a node's
// detail lines. Output and Buffers lines belong to single nodes, and there it is enough that some
// node of the plan has them.
TEST(ServerCaptures, SectionsLandInTheirFields) {
    for (const std::string &query : ListQueries(CapturesDir())) {
        for (const std::string &form : kTextForms) {
            SCOPED_TRACE(query + "." + form);
            const Parsed verbose = ParseCapture(query, "verbose_settings", form);
            ASSERT_TRUE(verbose.ok);
            EXPECT_TRUE(verbose.plan.settings.starts_with(u"Settings: "));
            EXPECT_TRUE(verbose.plan.planningTime.starts_with(u"Planning Time: "));
            bool anyOutput = false;
            for (const vendrel::PlanNode &n : verbose.plan.nodes) {
                anyOutput = anyOutput || !n.outputLines().empty();
                // The plan fields above could be filled while the same line was also left with a
                // node, so every detail line is searched as well. The match ignores case and wants
                // no space after the colon, which makes it wider than the starts_with checks.
                for (std::u16string_view line : n.detailLines()) {
                    EXPECT_FALSE(vendrel::StartsWithNoCase(line, u"Settings:"))
                        << vendrel::ToUtf8(line);
                    EXPECT_FALSE(vendrel::StartsWithNoCase(line, u"Planning Time:"))
                        << vendrel::ToUtf8(line);
                }
            }
            EXPECT_TRUE(anyOutput) << "VERBOSE prints Output lines";

            const Parsed buffers = ParseCapture(query, "analyze_buffers", form);
            ASSERT_TRUE(buffers.ok);
            bool anyBuffers = false;
            // Keeps the first hit: once anyBuffers is true, the remaining nodes cannot turn it
            // back.
            for (const vendrel::PlanNode &n : buffers.plan.nodes)
                anyBuffers = anyBuffers || !n.bufferLines().empty();
            EXPECT_TRUE(anyBuffers) << "every query reads a table, so some node shows Buffers";
        }
    }
}

// Without costs no node line holds "(cost=", so the parser has nothing to recognise and must fail
// with its fixed message and no nodes. The exception is a query whose own text contains that
// literal, which is marked by costsOffParses.
TEST(ServerCaptures, CostsOffFailsWithTheParserMessage) {
    for (const std::string &query : ListQueries(CapturesDir())) {
        const ExpectedDifference *expected = FindExpectedDifference(query);
        for (const std::string &form : kTextForms) {
            SCOPED_TRACE(query + "/costs_off." + form);
            const Parsed p = ParseCapture(query, "costs_off", form);
            if (expected && expected->costsOffParses) {
                ASSERT_TRUE(p.ok);
                std::vector<std::string> findings;
                // RealNodes leaves out the nodes that start with the phantom prefix, so an empty
                // result means that no true plan line was taken for a node.
                EXPECT_TRUE(RealNodes(p.plan, expected, findings).empty())
                    << "only the phantom nodes may come out";
                continue;
            }
            EXPECT_FALSE(p.ok);
            EXPECT_EQ(p.error, vendrel::kParseFailedMessage);
            EXPECT_TRUE(p.plan.nodes.empty());
        }
    }
}

// The counterpart of TextTreeMatchesJsonTree, which merely tolerates the listed differences. Here
// each one has to show up in every compared variant and form, so an entry that the parser has
// outgrown makes the test fail.
TEST(ServerCaptures, ExpectedDifferencesStillOccur) {
    for (const ExpectedDifference &d : ExpectedDifferences()) {
        for (const std::string &variant : kComparedVariants) {
            for (const std::string &form : kTextForms) {
                SCOPED_TRACE(std::string(d.query) + "/" + variant + "." + form + ": " +
                             std::string(d.reason));
                const Parsed p = ParseCapture(std::string(d.query), variant, form);
                ASSERT_TRUE(p.ok);
                std::vector<std::string> findings;
                const size_t real = RealNodes(p.plan, &d, findings).size();
                EXPECT_TRUE(findings.empty()) << JoinFindings(findings);
                // If a plan parses to two nodes and one is the phantom Filter line, real is 1 and
                // 2 > 1 holds. Were the Filter line no longer taken for a node, both counts would
                // be 1 and the check would fail.
                EXPECT_GT(p.plan.nodes.size(), real) << "the difference no longer occurs";
            }
        }
    }
}

// Runs the analysis over real plans. It asks for a total that is not negative, a root assessment
// that is not empty and a report that opens with the node's own text; what the advice says is not
// compared.
TEST(ServerCaptures, AnalysisRunsOnEveryNode) {
    const std::vector<std::string> variants = {"plain", "analyze", "analyze_buffers",
                                               "verbose_settings"};
    for (const std::string &query : ListQueries(CapturesDir())) {
        for (const std::string &variant : variants) {
            for (const std::string &form : kTextForms) {
                SCOPED_TRACE(query + "/" + variant + "." + form);
                const Parsed p = ParseCapture(query, variant, form);
                ASSERT_TRUE(p.ok);
                // The total belongs to the whole plan, so it is worked out once and handed to the
                // advice of each node.
                const double total = vendrel::PlanTotalMs(p.plan);
                EXPECT_GE(total, 0.0);
                EXPECT_FALSE(vendrel::BuildRootAssessment(p.plan).empty());
                for (const vendrel::PlanNode &n : p.plan.nodes) {
                    // The result is dropped on purpose: the call only has to get through every
                    // captured node without throwing.
                    vendrel::BuildNodeAdvice(n, total);
                    // The report starts with the node's detail text, which starts with its name.
                    EXPECT_TRUE(
                        vendrel::BuildNodeReport(p.plan, n.index).starts_with(n.detailText()));
                }
            }
        }
    }
}

// The query set is only worth as much as the plan shapes it reaches; a server whose
// planner chose differently must not quietly drop one.
struct PlanShape {
    const char *what;
    std::function<bool(const std::vector<JsonNode> &tree, const JsonNode &n)> matches;
};

bool HasChild(const std::vector<JsonNode> &tree, const JsonNode &n,
              const std::function<bool(const JsonNode &)> &pred) {
    // The index comes from the node's address, so n must be a reference into tree and not a copy.
    // The node at tree[2] gives 2, and its children are the nodes whose parent is 2.
    const int32_t self = static_cast<int32_t>(&n - tree.data());
    for (const JsonNode &c : tree)
        if (c.parent == self && pred(c))
            return true;
    return false;
}

const JsonNode *ParentOf(const std::vector<JsonNode> &tree, const JsonNode &n) {
    // The root has parent -1 and gives nullptr, so callers test the pointer before they use it.
    // Any other parent is an index into the same tree that n belongs to.
    return n.parent < 0 ? nullptr : &tree[n.parent];
}

bool IsType(const JsonNode &n, const char *type) {
    return n.nodeType == type;
}

// Looks for each shape in the ANALYZE trees of all queries together; one matching node anywhere is
// enough. The shapes are taken from the JSON, so a parser error cannot hide or fake one.
TEST(ServerCaptures, QuerySetReachesEveryPlanShape) {
    using Tree = std::vector<JsonNode>;
    const std::vector<PlanShape> shapes = {
        {"seq scan with filter",
         [](const Tree &, const JsonNode &n) {
             return IsType(n, "Seq Scan") && !n.filter.empty();
         }},
        {"index scan", [](const Tree &, const JsonNode &n) { return IsType(n, "Index Scan"); }},
        {"index-only scan",
         [](const Tree &, const JsonNode &n) { return IsType(n, "Index Only Scan"); }},
        {"bitmap heap scan over BitmapOr",
         [](const Tree &t, const JsonNode &n) {
             // The match is made on the BitmapOr and looks upwards, so a BitmapOr below another
             // bitmap node does not count.
             const JsonNode *p = ParentOf(t, n);
             return IsType(n, "BitmapOr") && p && IsType(*p, "Bitmap Heap Scan");
         }},
        {"nested loop with more than 10 loops",
         [](const Tree &t, const JsonNode &n) {
             // The loop count is read from a child, because it is the inner side that a nested
             // loop runs again for each outer row. A count of 10 is not enough, and a missing one
             // counts as 0.
             return IsType(n, "Nested Loop") && HasChild(t, n, [](const JsonNode &c) {
                        return c.actualLoops.value_or(0) > 10;
                    });
         }},
        {"hash join", [](const Tree &, const JsonNode &n) { return IsType(n, "Hash Join"); }},
        {"merge join", [](const Tree &, const JsonNode &n) { return IsType(n, "Merge Join"); }},
        {"anti join",
         [](const Tree &, const JsonNode &n) {
             return n.joinType.find("Anti") != std::string::npos;
         }},
        {"semi join",
         [](const Tree &, const JsonNode &n) {
             return n.joinType.find("Semi") != std::string::npos;
         }},
        {"top-N sort",
         [](const Tree &, const JsonNode &n) { return n.sortMethod == "top-N heapsort"; }},
        {"external sort on disk",
         [](const Tree &, const JsonNode &n) {
             // The method alone is matched by its start, as PostgreSQL has both "external sort"
             // and "external merge".
             return n.sortMethod.starts_with("external") && n.sortSpaceType == "Disk";
         }},
        {"incremental sort",
         [](const Tree &, const JsonNode &n) { return IsType(n, "Incremental Sort"); }},
        {"hash aggregate",
         [](const Tree &, const JsonNode &n) {
             return IsType(n, "Aggregate") && n.strategy == "Hashed";
         }},
        {"group aggregate",
         [](const Tree &, const JsonNode &n) {
             return IsType(n, "Aggregate") && n.strategy == "Sorted";
         }},
        {"window function", [](const Tree &, const JsonNode &n) { return IsType(n, "WindowAgg"); }},
        {"materialised CTE",
         [](const Tree &, const JsonNode &n) {
             // A recursive CTE carries a "CTE " name on its Recursive Union node. That node is
             // excluded here so that it cannot stand in for a plain CTE; it has its own entry
             // below.
             return n.subplanName.starts_with("CTE ") && !IsType(n, "Recursive Union");
         }},
        {"recursive CTE",
         [](const Tree &, const JsonNode &n) { return IsType(n, "Recursive Union"); }},
        {"InitPlan",
         [](const Tree &, const JsonNode &n) {
             // PostgreSQL gives CTE subplans the relationship "InitPlan" as well, so the name is
             // checked too, which keeps a CTE from satisfying this shape.
             return n.parentRelationship == "InitPlan" && n.subplanName.starts_with("InitPlan");
         }},
        {"SubPlan",
         [](const Tree &, const JsonNode &n) { return n.parentRelationship == "SubPlan"; }},
        {"Append over partitions",
         [](const Tree &t, const JsonNode &n) {
             // Asking for a "Member" child leaves out an InitPlan that merely hangs on the Append.
             return IsType(n, "Append") && HasChild(t, n, [](const JsonNode &c) {
                        return c.parentRelationship == "Member";
                    });
         }},
        {"Merge Append over partitions",
         [](const Tree &, const JsonNode &n) { return IsType(n, "Merge Append"); }},
        {"Gather with workers",
         [](const Tree &, const JsonNode &n) {
             // Workers can be planned and still not start, so the launched count decides; a
             // missing count is taken as 0.
             return IsType(n, "Gather") && n.workersLaunched.value_or(0) > 0;
         }},
        {"Gather Merge with workers",
         [](const Tree &, const JsonNode &n) {
             return IsType(n, "Gather Merge") && n.workersLaunched.value_or(0) > 0;
         }},
        {"Memoize", [](const Tree &, const JsonNode &n) { return IsType(n, "Memoize"); }},
        {"never-executed node", [](const Tree &, const JsonNode &n) { return n.actualLoops == 0; }},
        {"LATERAL subquery run once per outer row",
         [](const Tree &t, const JsonNode &n) {
             // The Limit has to sit directly under the Nested Loop and run more than once. A Limit
             // above the join, or one that ran a single time, is not a subquery repeated per outer
             // row.
             const JsonNode *p = ParentOf(t, n);
             return IsType(n, "Limit") && p && IsType(*p, "Nested Loop") &&
                    n.actualLoops.value_or(0) > 1;
         }},
        {"DML", [](const Tree &, const JsonNode &n) { return IsType(n, "ModifyTable"); }},
    };
    // All trees are loaded before the search, since every shape goes through all of them.
    std::vector<Tree> trees;
    for (const std::string &query : ListQueries(CapturesDir()))
        trees.push_back(ReadJsonTree(CapturePath(query, "analyze.tree")));
    for (const PlanShape &shape : shapes) {
        bool found = false;
        for (const Tree &tree : trees)
            for (const JsonNode &n : tree)
                found = found || shape.matches(tree, n);
        EXPECT_TRUE(found) << "no captured plan has a " << shape.what;
    }

    // The trigger of the DML query fires under ANALYZE; its line follows the plan.
    const Parsed dml = ParseCapture("dml_with_trigger", "analyze", "bare");
    ASSERT_TRUE(dml.ok);
    bool trigger = false;
    // Any node may hold the trigger line; the test does not say which one, only that the line was
    // not lost.
    for (const vendrel::PlanNode &n : dml.plan.nodes)
        for (std::u16string_view line : n.detailLines())
            trigger = trigger || line.starts_with(u"Trigger accounts_audit");
    EXPECT_TRUE(trigger);
}

} // namespace
