// Checks the structured readers against live PostgreSQL servers: the JSON, YAML and XML
// output of every query, bare and as psql prints it, must render to exactly the TEXT the
// same server printed; under ANALYZE, to the same node lines up to the measured figures.
#include "capture_files.h"
#include "captures_dir.h"

#include "formats/structured_plans.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace conformance;

namespace {

struct Form {
    const char *suffix; // of the capture file
    vendrel::PlanForm form;
};

// Every form bare and as psql prints it, and the bare JSON with its keys re-ordered as a
// jsonb column and jq -S hand it back.
const Form kForms[] = {
    {"json.bare", vendrel::PlanForm::Json},  {"json.psql", vendrel::PlanForm::Json},
    {"yaml.bare", vendrel::PlanForm::Yaml},  {"yaml.psql", vendrel::PlanForm::Yaml},
    {"xml.bare", vendrel::PlanForm::Xml},    {"xml.psql", vendrel::PlanForm::Xml},
    {"json.jsonb", vendrel::PlanForm::Json}, {"json.sorted", vendrel::PlanForm::Json},
};

std::u16string ReadCapture(const std::string &query, const std::string &file) {
    return vendrel::FromUtf8(ReadFileBytes(CapturesDir() / query / file));
}

// The rendering of one structured capture; fails the test when it does not render.
bool Render(const std::u16string &input, vendrel::PlanForm form, std::u16string &text) {
    EXPECT_EQ(vendrel::DetectStructuredForm(input), form);
    std::vector<vendrel::RenderedPlan> plans;
    std::u16string error;
    const bool ok = vendrel::RenderStructuredPlans(input, form, plans, error);
    EXPECT_TRUE(ok) << vendrel::ToUtf8(error);
    if (!ok)
        return false;
    EXPECT_EQ(plans.size(), 1u);
    text = plans.empty() ? std::u16string() : plans.front().text;
    // A value's "(cost=" is rendered with a zero-width space that keeps the text parser from
    // taking its line for a node; the server's text has none.
    std::erase(text, u'\u200B');
    return !plans.empty();
}

std::vector<std::string> Lines(const std::u16string &text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(u'\n', pos);
        if (end == std::u16string::npos)
            end = text.size();
        lines.push_back(vendrel::ToUtf8(std::u16string_view(text).substr(pos, end - pos)));
        pos = end + 1;
    }
    return lines;
}

// The settings of a "Settings:" line in name order: a re-ordered document has lost the
// server's order (PostgreSQL 16 and later list them as they were set).
std::u16string SettingsByName(const std::u16string &text) {
    std::u16string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(u'\n', pos);
        end = end == std::u16string::npos ? text.size() : end + 1;
        std::u16string line = text.substr(pos, end - pos);
        constexpr std::u16string_view kSettings = u"Settings: ";
        if (line.starts_with(kSettings)) {
            std::vector<std::u16string> items;
            const std::u16string body(
                line.substr(kSettings.size(), line.find(u'\n') - kSettings.size()));
            for (size_t at = 0; at <= body.size();) {
                size_t comma = body.find(u", ", at);
                comma = comma == std::u16string::npos ? body.size() : comma;
                items.push_back(body.substr(at, comma - at));
                at = comma + 2;
            }
            std::ranges::sort(items);
            line = std::u16string(kSettings);
            for (size_t i = 0; i < items.size(); ++i)
                line += (i ? u", " : u"") + items[i];
            line += u'\n';
        }
        out += line;
        pos = end;
    }
    return out;
}

bool IsReordered(const Form &form) {
    return std::string_view(form.suffix).starts_with("json.") &&
           std::string_view(form.suffix) != "json.bare" &&
           std::string_view(form.suffix) != "json.psql";
}

// The first line that differs, or empty when both texts are the same.
std::string FirstDifference(const std::u16string &expected, const std::u16string &actual) {
    const std::vector<std::string> e = Lines(expected);
    const std::vector<std::string> a = Lines(actual);
    for (size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
        const std::string el = i < e.size() ? e[i] : "<none>";
        const std::string al = i < a.size() ? a[i] : "<none>";
        if (el != al)
            return "line " + std::to_string(i + 1) + "\n  server:   " + el + "\n  rendered: " + al;
    }
    return {};
}

// A node line with its numbers taken out: what two executions of one plan share.
std::u16string Shape(std::u16string_view line) {
    std::u16string out;
    for (size_t i = 0; i < line.size();) {
        if (vendrel::IsDigit(line[i])) {
            while (i < line.size() && (vendrel::IsDigit(line[i]) || line[i] == u'.'))
                ++i;
            out += u'#';
        } else {
            out += line[i++];
        }
    }
    return out;
}

TEST(StructuredCaptures, PlainAndVerboseRenderToTheServersText) {
    for (const std::string &query : ListQueries(CapturesDir())) {
        for (const std::string variant : {"plain", "verbose_only"}) {
            const std::u16string expected = ReadCapture(query, variant + ".bare.txt");
            for (const Form &form : kForms) {
                const std::string file = variant + "." + form.suffix;
                SCOPED_TRACE(query + "/" + file);
                std::u16string text;
                if (!Render(ReadCapture(query, file), form.form, text))
                    continue;
                const std::string difference = IsReordered(form)
                                                   ? FirstDifference(SettingsByName(expected), text)
                                                   : FirstDifference(expected, text);
                EXPECT_TRUE(difference.empty()) << difference;
            }
        }
    }
}

// The text run and the structured runs are separate executions: times and buffer counts
// differ, every line's words and the tree must not.
TEST(StructuredCaptures, AnalyzeBuffersRendersTheTextRunsLines) {
    for (const std::string &query : ListQueries(CapturesDir())) {
        SCOPED_TRACE(query);
        const std::u16string expectedText = ReadCapture(query, "analyze_buffers.bare.txt");
        vendrel::ParsedPlan expected;
        std::u16string error;
        ASSERT_TRUE(vendrel::ParsePlanText(expectedText, expected, error));
        for (const Form &form : kForms) {
            {
                const std::string file = std::string("analyze_buffers.") + form.suffix;
                SCOPED_TRACE(file);
                std::u16string text;
                if (!Render(ReadCapture(query, file), form.form, text))
                    continue;
                const std::string difference = FirstDifference(Shape(expectedText), Shape(text));
                EXPECT_TRUE(difference.empty()) << difference;

                vendrel::ParsedPlan actual;
                ASSERT_TRUE(vendrel::ParsePlanText(text, actual, error)) << vendrel::ToUtf8(error);
                ASSERT_EQ(actual.nodes.size(), expected.nodes.size());
                EXPECT_EQ(actual.rootIndex, expected.rootIndex);
                for (size_t i = 0; i < expected.nodes.size(); ++i) {
                    const vendrel::PlanNode &e = expected.nodes[i];
                    const vendrel::PlanNode &a = actual.nodes[i];
                    EXPECT_EQ(a.parentIndex, e.parentIndex) << "node " << i;
                    EXPECT_EQ(a.indent, e.indent) << "node " << i;
                    EXPECT_EQ(vendrel::ToUtf8(Shape(a.lineText())),
                              vendrel::ToUtf8(Shape(e.lineText())))
                        << "node " << i;
                }
            }
        }
    }
}

} // namespace
