// The structured readers: real server output in each form renders to the server's text,
// several plans stay several, deep plans render without recursion, and bad input gets a
// one-line message that names the form and the place.
#include "formats/structured_plans.h"
#include "formats/structured_readers.h"
#include "formats/structured_text_writer.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"
#include "structured_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace vendrel;

namespace {

// Shortens the calls below; the name is passed on unchanged.
std::u16string Fixture(const std::string &name) {
    return vendrel_test::StructuredFixture(name);
}

// Result of one call to the reader that collects plans in a vector. ok, plans and error are kept
// together because a failure is checked on all three.
struct Rendering {
    bool ok = false;
    std::vector<RenderedPlan> plans;
    std::u16string error;
};

// Takes a view, so both the string literals in the case tables and whole fixtures can be passed
// without a copy made here.
Rendering Render(std::u16string_view input, PlanForm form) {
    Rendering r;
    r.ok = RenderStructuredPlans(input, form, r.plans, r.error);
    return r;
}

// A statement's JSON, YAML and XML share one text file, so the three forms are also held to the
// same result as one another.
struct FixtureCase {
    const char *file;
    PlanForm form;
    const char *text; // the server's text output of the same statement
};

TEST(StructuredPlans, ServerOutputRendersToTheServersText) {
    const FixtureCase cases[] = {
        {"pg15.hash_join.verbose.json.psql", PlanForm::Json, "pg15.hash_join.verbose.txt"},
        {"pg15.hash_join.verbose.yaml.bare", PlanForm::Yaml, "pg15.hash_join.verbose.txt"},
        {"pg15.hash_join.verbose.xml.psql", PlanForm::Xml, "pg15.hash_join.verbose.txt"},
        {"pg18.initplan_subplan.plain.json.bare", PlanForm::Json,
         "pg18.initplan_subplan.plain.txt"},
        {"pg18.initplan_subplan.plain.yaml.psql", PlanForm::Yaml,
         "pg18.initplan_subplan.plain.txt"},
        {"pg18.initplan_subplan.plain.xml.bare", PlanForm::Xml, "pg18.initplan_subplan.plain.txt"},
    };
    for (const FixtureCase &c : cases) {
        SCOPED_TRACE(c.file);
        const std::u16string input = Fixture(c.file);
        // Detection runs on the same input first, psql's table layout included, because a wrong
        // form would send good input to the wrong reader.
        EXPECT_EQ(DetectStructuredForm(input), c.form);
        const Rendering r = Render(input, c.form);
        ASSERT_TRUE(r.ok) << ToUtf8(r.error);
        ASSERT_EQ(r.plans.size(), 1u);
        EXPECT_EQ(ToUtf8(r.plans[0].text), ToUtf8(Fixture(c.text)));
        // These outputs carry no statement, so the query text has to be empty and not filled from
        // some other key.
        EXPECT_TRUE(r.plans[0].queryText.empty());
    }
}

TEST(StructuredPlans, AnalyzeOf18KeepsFractionalRowsAndParallelNames) {
    const Rendering r = Render(Fixture("pg18.gather.analyze_buffers.json.bare"), PlanForm::Json);
    ASSERT_TRUE(r.ok) << ToUtf8(r.error);
    ASSERT_EQ(r.plans.size(), 1u);
    // The rendered text is parsed again, so the checks below look at the nodes that the rest of
    // the program would see, not at the raw string.
    ParsedPlan plan;
    std::u16string error;
    ASSERT_TRUE(ParsePlanText(r.plans[0].text, plan, error));
    ASSERT_EQ(plan.nodes.size(), 4u);
    EXPECT_EQ(plan.nodes[0].name(), u"Finalize Aggregate");
    // The two decimals must survive: rows=1.00 shortened to rows=1 would no longer be the text of
    // this server.
    EXPECT_TRUE(plan.nodes[0].lineText().ends_with(u" rows=1.00 loops=1)"));
    EXPECT_EQ(plan.nodes[1].name(), u"Gather");
    EXPECT_EQ(plan.nodes[2].name(), u"Partial Aggregate");
    EXPECT_EQ(plan.nodes[3].name(), u"Parallel Seq Scan on orders");
    // Nodes are numbered in the order of their lines, so 2 is the Partial Aggregate. This shows
    // that the indent written is one the parser turns back into the right parent.
    EXPECT_EQ(plan.nodes[3].parentIndex, 2);
    // The field holds the whole line, label included. The value is a measured time, so just the
    // label is compared.
    EXPECT_TRUE(plan.planningTime.starts_with(u"Planning Time: "));
    EXPECT_TRUE(plan.executionTime.starts_with(u"Execution Time: "));
}

TEST(StructuredPlans, DetectionLooksAtTheStartOnly) {
    // The inputs break off after a few characters, so none of them could be parsed whole: the form
    // has to be told from the opening alone. The psql heading proves nothing by itself, as it
    // stands above text plans too, and what follows it decides.
    const struct {
        const char16_t *input;
        std::optional<PlanForm> form;
    } cases[] = {
        {u"[\n  {\n    \"Plan\": {", PlanForm::Json},
        {u"\xFEFF\n  {\"Query Text\": \"select 1\", \"Plan\": {", PlanForm::Json},
        {u"     QUERY PLAN\n---------------\n [            +\n   {", PlanForm::Json},
        {u"QUERY PLAN\n[\n  {", PlanForm::Json}, // psql -A: heading, no dashes
        {u"- Plan: \n    Node Type: \"Result\"", PlanForm::Yaml},
        {u"Query Text: \"select 1\"\nPlan: \n  Node Type: \"Result\"", PlanForm::Yaml},
        {u"<explain xmlns=\"http://www.postgresql.org/2009/explain\">", PlanForm::Xml},
        {u"<?xml version=\"1.0\"?>\n<explain>", PlanForm::Xml},
        {u"Seq Scan on t  (cost=0.00..1.00 rows=1 width=4)", std::nullopt},
        {u"   QUERY PLAN\n-------------\n Result  (cost=0.00..0.01 rows=1 width=4)", std::nullopt},
        // The text form of an auto_explain entry is not YAML.
        {u"Query Text: select 1\nResult  (cost=0.00..0.01 rows=1 width=4)", std::nullopt},
        {u"", std::nullopt},
        {u"QUERY PLAN", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(ToUtf8(c.input));
        // nullopt is a result in its own right here, expected for a text plan, for empty input and
        // for a heading with nothing below it.
        EXPECT_EQ(DetectStructuredForm(c.input), c.form);
    }
}

// Documents that merely follow one another form no valid whole, so the reader has to find where
// each ends and carry on with the next, over row counts, timing lines and repeated headings.
TEST(StructuredPlans, SeveralPlansInOneInputStaySeparate) {
    // The first plan is the same hash join in each case below, whatever the form, so one expected
    // text serves them all.
    const std::u16string text = Fixture("pg15.hash_join.verbose.txt");
    const std::u16string psqlJson = Fixture("pg15.hash_join.verbose.json.psql");
    const std::u16string bareYaml = Fixture("pg15.hash_join.verbose.yaml.bare");
    const std::u16string psqlXml = Fixture("pg15.hash_join.verbose.xml.psql");
    const std::u16string bareXml = Fixture("pg18.initplan_subplan.plain.xml.bare");
    const std::u16string bareJson = Fixture("pg18.initplan_subplan.plain.json.bare");
    const struct {
        const char *what;
        std::u16string input;
        PlanForm form;
    } cases[] = {
        {"psql results pasted in a row", psqlJson + u"\n" + psqlJson, PlanForm::Json},
        {"psql results with timing lines",
         psqlJson + u"Time: 1.234 ms\n" + psqlJson + u"Time: 0.9 ms\n", PlanForm::Json},
        {"bare JSON documents in a row", psqlJson + bareJson, PlanForm::Json},
        {"YAML results in a row", bareYaml + bareYaml, PlanForm::Yaml},
        {"XML documents in a row", psqlXml + bareXml, PlanForm::Xml},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Rendering r = Render(c.input, c.form);
        ASSERT_TRUE(r.ok) << ToUtf8(r.error);
        ASSERT_EQ(r.plans.size(), 2u);
        // The first plan must be complete and must not have taken in anything of the second. The
        // second is covered by the count alone.
        EXPECT_EQ(r.plans[0].text, text);
    }

    // Two plans in one array, the other way for an input to hold several.
    const Rendering array = Render(
        u"[{\"Plan\": {\"Node Type\": \"Result\", \"Startup Cost\": 0.00, \"Total Cost\": 0.01, "
        u"\"Plan Rows\": 1, \"Plan Width\": 4}},\n {\"Plan\": {\"Node Type\": \"Seq Scan\", "
        u"\"Relation Name\": \"t\", \"Alias\": \"x\", \"Startup Cost\": 0.00, \"Total Cost\": "
        u"35.50, \"Plan Rows\": 2550, \"Plan Width\": 4}}]",
        PlanForm::Json);
    ASSERT_TRUE(array.ok) << ToUtf8(array.error);
    ASSERT_EQ(array.plans.size(), 2u);
    EXPECT_EQ(array.plans[0].text, u"Result  (cost=0.00..0.01 rows=1 width=4)\n");
    // The alias x differs from the relation t and is therefore printed. With equal names the line
    // would read "Seq Scan on t".
    EXPECT_EQ(array.plans[1].text, u"Seq Scan on t x  (cost=0.00..35.50 rows=2550 width=4)\n");
}

// auto_explain writes the statement and the plan without EXPLAIN's list of queries.
TEST(StructuredPlans, AutoExplainEntryKeepsItsQueryText) {
    // The same entry in three forms. Each lacks a wrapper that EXPLAIN output has: the array in
    // JSON, the leading dash in YAML, the Query element in XML. The statement's line break is an
    // escape in JSON and YAML but a real one in XML.
    const struct {
        PlanForm form;
        const char16_t *input;
    } cases[] = {
        {PlanForm::Json,
         u"{\"Query Text\": \"select 1;\\nselect 2;\", \"Plan\": {\"Node Type\": \"Result\", "
         u"\"Parallel Aware\": false, \"Startup Cost\": 0.00, \"Total Cost\": 0.01, \"Plan "
         u"Rows\": 1, \"Plan Width\": 4, \"Actual Startup Time\": 0.001, \"Actual Total Time\": "
         u"0.002, \"Actual Rows\": 1.00, \"Actual Loops\": 1}}"},
        {PlanForm::Yaml,
         u"Query Text: \"select 1;\\nselect 2;\"\nPlan: \n  Node Type: \"Result\"\n  Parallel "
         u"Aware: "
         u"false\n  Startup Cost: 0.00\n  Total Cost: 0.01\n  Plan Rows: 1\n  Plan Width: 4\n  "
         u"Actual Startup Time: 0.001\n  Actual Total Time: 0.002\n  Actual Rows: 1.00\n  Actual "
         u"Loops: 1\n"},
        {PlanForm::Xml,
         u"<explain xmlns=\"http://www.postgresql.org/2009/explain\">\n  <Query-Text>select "
         u"1;\nselect 2;</Query-Text>\n  <Plan>\n    <Node-Type>Result</Node-Type>\n    "
         u"<Parallel-Aware>false</Parallel-Aware>\n    <Startup-Cost>0.00</Startup-Cost>\n    "
         u"<Total-Cost>0.01</Total-Cost>\n    <Plan-Rows>1</Plan-Rows>\n    "
         u"<Plan-Width>4</Plan-Width>\n    <Actual-Startup-Time>0.001</Actual-Startup-Time>\n    "
         u"<Actual-Total-Time>0.002</Actual-Total-Time>\n    <Actual-Rows>1.00</Actual-Rows>\n    "
         u"<Actual-Loops>1</Actual-Loops>\n  </Plan>\n</explain>\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(ToUtf8(c.input));
        EXPECT_EQ(DetectStructuredForm(c.input), c.form);
        const Rendering r = Render(c.input, c.form);
        ASSERT_TRUE(r.ok) << ToUtf8(r.error);
        ASSERT_EQ(r.plans.size(), 1u);
        // The text is decoded and otherwise left alone: a real line break, both statements and
        // both semicolons.
        EXPECT_EQ(r.plans[0].queryText, u"select 1;\nselect 2;");
        // All three forms have to give this one line, with rows=1.00 in the actual part while the
        // estimate stays rows=1.
        EXPECT_EQ(r.plans[0].text, u"Result  (cost=0.00..0.01 rows=1 width=4) (actual "
                                   u"time=0.001..0.002 rows=1.00 loops=1)\n");
    }
}

// The helper yields a single query, and the brackets make it the list that EXPLAIN prints.
std::u16string DeepJson(int levels) {
    return u"[" + vendrel_test::DeepJsonQuery(levels) + u"]";
}

// Each level writes its own keys and leaves Plans and Plan open; the second loop closes them from
// the inside out. With one level the result is a Limit whose only child is the Result.
std::u16string DeepXml(int levels) {
    std::u16string s = u"<explain><Query><Plan>";
    for (int i = 0; i < levels; ++i)
        s += u"<Node-Type>Limit</Node-Type><Startup-Cost>0.00</Startup-Cost><Total-Cost>1.00</"
             u"Total-Cost><Plan-Rows>1</Plan-Rows><Plan-Width>4</Plan-Width><Plans><Plan>";
    s += u"<Node-Type>Result</Node-Type>";
    for (int i = 0; i < levels; ++i)
        s += u"</Plan></Plans>";
    return s + u"</Plan></Query></explain>";
}

// Depth in YAML is made of blanks, so the input grows with the square of the levels. At 300 levels
// the innermost node has its key after 1,204 blanks, and the whole comes to about 1 MB.
std::u16string DeepYaml(int levels) {
    std::u16string s = u"- Plan:\n";
    std::u16string first(4, u' '); // what stands before a node's first key
    // Column of the current node's keys. first and pad have to be equally wide, or the keys after
    // the first would not belong to the same mapping.
    size_t indent = 4;
    for (int i = 0; i < levels; ++i) {
        const std::u16string pad(indent, u' ');
        s += first + u"Node Type: \"Limit\"\n" + pad + u"Startup Cost: 0.00\n" + pad +
             u"Total Cost: 1.00\n" + pad + u"Plan Rows: 1\n" + pad + u"Plan Width: 4\n" + pad +
             u"Plans:\n";
        // The dash stands two columns to the right of the Plans key. With indent 4 this is 6
        // blanks and "- ", 8 characters in all, which matches the indent of 8 set on the next
        // line.
        first = std::u16string(indent + 2, u' ') + u"- ";
        indent += 4;
    }
    return s + first + u"Node Type: \"Result\"\n";
}

// A reader, writer or parser that called itself once per level would use stack in step with the
// depth. The input is rendered and then parsed again, so both directions are covered.
TEST(StructuredPlans, DeepPlansRenderWithoutRecursion) {
    const struct {
        PlanForm form;
        std::u16string input;
        int levels;
    } cases[] = {
        {PlanForm::Json, DeepJson(3000), 3000},
        {PlanForm::Xml, DeepXml(3000), 3000},
        {PlanForm::Yaml, DeepYaml(300), 300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.levels);
        const Rendering r = Render(c.input, c.form);
        ASSERT_TRUE(r.ok) << ToUtf8(r.error);
        ASSERT_EQ(r.plans.size(), 1u);
        ParsedPlan plan;
        std::u16string error;
        ASSERT_TRUE(ParsePlanText(r.plans[0].text, plan, error));
        // The innermost Result has no cost group, so it is a detail line of the last Limit.
        ASSERT_EQ(plan.nodes.size(), static_cast<size_t>(c.levels));
        // Each node must hang from the one before it, which makes the plan a single chain. Node 0
        // is the root and is left out. ASSERT stops at the first broken link instead of reporting
        // thousands.
        for (size_t i = 1; i < plan.nodes.size(); ++i)
            ASSERT_EQ(plan.nodes[i].parentIndex, static_cast<NodeIndex>(i - 1));
    }
}

// The input itself is far smaller than the limit; the indent is what swells the text. Depth alone
// is no reason to refuse, as 3,000 levels render to about 27 MB and pass.
TEST(StructuredPlans, TextBeyondTheInputLimitIsRefused) {
    // 6,000 levels indent their last lines by 36,000 columns: about 100 MB of text.
    const Rendering r = Render(DeepJson(6000), PlanForm::Json);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.plans.empty());
    // The column is left open: it depends on where the output crosses the limit, and a small
    // change in the text written would move it.
    EXPECT_TRUE(r.error.starts_with(u"JSON を読めませんでした (行 1, 列 ")) << ToUtf8(r.error);
    EXPECT_TRUE(r.error.ends_with(u"): 展開したテキストが 64 MiB を超えます")) << ToUtf8(r.error);
}

TEST(StructuredPlans, BadInputGetsOneLineNamingFormAndPlace) {
    // Nests an array inside a value, which is a different matter from deep plans. 44 characters
    // stand before the first bracket, so column 109 in the expected message comes after 64
    // brackets, well short of the 100 given.
    std::u16string deepValue = u"[{\"Plan\": {\"Node Type\": \"Result\", \"Output\": ";
    for (int i = 0; i < 100; ++i)
        deepValue += u"[";
    // The place is where the reader can first be sure. A missing key is known when its object
    // ends: {"a": 1} is reported at column 8, its closing brace, and the XML node without a type
    // at column 49, its end tag. Lines and columns count from 1.
    const struct {
        PlanForm form;
        std::u16string input;
        const char16_t *message;
    } cases[] = {
        // Truncated.
        {PlanForm::Json, u"[\n  {\n    \"Plan\": {\n      \"Node Type\": \"Result\"",
         u"JSON を読めませんでした (行 4, 列 27): 途中で終わっています ('}' がありません)"},
        {PlanForm::Xml, u"<explain>\n  <Query>\n    <Plan>\n      <Node-Type>Result</Node-Type>",
         u"XML を読めませんでした (行 4, 列 36): 途中で終わっています"},
        {PlanForm::Yaml, u"- Plan: \n    Node Type: \"Result",
         u"YAML を読めませんでした (行 2, 列 17): 引用符が閉じないまま終わっています"},
        // A psql-aligned result: the place is counted in the input as the user gave it.
        {PlanForm::Json,
         u"   QUERY PLAN\n--------------\n [           +\n   {         +\n     \"Plan\": ]\n(1 "
         u"row)\n",
         u"JSON を読めませんでした (行 5, 列 14): 値があるべき所に ']' があります"},
        // Not EXPLAIN output.
        {PlanForm::Json, u"{\"a\": 1}",
         u"JSON を読めませんでした (行 1, 列 8): \"Plan\" がありません"},
        {PlanForm::Json, u"[1, 2]",
         u"JSON を読めませんでした (行 1, 列 3): EXPLAIN の出力ではありません"},
        {PlanForm::Yaml, u"- a: 1\n",
         u"YAML を読めませんでした (行 2, 列 1): \"Plan\" がありません"},
        {PlanForm::Xml, u"<explain><Query><Foo>1</Foo></Query></explain>",
         u"XML を読めませんでした (行 1, 列 29): \"Plan\" がありません"},
        {PlanForm::Yaml, u"- Plan: &a\n    Node Type: \"Result\"\n- Plan: *a\n",
         u"YAML を読めませんでした (行 3, 列 10): EXPLAIN の出力ではありません (別名があります)"},
        // Wrong types.
        {PlanForm::Json, u"[{\"Plan\": 5}]",
         u"JSON を読めませんでした (行 1, 列 12): \"Plan\" がオブジェクトではありません"},
        {PlanForm::Json, u"[{\"Plan\": {\"Node Type\": [\"Result\"]}}]",
         u"JSON を読めませんでした (行 1, 列 35): \"Node Type\" が文字列ではありません"},
        {PlanForm::Json, u"[{\"Plan\": {\"Plans\": {}}}]",
         u"JSON を読めませんでした (行 1, 列 21): \"Plans\" が配列ではありません"},
        {PlanForm::Xml,
         u"<explain><Query><Plan><Total-Cost>1</Total-Cost></Plan></Query></explain>",
         u"XML を読めませんでした (行 1, 列 49): \"Node Type\" のないノードがあります"},
        // Malformed.
        {PlanForm::Xml, u"<explain><Query></Plan></explain>",
         u"XML を読めませんでした (行 1, 列 19): 終了タグが開始タグと合いません"},
        {PlanForm::Json, deepValue,
         u"JSON を読めませんでした (行 1, 列 109): 値の入れ子が深すぎます"},
        // Nothing at all.
        {PlanForm::Json, u"  \n", u"JSON を読めませんでした (行 2, 列 1): プランがありません"},
    };
    for (const auto &c : cases) {
        // Cut to 80 characters so that a failing case does not print a long input in full.
        SCOPED_TRACE(ToUtf8(c.input.substr(0, 80)));
        const Rendering r = Render(c.input, c.form);
        EXPECT_FALSE(r.ok);
        // A failed call leaves no plan behind, even where a node had been read before the fault.
        EXPECT_TRUE(r.plans.empty());
        // The whole message is compared, so form, line, column and reason are all fixed. Changing
        // any wording means changing it here too.
        EXPECT_EQ(ToUtf8(r.error), ToUtf8(c.message));
    }
}

// What the parser libraries report for a cut or mistyped document is said in Japanese,
// at the place they report it; a reason too rare to have words of its own stays theirs.
TEST(StructuredPlans, TheLibrariesReasonsAreSaidInJapanese) {
    // 32 characters that break off inside the plan node. Columns in the cases built on it count
    // from there: the unclosed string ends at 32 + 14 = 46.
    const std::u16string plan = u"[{\"Plan\": {\"Node Type\": \"Result\"";
    // The expected places depend on where the parser libraries put their errors, some on the bad
    // character and some just after it, so a library that reports differently can move them. The
    // YAML nesting case has 12 characters before its brackets, and column 10013 is the last of the
    // 10,001.
    const struct {
        PlanForm form;
        std::u16string input;
        const char16_t *message;
    } cases[] = {
        // The end of the input too early.
        {PlanForm::Json, u"[{\"Plan\": ",
         u"JSON を読めませんでした (行 1, 列 10): 途中で終わっています (値がありません)"},
        {PlanForm::Json, plan + u", \"Output\": \"a",
         u"JSON を読めませんでした (行 1, 列 46): 文字列が閉じないまま終わっています"},
        {PlanForm::Yaml, u"- Plan:\n    Output: [a, b\n",
         u"YAML を読めませんでした (行 3, 列 1): ']' で閉じないまま終わっています"},
        {PlanForm::Xml, u"<explain><Query><Plan",
         u"XML を読めませんでした (行 1, 列 17): 途中で終わっています"},
        // A character or a token out of place.
        {PlanForm::Json, plan + u", 5}}]",
         u"JSON を読めませんでした (行 1, 列 36): 文字列があるべき所に数値があります"},
        {PlanForm::Json, u"[{\"Plan\": tru}]",
         u"JSON を読めませんでした (行 1, 列 14): 正しくない文字があります"},
        {PlanForm::Json, u"[{\"Plan\" {}}]",
         u"JSON を読めませんでした (行 1, 列 10): ':' があるべき所に '{' があります"},
        {PlanForm::Json, u"[{\"Plan\": 1.}]",
         u"JSON を読めませんでした (行 1, 列 13): 数値が正しくありません"},
        {PlanForm::Yaml, u"- Plan:\n    Output: @a\n",
         u"YAML を読めませんでした (行 2, 列 13): 正しくない文字があります"},
        {PlanForm::Yaml, u"- Plan:\n    Node Type: a: b\n",
         u"YAML を読めませんでした (行 2, 列 17): 構文が正しくありません"},
        {PlanForm::Xml, u"<explain><Query><Plan x=1/></Query></explain>",
         u"XML を読めませんでした (行 1, 列 25): 正しくない文字があります"},
        {PlanForm::Xml, u"<explain><Query><Plan>&x;</Plan></Query></explain>",
         u"XML を読めませんでした (行 1, 列 23): 定義されていない実体参照があります"},
        // Nesting beyond what the readers take.
        {PlanForm::Yaml, u"- Plan:\n    Output: " + std::u16string(10001, u'['),
         u"YAML を読めませんでした (行 2, 列 10013): 入れ子が深すぎます"},
        // Rare: the library's own words.
        {PlanForm::Xml, u"<explain><Query><Plan a='1' a='2'/></Query></explain>",
         u"XML を読めませんでした (行 1, 列 29): 同じ属性が二つあります"},
        {PlanForm::Xml, u"<explain><Query><p:Plan/></Query></explain>",
         u"XML を読めませんでした (行 1, 列 17): unbound prefix"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(ToUtf8(c.input.substr(0, 80)));
        const Rendering r = Render(c.input, c.form);
        EXPECT_FALSE(r.ok);
        // Compared in full, so a reason that lost its Japanese wording and fell back to the
        // library's would fail here.
        EXPECT_EQ(ToUtf8(r.error), ToUtf8(c.message));
    }
}

// The careful JSON reader alone, as the reader falls back on it.
class Collected : public RenderedPlanSink {
public:
    // A plan's text may come in several pieces, so each is added to what is already there.
    void Text(std::string_view utf8) override { m_text += utf8; }
    // Marks the end of one plan. The text gathered so far is stored and cleared, so the next plan
    // starts empty. The bar keeps text and statement apart: a plan without a statement is stored
    // as its text and a final "|".
    void PlanEnd(std::string_view queryText) override {
        m_plans.push_back(m_text + "|" + std::string(queryText));
        m_text.clear();
    }
    std::vector<std::string> m_plans;
    // Text of the plan still open. What is left here when reading stops short is not in m_plans
    // and so takes no part in the comparison.
    std::string m_text;
};

// Like Rendering, but in UTF-8 and filled through a sink, which receives plans one by one while
// the reading goes on.
struct JsonReading {
    bool ok = false;
    std::vector<std::string> plans; // text, then "|" and the query text
    std::u16string error;
};

// Drives the careful reader by hand: it feeds the writer, and the writer fills the sink.
JsonReading ReadCarefully(const std::string &json) {
    Collected sink;
    JsonReading r;
    StructuredTextWriter writer(sink);
    const ReadStop stop = ReadJsonDocuments(json, writer);
    // An empty reason means that the reader came to the end. Finish is called in that case alone,
    // as && skips it after a stop, and its own result then decides. error stays empty on this
    // path.
    r.ok = stop.reason.empty() && writer.Finish();
    r.plans = sink.m_plans;
    return r;
}

// The normal way in, with a sink in place of the vector. The plans are taken over whatever the
// result, so those that ended before a fault are compared too.
JsonReading ReadAsTheReaderDoes(const std::string &json) {
    Collected sink;
    JsonReading r;
    r.ok = RenderStructuredPlans(json, json.size(), PlanForm::Json, sink, r.error);
    r.plans = sink.m_plans;
    return r;
}

// cost goes in without quotes, as raw JSON, so that a caller can pass a number such as 1e400 just
// as it would stand in a document.
std::string Node(const std::string &type, const std::string &cost) {
    return "{\"Node Type\": \"" + type + "\", \"Relation Name\": \"t\", \"Alias\": \"t\", " +
           "\"Startup Cost\": 0.00, \"Total Cost\": " + cost +
           ", \"Plan Rows\": 10, \"Plan Width\": 4}";
}

// A plan whose text outgrows the pieces the sink is handed before its last node.
std::string WidePlan(const std::string &lastCost) {
    std::string children;
    // Each of the 2,000 children ends with a comma, which is valid because the last node always
    // follows. That node's cost is the one that varies, so trouble comes after most of the text
    // has been rendered.
    for (int i = 0; i < 2000; ++i)
        children += Node("Seq Scan", "1.00") + ",";
    children += Node("Seq Scan", lastCost);
    return "{\"Plan\": {\"Node Type\": \"Append\", \"Startup Cost\": 0.00, \"Total Cost\": 9.00, "
           "\"Plan Rows\": 1, \"Plan Width\": 4, \"Plans\": [" +
           children + "]}}";
}

// The fast reader hands whatever it cannot read to the careful one, which must neither
// repeat nor lose what was already rendered, and every plan reads the same either way.
TEST(StructuredPlans, JsonReadsTheSameWhicheverReaderReadsIt) {
    // A small complete plan placed ahead of the difficult one, so that a reader starting over
    // would show it twice.
    const std::string one = "{\"Plan\": " + Node("Seq Scan", "1.00") + "}";
    const std::string cases[] = {
        // Read by the fast reader alone.
        "[" + one + ", " + WidePlan("2.00") + "]",
        "{\"Query Text\": \"select \\\"a\\\"\\n\", \"Pl\\u0061n\": {\"Node Type\": \"Seq Scan\", "
        "\"Relation Name\": \"t\\\\x\", \"Alias\": \"t\", \"Plan Rows\": -0, \"Plan Width\": "
        "18446744073709551616}}",
        "\xEF\xBB\xBF[" + one + "]",
        // Given up on half way: a number out of its range, after a plan and a large part
        // of the next; a second document.
        "[" + one + ", " + WidePlan("1e400") + "]",
        "[" + one + "]\n[" + WidePlan("3.00") + "]\n",
        // Faults either way.
        "[" + one + ", " + WidePlan("2.00") + "] x",
        "[" + one + ", {\"Plan\": 5}]",
        "[" + one + ", {\"Plan\": {\"Node Type\": \"Result\", \"Plan Rows\": 01}}]",
        "[" + one + ", {\"Plan\": {\"Node Type\": \"Result\\u0000\\ud800\"}}]",
        // A missing comma, which the fast reader's iteration takes for an object's end.
        "[{\"Plan\": {\"Node Type\": \"Seq Scan\": \"Result\", \"Alias\": \"t\"}}]",
        "[{\"Plan\": {\"Node Type\": \"Limit\", \"Plans\": [{\"Node Type\": \"A\"} "
        "{\"Node Type\": \"B\"}]}}]",
    };
    for (const std::string &json : cases) {
        SCOPED_TRACE(json.substr(0, 120));
        const JsonReading careful = ReadCarefully(json);
        const JsonReading reader = ReadAsTheReaderDoes(json);
        // The two ways are measured against each other and not against a fixed answer, so a case
        // need not say whether it is valid. The message is shown on a mismatch but not compared.
        EXPECT_EQ(reader.ok, careful.ok) << ToUtf8(reader.error);
        // Text repeated on the change of reader would make an entry longer or add one, and text
        // lost would shorten the list or an entry. Order counts as well.
        EXPECT_EQ(reader.plans, careful.plans);
    }
}

} // namespace
