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
    const char *suffix;
    vendrel::PlanForm form;
};

const Form kForms[] = {{"json", vendrel::PlanForm::Json},
                       {"yaml", vendrel::PlanForm::Yaml},
                       {"xml", vendrel::PlanForm::Xml}};
const char *const kLayouts[] = {"bare", "psql"};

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
                for (const char *layout : kLayouts) {
                    const std::string file = variant + "." + form.suffix + "." + layout;
                    SCOPED_TRACE(query + "/" + file);
                    std::u16string text;
                    if (!Render(ReadCapture(query, file), form.form, text))
                        continue;
                    const std::string difference = FirstDifference(expected, text);
                    EXPECT_TRUE(difference.empty()) << difference;
                }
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
            for (const char *layout : kLayouts) {
                const std::string file =
                    std::string("analyze_buffers.") + form.suffix + "." + layout;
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
