// auto_explain entries from the server's own logs (tools/conformance/auto_explain_capture.py,
// beside the captures): each entry, text or JSON, in the stderr log and in jsonlog, loads
// with the tree of a text EXPLAIN ANALYZE of its query on the same server.
#include "capture_files.h"
#include "captures_dir.h"
#include "expected_differences.h"

#include "formats/plan_input.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace conformance;

namespace {

std::filesystem::path LogCapturesDir() {
    return CapturesDir().string() + "-auto_explain";
}

struct LoggedRun {
    std::string query;
    std::string format; // auto_explain.log_format
};

std::vector<LoggedRun> LoggedRuns() {
    std::ifstream in(LogCapturesDir() / "queries.tsv");
    std::vector<LoggedRun> runs;
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        runs.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return runs;
}

vendrel::ParsedPlan Parse(std::u16string_view text) {
    vendrel::ParsedPlan plan;
    std::u16string error;
    vendrel::ParsePlanText(text, plan, error);
    return plan;
}

// "name<parent" per node: the tree, without the figures that differ between two runs.
// Nodes whose name starts with phantomPrefix are left out (see expected_differences.h).
std::string Shape(const vendrel::ParsedPlan &plan, std::u16string_view phantomPrefix = {}) {
    std::string out;
    for (const vendrel::PlanNode &n : plan.nodes)
        if (phantomPrefix.empty() || !n.name().starts_with(phantomPrefix))
            out += vendrel::ToUtf8(n.name()) + "<" + std::to_string(n.parentIndex) + "\n";
    return out;
}

} // namespace

TEST(ServerLogs, AutoExplainEntriesLoadWithTheTreeOfTextExplainAnalyze) {
    const std::vector<LoggedRun> runs = LoggedRuns();
    ASSERT_GE(runs.size(), 50u) << LogCapturesDir();
    for (const std::string log : {"server.log", "server.json"}) {
        SCOPED_TRACE(log);
        const vendrel::PlanInput input =
            vendrel::ReadPlanInput(std::make_shared<const std::u16string>(
                vendrel::FromUtf8(ReadFileBytes(LogCapturesDir() / log))));
        ASSERT_TRUE(input.error.empty()) << vendrel::ToUtf8(input.error);
        EXPECT_TRUE(input.warning.empty()) << vendrel::ToUtf8(input.warning);
        ASSERT_EQ(input.plans.size(), runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(runs[i].query + " logged as " + runs[i].format);
            const vendrel::PlanInputEntry &entry = input.plans[i];
            EXPECT_TRUE(entry.logDurationMs);
            EXPECT_FALSE(entry.queryText.empty());
            const vendrel::ParsedPlan logged = Parse(
                std::u16string_view(*input.text).substr(entry.begin, entry.end - entry.begin));
            const vendrel::ParsedPlan analyzed = Parse(vendrel::FromUtf8(
                ReadFileBytes(LogCapturesDir() / (runs[i].query + ".analyze.txt"))));
            ASSERT_FALSE(analyzed.nodes.empty());
            // A JSON entry is rendered so that a condition holding "(cost=" stays a detail;
            // the text run has the phantom node the parsing rules make of it.
            const ExpectedDifference *expected = FindExpectedDifference(runs[i].query);
            const std::u16string_view phantom = expected && runs[i].format == "json"
                                                    ? expected->phantomNodePrefix
                                                    : std::u16string_view();
            EXPECT_EQ(Shape(logged), Shape(analyzed, phantom));
        }
    }
}
