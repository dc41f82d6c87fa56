// Structured plans read as data: the keys of every object may come in any order (a jsonb
// column sorts them by length, jq -S by name, a script appends its own), and the text is
// the one the server prints for the same plan.
#include "formats/structured_plans.h"
#include "plan/text_util.h"
#include "structured_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vendrel;

namespace {

using vendrel_test::StructuredFixture;

// The text of the only plan of input; fails the test when there is not exactly one.
std::string Text(const std::u16string &input, PlanForm form) {
    std::vector<RenderedPlan> plans;
    std::u16string error;
    // EXPECT and not ASSERT: the fatal macros return without a value and so do not compile in a
    // function that returns a string.
    EXPECT_TRUE(RenderStructuredPlans(input, form, plans, error)) << ToUtf8(error);
    EXPECT_EQ(plans.size(), 1u);
    // With no plan, plans[0] would be out of bounds. The empty string lets the caller go on to its
    // own comparison, in a test that has already failed.
    return plans.size() == 1 ? ToUtf8(plans[0].text) : std::string();
}

TEST(StructuredKeyOrder, ReorderedJsonRendersAsTheServersOrder) {
    // Where serverText is given, the expected text is the server's own. Where it is empty,
    // original names the file in the server's key order that is rendered instead, so those cases
    // prove that the orders agree with each other.
    const struct {
        const char *base;
        const char *original;
        const char *serverText; // empty: compared with the original's rendering
    } cases[] = {
        {"pg15.hash_join.verbose", "json.psql", "pg15.hash_join.verbose.txt"},
        {"pg18.initplan_subplan.plain", "json.bare", "pg18.initplan_subplan.plain.txt"},
        {"pg18.gather.analyze_buffers", "json.bare", ""},
        {"pg15.gather.analyze_buffers", "json.bare", ""},
    };
    for (const auto &c : cases) {
        const std::string base = c.base;
        // The first character decides: an empty name starts with its terminator. For
        // pg18.gather.analyze_buffers the expected text is then the rendering of
        // pg18.gather.analyze_buffers.json.bare.
        const std::string expected =
            *c.serverText ? ToUtf8(StructuredFixture(c.serverText))
                          : Text(StructuredFixture(base + "." + c.original), PlanForm::Json);
        for (const char *order : {"jsonb", "sorted"}) {
            SCOPED_TRACE(base + " " + order);
            const std::u16string input = StructuredFixture(base + ".json." + order);
            // Detection is checked on the reordered input as well, since another key may now stand
            // where "Plan" used to.
            EXPECT_EQ(DetectStructuredForm(input), PlanForm::Json);
            EXPECT_EQ(Text(input, PlanForm::Json), expected);
        }
    }
}

// The name serves as relation and alias alike, so the line reads "Seq Scan on a" with no alias
// after it. It is pasted in unescaped and must hold no quote or backslash. extra has to bring its
// own leading comma.
std::u16string Scan(const std::u16string &name, const std::u16string &extra) {
    return u"{\"Node Type\": \"Seq Scan\", \"Relation Name\": \"" + name + u"\", \"Alias\": \"" +
           name + u"\", \"Startup Cost\": 0.00, \"Total Cost\": 1.00, \"Plan Rows\": 1, " +
           u"\"Plan Width\": 4" + extra + u"}";
}

// The caller supplies the commas: before has to end with one, and after has to start with one or
// be empty. With head and a comma before and late after, the result is {"Plan": {head, "Plans":
// [children], "Subplans Removed": 3}}.
std::u16string Append(const std::u16string &before, const std::u16string &children,
                      const std::u16string &after) {
    return u"{\"Plan\": {" + before + u"\"Plans\": [" + children + u"]" + after + u"}}";
}

// A node's detail lines stand above its children in the text. When such a key arrives after
// "Plans", the children's text has to wait for it or the line would land below them.
TEST(StructuredKeyOrder, KeysAfterTheChildrenStillComeFirst) {
    const std::u16string head = u"\"Node Type\": \"Append\", \"Startup Cost\": 0.00, "
                                u"\"Total Cost\": 2.00, \"Plan Rows\": 2, \"Plan Width\": 4";
    // The leading comma lets the same string follow either head or the closing bracket of the
    // children.
    const std::u16string late = u", \"Subplans Removed\": 3";
    std::u16string many;
    // The names run from t0 to t2999, so children that were lost or swapped would change the text.
    // At some 58 characters a line this makes about 170 kB.
    for (int i = 0; i < 3000; ++i)
        many += (i ? u", " : u"") + Scan(u"t" + FromUtf8(std::to_string(i)), u"");
    const struct {
        const char *what;
        std::u16string children;
    } cases[] = {
        {"a small plan", Scan(u"a", u"") + u", " + Scan(u"b", u", \"Filter\": \"(x > 1)\"")},
        // Larger than what the writer holds back before handing text on.
        {"a plan of 3,000 nodes", many},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The usual order, with the late key ahead of the children, gives the text to match.
        const std::string expected =
            Text(Append(head + late + u", ", c.children, u""), PlanForm::Json);
        // Checks the reference itself first. Without this, two renderings that both dropped or
        // misplaced the line would still agree.
        ASSERT_NE(expected.find("  Subplans Removed: 3\n  ->  Seq Scan"), std::string::npos);
        EXPECT_EQ(Text(Append(head + u", ", c.children, late), PlanForm::Json), expected);
    }
}

// A chain of Limit nodes whose children come before their own keys, as in jsonb.
std::u16string DeepChildrenFirst(int levels, bool childrenFirst) {
    const std::u16string own = u"\"Node Type\": \"Limit\", \"Startup Cost\": 0.00, \"Total "
                               u"Cost\": 1.00, \"Plan Rows\": 1, \"Plan Width\": 4";
    std::u16string s;
    // With childrenFirst just the openings are written here, and each node's own keys follow in
    // the second loop, after its child is closed. One level gives {"Plans": [scan], own}, or {own,
    // "Plans": [scan]} in the usual order.
    for (int i = 0; i < levels; ++i)
        s += childrenFirst ? u"{\"Plans\": [" : u"{" + own + u", \"Plans\": [";
    s += Scan(u"t", u"");
    for (int i = 0; i < levels; ++i)
        s += childrenFirst ? u"], " + own + u"}" : u"]}";
    return u"[{\"Plan\": " + s + u"}]";
}

// With the children first, 3,000 nodes are open before the type of any Limit is known, so the
// reader must keep them all waiting without a call per level. At 6 columns of indent a level the
// text is about 27 MB, below the 64 MiB bound.
TEST(StructuredKeyOrder, DeepPlansWithChildrenFirstRenderWithoutRecursion) {
    const std::string expected = Text(DeepChildrenFirst(3000, false), PlanForm::Json);
    EXPECT_EQ(Text(DeepChildrenFirst(3000, true), PlanForm::Json), expected);
}

TEST(StructuredKeyOrder, YamlAndXmlInAnyOrder) {
    // Written out by hand and shared by both forms, so an error common to the two readers would
    // show as well.
    const std::string expected = "Hash Join  (cost=1.00..9.00 rows=5 width=8)\n"
                                 "  Hash Cond: (a.id = b.id)\n"
                                 "  ->  Seq Scan on a  (cost=0.00..4.00 rows=5 width=4)\n"
                                 "        Filter: (x > 1)\n"
                                 "  ->  Hash  (cost=1.00..1.00 rows=1 width=4)\n"
                                 "        Buckets: 1024  Batches: 1  Memory Usage: 9kB\n"
                                 "        ->  Seq Scan on b  (cost=0.00..1.00 rows=1 width=4)\n";
    // The top node and the Hash both open with "Plans", and all nodes but the inner scan of b give
    // their type last. The original bucket and batch numbers equal the current ones, so the
    // Buckets line shows each number once.
    const std::u16string yaml =
        u"---\n- Plan:\n    Plans:\n      - Filter: \"(x > 1)\"\n        Alias: \"a\"\n"
        u"        Plan Rows: 5\n        Plan Width: 4\n        Total Cost: 4.00\n"
        u"        Startup Cost: 0.00\n        Relation Name: \"a\"\n"
        u"        Node Type: \"Seq Scan\"\n"
        u"      - Plans:\n          - Total Cost: 1.00\n            Node Type: \"Seq Scan\"\n"
        u"            Startup Cost: 0.00\n            Plan Rows: 1\n            Plan Width: 4\n"
        u"            Relation Name: \"b\"\n            Alias: \"b\"\n"
        u"        Peak Memory Usage: 9\n        Original Hash Batches: 1\n"
        u"        Hash Batches: 1\n        Original Hash Buckets: 1024\n"
        u"        Hash Buckets: 1024\n        Plan Width: 4\n        Plan Rows: 1\n"
        u"        Total Cost: 1.00\n        Startup Cost: 1.00\n        Node Type: \"Hash\"\n"
        u"    Hash Cond: \"(a.id = b.id)\"\n    Join Type: \"Inner\"\n    Plan Width: 8\n"
        u"    Plan Rows: 5\n    Total Cost: 9.00\n    Startup Cost: 1.00\n"
        u"    Node Type: \"Hash Join\"\n";
    // The form has to be recognised past the leading --- marker.
    EXPECT_EQ(DetectStructuredForm(yaml), PlanForm::Yaml);
    EXPECT_EQ(Text(yaml, PlanForm::Yaml), expected);

    // The same tree as the YAML, in yet another key order. The filter is written with &gt; and has
    // to come out as a plain >.
    const std::u16string xml =
        u"<explain xmlns=\"http://www.postgresql.org/2009/explain\"><Query><Plan><Plans>"
        u"<Plan><Filter>(x &gt; 1)</Filter><Alias>a</Alias><Plan-Rows>5</Plan-Rows>"
        u"<Plan-Width>4</Plan-Width><Total-Cost>4.00</Total-Cost>"
        u"<Startup-Cost>0.00</Startup-Cost><Relation-Name>a</Relation-Name>"
        u"<Node-Type>Seq Scan</Node-Type></Plan>"
        u"<Plan><Plans><Plan><Total-Cost>1.00</Total-Cost><Node-Type>Seq Scan</Node-Type>"
        u"<Startup-Cost>0.00</Startup-Cost><Plan-Rows>1</Plan-Rows><Plan-Width>4</Plan-Width>"
        u"<Relation-Name>b</Relation-Name><Alias>b</Alias></Plan></Plans>"
        u"<Peak-Memory-Usage>9</Peak-Memory-Usage><Hash-Buckets>1024</Hash-Buckets>"
        u"<Original-Hash-Batches>1</Original-Hash-Batches><Hash-Batches>1</Hash-Batches>"
        u"<Original-Hash-Buckets>1024</Original-Hash-Buckets><Plan-Width>4</Plan-Width>"
        u"<Plan-Rows>1</Plan-Rows><Total-Cost>1.00</Total-Cost>"
        u"<Startup-Cost>1.00</Startup-Cost><Node-Type>Hash</Node-Type></Plan></Plans>"
        u"<Hash-Cond>(a.id = b.id)</Hash-Cond><Join-Type>Inner</Join-Type>"
        u"<Plan-Width>8</Plan-Width><Plan-Rows>5</Plan-Rows><Total-Cost>9.00</Total-Cost>"
        u"<Startup-Cost>1.00</Startup-Cost><Node-Type>Hash Join</Node-Type></Plan></Query>"
        u"</explain>";
    EXPECT_EQ(Text(xml, PlanForm::Xml), expected);
}

// The summary after the plan keeps the server's order, whatever the document's.
TEST(StructuredKeyOrder, SummaryLinesInTheServersOrder) {
    // The plan itself comes last and the JIT block first, with its inner keys shuffled too.
    // Generation is an object where the other timings are numbers: its Total becomes the main
    // figure and its Deform goes in brackets.
    const std::u16string json =
        u"{\"JIT\": {\"Timing\": {\"Total\": 9.0, \"Emission\": 4.0, \"Inlining\": 0.0, "
        u"\"Generation\": {\"Total\": 2.0, \"Deform\": 0.5}, \"Optimization\": 3.0}, "
        u"\"Options\": {\"Deforming\": true, \"Inlining\": false, \"Expressions\": true, "
        u"\"Optimization\": false}, \"Functions\": 3}, \"Execution Time\": 12.5, "
        u"\"Planning Time\": 0.25, \"Plan\": {\"Plan Width\": 4, \"Node Type\": \"Result\", "
        u"\"Plan Rows\": 1, \"Total Cost\": 0.01, \"Startup Cost\": 0.00}}";
    // JIT has to land between the planning and the execution time. The numbers keep the digits
    // they were given: 9.0 stays 9.0 and 0.25 is not rounded.
    EXPECT_EQ(Text(json, PlanForm::Json),
              "Result  (cost=0.00..0.01 rows=1 width=4)\n"
              "Planning Time: 0.25 ms\n"
              "JIT:\n"
              "  Functions: 3\n"
              "  Options: Inlining false, Optimization false, Expressions true, Deforming true\n"
              "  Timing: Generation 2.0 ms (Deform 0.5 ms), Inlining 0.0 ms, Optimization 3.0 "
              "ms, Emission 4.0 ms, Total 9.0 ms\n"
              "Execution Time: 12.5 ms\n");
}

} // namespace
