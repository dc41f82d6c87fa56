// auto_explain entries in server logs, from the real logs of PostgreSQL 15 and 18
// (tests/fixtures/logs: stderr-format and jsonlog files; each query ran once with
// auto_explain.log_format text and once with json, beside a text EXPLAIN ANALYZE of it).
#include "plan/format.h"
#include "plan_input_test_support.h"

#include <fstream>
#include <sstream>
#include <vector>

using namespace vendrel;
using namespace vendrel_test;

namespace {

struct LogFixture {
    std::string server; // "pg15", "pg18"
    std::string file;
};

// The query names of the entries, in log order.
std::vector<std::string> EntryQueries(const std::string &server) {
    std::ifstream in(std::string(VENDREL_FIXTURES) + "/" + server + "_queries.tsv");
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
        names.push_back(line.substr(0, line.find('\t')));
    return names;
}

constexpr std::u16string_view kMultilineQuery =
    u"SELECT status, count(*)\n  FROM orders\n WHERE amount > 500\n GROUP BY status";

void ExpectEntriesOfTheirQueries(const PlanInput &read, const std::string &server) {
    ASSERT_TRUE(read.error.empty()) << ToUtf8(read.error);
    EXPECT_TRUE(read.warning.empty()) << ToUtf8(read.warning);
    const std::vector<std::string> queries = EntryQueries(server);
    ASSERT_EQ(read.plans.size(), queries.size());
    for (size_t i = 0; i < queries.size(); ++i) {
        SCOPED_TRACE(queries[i] + " #" + std::to_string(i));
        const PlanInputEntry &entry = read.plans[i];
        ASSERT_TRUE(entry.logDurationMs);
        EXPECT_GT(*entry.logDurationMs, 0.0);
        const ParsedPlan plan = Parse(PlanText(read, i));
        ASSERT_TRUE(plan.HasRoot());
        if (queries[i] == "multiline") {
            EXPECT_EQ(entry.queryText, kMultilineQuery);
        } else {
            EXPECT_TRUE(entry.queryText.starts_with(u"SELECT ") ||
                        entry.queryText.starts_with(u"WITH RECURSIVE "))
                << ToUtf8(entry.queryText);
            EXPECT_EQ(Shape(plan),
                      Shape(Parse(ReadFixture(server + "_" + queries[i] + ".analyze.txt"))));
        }
        for (const PlanNode &node : plan.nodes)
            for (const std::u16string_view line : node.detailLines())
                EXPECT_FALSE(line.starts_with(u"Query Text")) << ToUtf8(line);
        EXPECT_EQ(plan.nodes[plan.rootIndex].actualTotalMs > 0.0, true);
    }
    // The whole text parses as one input always did: the last entry's plan is the root.
    const ParsedPlan whole = Parse(*read.text);
    const ParsedPlan last = Parse(PlanText(read, read.plans.size() - 1));
    ASSERT_TRUE(whole.HasRoot());
    EXPECT_EQ(whole.nodes[whole.rootIndex].name(), last.nodes[last.rootIndex].name());
    EXPECT_EQ(whole.nodes.size() - whole.rootIndex, last.nodes.size());
}

} // namespace

// Both servers, both destinations; the stderr logs also as other tools copy them: without
// the continuation tab, and with CRLF line breaks.
TEST(LogReader, EveryEntryLoadsWithTheTreeOfItsQuery) {
    for (const std::string server : {"pg15", "pg18"}) {
        const std::u16string stderrLog = ReadFixture(server + "_stderr.log");
        const std::vector<std::pair<std::string, std::u16string>> forms = {
            {"stderr", stderrLog},
            {"stderr without tabs", Replace(stderrLog, u"\n\t", u"\n")},
            {"stderr with CRLF", Replace(stderrLog, u"\n", u"\r\n")},
            {"jsonlog", ReadFixture(server + "_jsonlog.json")},
        };
        for (const auto &[what, log] : forms) {
            SCOPED_TRACE(server + " " + what);
            ExpectEntriesOfTheirQueries(Read(log), server);
        }
    }
}

// Any log_line_prefix; the lines between entries, and durations of statements without a
// plan (log_min_duration_statement), are no entries.
TEST(LogReader, PrefixesAndOtherLinesAroundEntries) {
    const std::u16string entry =
        u"LOG:  duration: 12.500 ms  plan:\n"
        u"\tQuery Text: SELECT * FROM t WHERE x > 1\n"
        u"\tSeq Scan on t  (cost=0.00..1.00 rows=9 width=4) (actual time=0.01..0.02 rows=9 "
        u"loops=1)\n"
        u"\t  Filter: (x > 1)\n";
    const std::u16string other = u"LOG:  duration: 0.400 ms  statement: SELECT 1\n"
                                 u"ERROR:  division by zero\n"
                                 u"STATEMENT:  SELECT 1/0\n";
    for (const std::u16string prefix :
         {u"", u"2026-12-16 17:28:23.533 UTC [2186] ",
          u"2026-12-16 17:29:04 UTC [3014]: [3-1] user=app,db=shop,app=psql,client=10.1.2.3 ",
          u"<17:29:04 shop> "}) {
        SCOPED_TRACE(ToUtf8(prefix));
        std::u16string log = prefix + u"LOG:  connection received: host=127.0.0.1\n";
        for (int i = 0; i < 3; ++i) {
            log += prefix + Replace(entry, u"12.500", i == 1 ? u"7.25" : u"12.500");
            log += prefix + Replace(other, u"\n", u"\n" + prefix);
            log.resize(log.size() - prefix.size());
        }
        for (const std::u16string &form : {log, Replace(log, u"\n\t", u"\n")}) {
            const PlanInput read = Read(form);
            ASSERT_EQ(read.plans.size(), 3u);
            EXPECT_EQ(read.plans[1].logDurationMs, 7.25);
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(read.plans[i].queryText, u"SELECT * FROM t WHERE x > 1");
                EXPECT_EQ(PlanText(read, i), u"Seq Scan on t  (cost=0.00..1.00 rows=9 width=4) "
                                             u"(actual time=0.01..0.02 rows=9 loops=1)\n"
                                             u"  Filter: (x > 1)\n");
            }
        }
    }
}

// A duration the server printed oddly (a clock stepping back, NaN) still heads an entry: the
// log is read as a log, each entry with its own plan. Only a finite figure is a duration.
TEST(LogReader, OddDurationsStillHeadTheirEntries) {
    const std::u16string entry = u"2026-12-16 17:28:23 UTC [7] LOG:  duration: %s ms  plan:\n"
                                 u"\tQuery Text: SELECT %s\n"
                                 u"\tResult  (cost=0.00..0.01 rows=1 width=4) (actual "
                                 u"time=0.001..0.001 rows=1 loops=1)\n";
    const struct {
        std::u16string_view written;
        std::optional<double> read;
    } cases[] = {{u"-1.500", -1.5},      {u"NaN", std::nullopt},   {u"-nan", std::nullopt},
                 {u"inf", std::nullopt}, {u"1e999", std::nullopt}, {u"12,5", std::nullopt},
                 {u"2.250", 2.25}};
    std::u16string log;
    for (const auto &c : cases)
        log += Format(entry, c.written, c.written);
    const PlanInput read = Read(log);
    ASSERT_EQ(read.plans.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(ToUtf8(cases[i].written));
        EXPECT_EQ(read.plans[i].logDurationMs, cases[i].read);
        EXPECT_EQ(read.plans[i].queryText, u"SELECT " + std::u16string(cases[i].written));
        EXPECT_EQ(PlanText(read, i), u"Result  (cost=0.00..0.01 rows=1 width=4) (actual "
                                     u"time=0.001..0.001 rows=1 loops=1)\n");
    }
}

// A JSON entry cut short does not cost the log its other entries, and says so; a log whose
// every entry is unreadable is an error, like any unreadable structured input.
TEST(LogReader, UnreadableJsonEntries) {
    const std::u16string textEntry =
        u"2026-12-16 17:28:23 UTC [1] LOG:  duration: 1.000 ms  plan:\n"
        u"\tQuery Text: SELECT 1\n"
        u"\tResult  (cost=0.00..0.01 rows=1 width=4) (actual time=0.001..0.001 rows=1 loops=1)\n";
    const std::u16string cutJson = u"2026-12-16 17:28:24 UTC [1] LOG:  duration: 2.000 ms  plan:\n"
                                   u"\t{\n"
                                   u"\t  \"Query Text\": \"SELECT 2\",\n"
                                   u"\t  \"Plan\": {\n"
                                   u"\t    \"Node Type\": \"Res\n";

    const PlanInput partly = Read(textEntry + cutJson);
    ASSERT_EQ(partly.plans.size(), 1u);
    EXPECT_TRUE(partly.error.empty());
    EXPECT_FALSE(partly.warning.empty());
    EXPECT_EQ(partly.plans[0].queryText, u"SELECT 1");

    const PlanInput none = Read(cutJson + cutJson);
    EXPECT_TRUE(none.plans.empty());
    EXPECT_FALSE(none.error.empty());
    ASSERT_TRUE(none.text);
    EXPECT_TRUE(none.text->empty());

    // A jsonlog line cut short: the entries of the other lines stay.
    std::u16string jsonlog = ReadFixture("pg15_jsonlog.json");
    const size_t cut = jsonlog.find(u"\"message\":\"duration: ");
    const size_t lineEnd = jsonlog.find(u'\n', cut);
    jsonlog.erase(cut + 40, lineEnd - cut - 40);
    const PlanInput jsonlogRead = Read(jsonlog);
    EXPECT_EQ(jsonlogRead.plans.size(), EntryQueries("pg15").size() - 1);
    EXPECT_FALSE(jsonlogRead.warning.empty());
}

// A log header with nothing behind it, or only a statement, holds no plan: the input is read
// as text, and the parser says it has no nodes.
TEST(LogReader, EntriesWithoutAPlanLeaveTheTextToTheParser) {
    for (const std::u16string log :
         {u"LOG:  duration: 1.000 ms  plan:\n", u"LOG:  duration: 1.000 ms  plan:\n\tQuery Text: "
                                                u"SELECT 1\nLOG:  checkpoint starting\n"}) {
        const auto shared = std::make_shared<const std::u16string>(log);
        const PlanInput read = ReadPlanInput(shared);
        EXPECT_EQ(read.text.get(), shared.get());
        ASSERT_EQ(read.plans.size(), 1u);
        EXPECT_TRUE(read.error.empty());
    }
}

// auto_explain.log_format yaml and xml (a real PostgreSQL 15 log): the YAML form begins with
// "Query Text:" like the text form, but has no node line.
TEST(LogReader, YamlAndXmlEntries) {
    const PlanInput read = Read(ReadFixture("pg15_yaml_xml_stderr.log"));
    ASSERT_TRUE(read.warning.empty()) << ToUtf8(read.warning);
    ASSERT_EQ(read.plans.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read.plans[i].queryText,
                  u"SELECT relname FROM pg_class WHERE relkind = 'r' ORDER BY relname LIMIT 3");
        EXPECT_EQ(Shape(Parse(PlanText(read, i))),
                  "Limit<-1 (root)\nIndex Scan using pg_class_relname_nsp_index on pg_class<0\n");
    }
}
