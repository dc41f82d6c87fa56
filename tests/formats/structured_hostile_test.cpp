// Structured input made to hurt: output bounded over the whole input, repeated keys and
// many documents in linear time, nesting refused before it costs memory, and values that
// keep their line breaks and NULs inside themselves instead of cutting or adding nodes.
#include "formats/plan_input.h"
#include "formats/structured_plans.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"
#include "structured_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vendrel;

namespace {

// What one render call returned and left behind. A fresh one is made for each call, so plans or an
// error of an earlier case cannot be mistaken for those of the next.
struct Rendering {
    bool ok = false;
    std::vector<RenderedPlan> plans;
    std::u16string error;
};

Rendering Render(const std::u16string &input, PlanForm form) {
    Rendering r;
    r.ok = RenderStructuredPlans(input, form, r.plans, r.error);
    return r;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". A line printed twice in a row therefore gives 2.
size_t Count(const std::u16string &text, std::u16string_view what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The bound is on the sum, not on one plan: 12 times 7 MB is about 84 MB, against 64 MiB, which is
// about 67 MB. Any one of these plans would pass alone.
TEST(StructuredHostileInput, OutputIsBoundedOverTheWholeInput) {
    // Each plan renders to about 7 MB; twelve of them pass the bound together.
    std::u16string many = u"[";
    // The comma goes before each plan but the first, which keeps the array valid JSON, so that
    // size is the one reason left to refuse it.
    for (int i = 0; i < 12; ++i)
        many += (i ? u"," : u"") + vendrel_test::DeepJsonQuery(1500);
    many += u"]";
    const Rendering r = Render(many, PlanForm::Json);
    EXPECT_FALSE(r.ok);
    // The first plans fit within the bound, yet they are dropped as well: a failed call hands back
    // no partial list.
    EXPECT_TRUE(r.plans.empty());
    // Just the end of the message is compared, since the place named before it depends on how far
    // the reader got.
    EXPECT_TRUE(r.error.ends_with(u"展開したテキストが 64 MiB を超えます")) << ToUtf8(r.error);

    // Through the reader of a whole input too, which keeps nothing of it.
    const PlanInput input = ReadPlanInput(std::make_shared<const std::u16string>(many));
    EXPECT_TRUE(input.plans.empty());
    EXPECT_FALSE(input.error.empty());
}

TEST(StructuredHostileInput, RepeatedKeysCostLinearTime) {
    // The input is head, then many copies of repeated, then tail. Each expected line is put
    // together from several keys, and the repeated key is one of them, so handling each copy anew
    // could build the line again.
    const struct {
        const char *what;
        PlanForm form;
        std::u16string head, repeated, tail;
        std::u16string_view line;
    } cases[] = {
        {"JSON Sort Method", PlanForm::Json,
         u"{\"Plan\": {\"Node Type\": \"Sort\", \"Sort Space Used\": 25, \"Sort Space Type\": "
         u"\"Memory\"",
         u", \"Sort Method\": \"quicksort\"", u"}}", u"Sort Method: quicksort  Memory: 25kB"},
        {"JSON Hash Buckets", PlanForm::Json,
         u"{\"Plan\": {\"Node Type\": \"Hash\", \"Hash Batches\": 1, \"Original Hash Buckets\": "
         u"4, \"Original Hash Batches\": 1, \"Peak Memory Usage\": 9",
         u", \"Hash Buckets\": 4", u"}}", u"Buckets: 4  Batches: 1  Memory Usage: 9kB"},
        {"XML Cache Hits", PlanForm::Xml,
         u"<explain><Query><Plan><Node-Type>Memoize</Node-Type><Cache-Misses>1</Cache-Misses>"
         u"<Cache-Evictions>0</Cache-Evictions><Cache-Overflows>0</Cache-Overflows>"
         u"<Peak-Memory-Usage>1</Peak-Memory-Usage>",
         u"<Cache-Hits>5</Cache-Hits>", u"</Plan></Query></explain>",
         u"Hits: 5  Misses: 1  Evictions: 0  Overflows: 0  Memory Usage: 1kB"},
        {"YAML Sort Method", PlanForm::Yaml,
         u"- Plan:\n    Node Type: \"Sort\"\n    Sort Space Used: 25\n    Sort Space Type: "
         u"\"Memory\"\n",
         u"    Sort Method: \"quicksort\"\n", u"", u"Sort Method: quicksort  Memory: 25kB"},
    };
    // A refusal is accepted for the YAML case alone. If YAML does render, it has to meet the same
    // checks as JSON and XML.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string input = c.head;
        for (int i = 0; i < 40000; ++i)
            input += c.repeated;
        input += c.tail;
        const Rendering r = Render(input, c.form);
        // YAML refuses a key given twice; the others read it once.
        if (c.form == PlanForm::Yaml && !r.ok)
            continue;
        ASSERT_TRUE(r.ok) << ToUtf8(r.error);
        ASSERT_EQ(r.plans.size(), 1u);
        // Exactly one: 0 would mean that the repeats lost the line, and more than one that a copy
        // of the key printed it again.
        EXPECT_EQ(Count(r.plans[0].text, c.line), 1u);
    }
}

// Each document has its own root element, so the whole input is not one well-formed XML document
// and the reader has to start again 4,000 times. Rescanning the rest of the input at each start
// would make that quadratic.
TEST(StructuredHostileInput, ManyXmlDocumentsInARowReadOnce) {
    const std::u16string document =
        u"<explain xmlns=\"http://www.postgresql.org/2009/explain\">\n  <Query>\n    <Plan>\n"
        u"      <Node-Type>Result</Node-Type>\n      <Startup-Cost>0.00</Startup-Cost>\n"
        u"      <Total-Cost>0.01</Total-Cost>\n      <Plan-Rows>1</Plan-Rows>\n"
        u"      <Plan-Width>4</Plan-Width>\n    </Plan>\n  </Query>\n</explain>\n";
    std::u16string input;
    for (int i = 0; i < 4000; ++i)
        input += document;
    const Rendering r = Render(input, PlanForm::Xml);
    ASSERT_TRUE(r.ok) << ToUtf8(r.error);
    ASSERT_EQ(r.plans.size(), 4000u);
    // The last plan is the one checked, as it shows that nothing was lost, merged or shifted on
    // the way through the 3,999 before it.
    EXPECT_EQ(r.plans[3999].text, u"Result  (cost=0.00..0.01 rows=1 width=4)\n");
}

TEST(StructuredHostileInput, NestingAndEntitiesAreRefusedWithAMessage) {
    // The columns show how early the reader stops. "- Plan: " takes 8 characters, so column 10009
    // comes after 10,000 brackets, long before the 100,000 given. In both DOCTYPE cases column 19
    // is the '[' that opens the declarations, ahead of any entity. In the tab case each tab counts
    // as one column: 8 characters, 89 tabs and {" make 99, and column 100 is the 'o' after the
    // closed string.
    const struct {
        const char *what;
        PlanForm form;
        std::u16string input;
        std::u16string message;
    } cases[] = {
        {"YAML flow nesting", PlanForm::Yaml, u"- Plan: " + std::u16string(100000, u'['),
         u"YAML を読めませんでした (行 1, 列 10009): 入れ子が深すぎます"},
        {"an internal entity", PlanForm::Xml,
         u"<!DOCTYPE explain [<!ENTITY a \"aaaaaaaaaa\">]>\n<explain><Query><Plan>"
         u"<Node-Type>&a;&a;&a;</Node-Type></Plan></Query></explain>",
         u"XML を読めませんでした (行 1, 列 19): DOCTYPE 宣言のある XML は読みません"},
        // The YAML library once wrote past its buffer showing this error, the tabs widened.
        {"YAML with a line of tabs", PlanForm::Yaml,
         u"{\"\uFFFD\uFFFDeuuu" + std::u16string(89, u'\t') + u"{\"ows>\n" +
             std::u16string(50, u'\t') + u"me\"",
         u"YAML を読めませんでした (行 1, 列 100): コンマがありません"},
        {"an external entity", PlanForm::Xml,
         u"<?xml version=\"1.0\"?>\n<!DOCTYPE explain [<!ENTITY e SYSTEM \"/etc/passwd\">]>\n"
         u"<explain><Query><Plan><Node-Type>&e;</Node-Type></Plan></Query></explain>",
         u"XML を読めませんでした (行 2, 列 19): DOCTYPE 宣言のある XML は読みません"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Rendering r = Render(c.input, c.form);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(ToUtf8(r.error), ToUtf8(c.message));
    }
}

TEST(StructuredHostileInput, LineBreaksAndNulsStayInsideTheirValue) {
    // Alone on a line this would read as a plan node, cost group included, so a line break let
    // through from the value would add a node to the plan.
    const std::u16string ghost = u"->  Seq Scan on ghost  (cost=0.00..1.00 rows=1 width=4)";
    // Shown as given; the zero-width space keeps the text parser from taking it for a node.
    const std::u16string shown = u"->  Seq Scan on ghost  (\u200Bcost=0.00..1.00 rows=1 width=4)";
    const struct {
        const char *what;
        PlanForm form;
        std::u16string input;
        std::u16string filter; // the Filter line as rendered
    } cases[] = {
        {"JSON \\n", PlanForm::Json,
         u"{\"Plan\": {\"Node Type\": \"Seq Scan\", \"Relation Name\": \"t\", \"Alias\": \"t\", "
         u"\"Startup Cost\": 0.00, \"Total Cost\": 1.00, \"Plan Rows\": 1, \"Plan Width\": 4, "
         u"\"Filter\": \"(a = 'x\\n" +
             ghost + u"')\"}}",
         u"Filter: (a = 'x\u21B5" + shown + u"')"},
        {"JSON \\r\\n and NUL", PlanForm::Json,
         u"{\"Plan\": {\"Node Type\": \"Seq Scan\", \"Relation Name\": \"t\", \"Alias\": \"t\", "
         u"\"Startup Cost\": 0.00, \"Total Cost\": 1.00, \"Plan Rows\": 1, \"Plan Width\": 4, "
         u"\"Filter\": \"(a = 'x\\u0000y\\r\\n" +
             ghost + u"')\"}}",
         u"Filter: (a = 'x\u2400y\u21B5" + shown + u"')"},
        {"XML &#10;", PlanForm::Xml,
         u"<explain><Query><Plan><Node-Type>Seq Scan</Node-Type><Relation-Name>t</Relation-Name>"
         u"<Alias>t</Alias><Startup-Cost>0.00</Startup-Cost><Total-Cost>1.00</Total-Cost>"
         u"<Plan-Rows>1</Plan-Rows><Plan-Width>4</Plan-Width><Filter>(a = 'x&#10;" +
             ghost + u"')</Filter></Plan></Query></explain>",
         u"Filter: (a = 'x\u21B5" + shown + u"')"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Rendering r = Render(c.input, c.form);
        ASSERT_TRUE(r.ok) << ToUtf8(r.error);
        ASSERT_EQ(r.plans.size(), 1u);
        // The whole text is compared, which also fixes the number of lines at two: the node and
        // its Filter.
        EXPECT_EQ(r.plans[0].text,
                  u"Seq Scan on t  (cost=0.00..1.00 rows=1 width=4)\n  " + c.filter + u"\n");
        ParsedPlan plan;
        std::u16string error;
        ASSERT_TRUE(ParsePlanText(r.plans[0].text, plan, error)) << ToUtf8(error);
        // Reading the text back is the real proof: a ghost taken for a node would make this 2.
        EXPECT_EQ(plan.nodes.size(), 1u);
    }
}

TEST(StructuredHostileInput, AnEmptyXmlListIsAnEmptyList) {
    // The second Group-Key holds nothing but white space. It has to count as a list of no items,
    // neither skipped nor read as a text value of blanks.
    const std::u16string xml =
        u"<explain xmlns=\"http://www.postgresql.org/2009/explain\">\n  <Query>\n    <Plan>\n"
        u"      <Node-Type>Aggregate</Node-Type>\n      <Strategy>Sorted</Strategy>\n"
        u"      <Startup-Cost>0.00</Startup-Cost>\n      <Total-Cost>9.00</Total-Cost>\n"
        u"      <Plan-Rows>5</Plan-Rows>\n      <Plan-Width>12</Plan-Width>\n"
        u"      <Grouping-Sets>\n        <Grouping-Set>\n          <Group-Keys>\n"
        u"            <Group-Key>\n              <Item>region</Item>\n            </Group-Key>\n"
        u"            <Group-Key>\n            </Group-Key>\n          </Group-Keys>\n"
        u"        </Grouping-Set>\n      </Grouping-Sets>\n    </Plan>\n  </Query>\n"
        u"</explain>\n";
    const Rendering r = Render(xml, PlanForm::Xml);
    ASSERT_TRUE(r.ok) << ToUtf8(r.error);
    ASSERT_EQ(r.plans.size(), 1u);
    // The empty list prints as (), the grouping set without columns, and stays after region as in
    // the input.
    EXPECT_EQ(ToUtf8(r.plans[0].text), "GroupAggregate  (cost=0.00..9.00 rows=5 width=12)\n"
                                       "  Group Key: region\n"
                                       "  Group Key: ()\n");
}

// An auto_explain entry whose statement holds a line that looks like a node.
TEST(StructuredHostileInput, AQueryLineThatLooksLikeANodeStaysInTheQuery) {
    // Looks like a node line, cost group included, but sits between quotes in the statement and
    // again in the Filter line of the plan.
    const std::u16string literal = u"'  ->  Seq Scan on t  (cost=0.00..1.00 rows=1 width=4)'";
    // In the second round the statement's last line carries the literal too, so the line just
    // above the real plan also looks like a node.
    for (const std::u16string &lastLine :
         std::vector<std::u16string>{u"  and id > 0", u"  and id > 0 -- " + literal}) {
        const std::u16string log =
            u"2024-05-01 10:00:00.000 UTC [42] LOG:  duration: 0.050 ms  plan:\n"
            u"\tQuery Text: select count(*) from t\n"
            u"\twhere note <> " +
            literal + u"\n\t" + lastLine +
            u"\n"
            u"\tAggregate  (cost=1.00..1.01 rows=1 width=8) (actual time=0.010..0.011 rows=1 "
            u"loops=1)\n"
            u"\t  ->  Seq Scan on t  (cost=0.00..1.00 rows=1 width=0) (actual time=0.001..0.002 "
            u"rows=1 loops=1)\n"
            u"\t        Filter: ((id > 0) AND (note <> " +
            literal + u"::text))\n";
        SCOPED_TRACE(ToUtf8(lastLine));
        const PlanInput input = ReadPlanInput(std::make_shared<const std::u16string>(log));
        ASSERT_TRUE(input.error.empty()) << ToUtf8(input.error);
        ASSERT_EQ(input.plans.size(), 1u);
        // The tab that the log puts before each continued line is gone, while the statement's own
        // line breaks and its two leading blanks remain.
        EXPECT_EQ(input.plans[0].queryText,
                  u"select count(*) from t\nwhere note <> " + literal + u"\n" + lastLine);
        // The view points into the text that input holds, so input has to outlive it. It runs from
        // the plan's start to the end of the text, which is why the check below compares a
        // beginning.
        const std::u16string_view text =
            std::u16string_view(*input.text).substr(input.plans[0].begin);
        EXPECT_TRUE(text.starts_with(u"Aggregate  (cost=1.00..1.01")) << ToUtf8(text);
    }
}

} // namespace
