// psql's frame off pasted results: real psql 15 output in every border, line style, wrapped,
// expanded and unaligned form gives back the server's bare output; each line says where it
// came from; bare output is left alone.
#include "formats/plan_input.h"
#include "formats/psql_frame.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vendrel;

namespace {

std::string Fixture(const std::string &name) {
    std::ifstream in(std::string(VENDREL_PSQL_FRAMES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        lines.emplace_back(text.substr(0, nl));
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// An aligned table pads every value on the right, so a value's own trailing blanks (YAML's
// "- Plan: ") cannot be told from the padding.
std::string WithoutTrailingBlanks(const std::string &text) {
    std::string out;
    for (std::string line : Lines(text)) {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + '\n';
    }
    return out;
}

std::string WithFinalNewline(std::string text) {
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text;
}

std::string ToCrLf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The byte offset of the character at column `chars` of a UTF-8 line.
size_t ByteOffset(std::string_view line, size_t chars) {
    size_t pos = 0;
    for (; pos < line.size() && chars > 0; --chars) {
        ++pos;
        while (pos < line.size() && (static_cast<unsigned char>(line[pos]) & 0xC0) == 0x80)
            ++pos;
    }
    return pos;
}

// Each output line starts where its origin says, in the input.
void ExpectOriginsPointAtTheirLines(const std::string &input, const Unframed &u) {
    const std::vector<std::string> in = Lines(input);
    const std::vector<std::string> out = Lines(u.text);
    ASSERT_EQ(u.originLine.size(), out.size());
    ASSERT_EQ(u.originShift.size(), out.size());
    for (size_t k = 0; k < out.size(); ++k) {
        ASSERT_GE(u.originLine[k], 1u);
        ASSERT_LE(u.originLine[k], in.size());
        std::string source = in[u.originLine[k] - 1];
        if (!source.empty() && source.back() == '\r')
            source.pop_back();
        const std::string_view rest =
            std::string_view(source).substr(ByteOffset(source, u.originShift[k]));
        // A wrapped line's first piece is at least this long.
        const std::string_view head = std::string_view(out[k]).substr(0, 8);
        EXPECT_TRUE(rest.starts_with(head))
            << "output line " << k + 1 << " \"" << out[k] << "\" from input line "
            << u.originLine[k] << " column " << u.originShift[k] << ": \"" << source << "\"";
    }
}

struct FrameCase {
    const char *framed;
    const char *bare;
};

// psql -At's output of the same statement.
const FrameCase kRealOutput[] = {
    // text: border 0, 1, 2; ascii, unicode; wrapped at 60 columns; expanded; unaligned
    {"text.border0.ascii.txt", "text.bare"},
    {"text.border1.ascii.txt", "text.bare"},
    {"text.border2.ascii.txt", "text.bare"},
    {"text.border2.unicode.txt", "text.bare"},
    {"text.border1.ascii.wrapped.txt", "text.bare"},
    {"text.border2.unicode.wrapped.txt", "text.bare"},
    {"text.border0.unicode.wrapped.txt", "text.bare"},
    {"text.border1.unicode.x.txt", "text.bare"},
    {"text.border0.ascii.x.txt", "text.bare"},
    {"text.border2.unicode-double.x.txt", "text.bare"},
    {"text.border1.ascii.wrapped.x.txt", "text.bare"},
    {"text.border1.old-ascii.wrapped.x.txt", "text.bare"},
    {"text.border2.ascii.x.t.txt", "text.bare"},
    {"text.border0.unicode.x.t.txt", "text.bare"},
    {"text.A.txt", "text.bare"},
    {"text.A.x.txt", "text.bare"},
    // one multi-line value: newline marks, old-ascii without marks, tuples only
    {"json.border0.unicode.txt", "json.bare"},
    {"json.border1.ascii.txt", "json.bare"},
    {"json.border1.old-ascii.txt", "json.bare"},
    {"json.border2.ascii.txt", "json.bare"},
    {"json.border2.old-ascii.txt", "json.bare"},
    {"json.border1.unicode.wrapped.txt", "json.bare"},
    {"json.border1.ascii.t.txt", "json.bare"},
    {"json.border0.unicode.t.txt", "json.bare"},
    {"json.border2.unicode.t.txt", "json.bare"},
    {"json.border1.ascii.x.txt", "json.bare"},
    {"json.border2.unicode.x.txt", "json.bare"},
    {"json.border0.old-ascii.x.txt", "json.bare"},
    {"json.border1.old-ascii.x.t.txt", "json.bare"},
    {"json.A.txt", "json.bare"},
    {"json.At.x.txt", "json.bare"},
    {"yaml.border1.unicode.txt", "yaml.bare"},
    {"yaml.border2.ascii.nofooter.txt", "yaml.bare"},
    {"yaml.border0.ascii.t.txt", "yaml.bare"},
    {"yaml.border1.ascii.wrapped.x.txt", "yaml.bare"},
    {"xml.border1.ascii.txt", "xml.bare"},
    {"xml.border2.unicode-double.txt", "xml.bare"},
    {"xml.border0.unicode.wrapped.txt", "xml.bare"},
    {"xml.border1.unicode.x.t.txt", "xml.bare"},
    // double-width characters: the longest line unpadded before its mark, wraps between them
    {"cjk.json.border1.ascii.txt", "cjk.json.bare"},
    {"cjk.json.border1.unicode.wrapped.txt", "cjk.json.bare"},
    {"cjk.text.border2.unicode.wrapped.txt", "cjk.text.bare"},
    // copied sessions: banner, prompts, statements over several lines, "Time:", shell command
    {"session.aligned.txt", "session.aligned.bare"},
    {"session.tuples.txt", "session.tuples.bare"},
    {"shell.border2.txt", "shell.border2.bare"},
};

bool Unaligned(const std::string &name) {
    return name.find(".A.") != std::string::npos || name.find(".At.") != std::string::npos ||
           name.starts_with("session.tuples");
}

TEST(PsqlFrame, RealOutputGivesTheBareOutput) {
    for (const FrameCase &c : kRealOutput) {
        SCOPED_TRACE(c.framed);
        const std::string input = Fixture(c.framed);
        const Unframed u = TakeOffPsqlFrame(input);
        ASSERT_TRUE(u.framed);
        std::string expected = WithFinalNewline(Fixture(c.bare));
        if (!Unaligned(c.framed))
            expected = WithoutTrailingBlanks(expected);
        EXPECT_EQ(u.text, expected);
        EXPECT_GE(u.text.capacity(), u.text.size() + 64);
        ExpectOriginsPointAtTheirLines(input, u);

        // Pasted from Windows: the same, line for line.
        const Unframed crlf = TakeOffPsqlFrame(ToCrLf(input));
        EXPECT_EQ(crlf.text, u.text);
        EXPECT_EQ(crlf.originLine, u.originLine);
        EXPECT_EQ(crlf.originShift, u.originShift);
    }
}

TEST(PsqlFrame, OriginsNameTheLineAndTheColumnsTakenOff) {
    struct Origin {
        const char *framed;
        size_t outputLine; // 0-based
        size_t line;
        size_t shift;
    };
    const Origin cases[] = {
        {"text.border0.ascii.txt", 0, 3, 0},
        {"text.border1.ascii.txt", 1, 4, 1},
        {"text.border2.unicode.txt", 10, 14, 2}, // "│ " is two characters, four bytes
        {"text.border2.unicode-double.x.txt", 2, 6, 15},
        {"text.border0.ascii.x.txt", 1, 4, 11},
        {"text.A.x.txt", 1, 3, 11},
        {"json.border1.ascii.txt", 54, 57, 1},
        {"json.border2.unicode.x.txt", 1, 3, 15},
        // "Sort" wraps to the next line: the joined line comes from the first piece
        {"text.border1.ascii.wrapped.txt", 3, 6, 1},
        {"text.border1.ascii.wrapped.txt", 4, 8, 1},
        {"session.aligned.txt", 0, 11, 1},
        {"session.aligned.txt", 16, 33, 1},
        {"session.tuples.txt", 0, 9, 0},
        {"session.tuples.txt", 7, 19, 1},
    };
    for (const Origin &c : cases) {
        SCOPED_TRACE(std::string(c.framed) + " line " + std::to_string(c.outputLine));
        const Unframed u = TakeOffPsqlFrame(Fixture(c.framed));
        ASSERT_LT(c.outputLine, u.originLine.size());
        EXPECT_EQ(u.originLine[c.outputLine], c.line);
        EXPECT_EQ(u.originShift[c.outputLine], c.shift);
    }
}

TEST(PsqlFrame, SeveralResultsInARowAreAllUnframedInOrder) {
    const std::string input = Fixture("text.border2.unicode.txt") + Fixture("json.A.txt") +
                              "Time: 0.512 ms\n" + Fixture("yaml.border1.unicode.txt") +
                              Fixture("json.border1.ascii.t.txt") + Fixture("text.A.x.txt");
    const Unframed u = TakeOffPsqlFrame(input);
    ASSERT_TRUE(u.framed);
    const std::string expected =
        WithFinalNewline(Fixture("text.bare")) + WithFinalNewline(Fixture("json.bare")) +
        WithoutTrailingBlanks(Fixture("yaml.bare")) + WithFinalNewline(Fixture("json.bare")) +
        WithFinalNewline(Fixture("text.bare"));
    EXPECT_EQ(u.text, expected);
    ExpectOriginsPointAtTheirLines(input, u);
}

TEST(PsqlFrame, SessionAroundTheResultIsDropped) {
    // A prompt, the statement over two lines, the table, "Time:", the next prompt; a statement
    // that fails; then output in psql -At form, which only the prompt marks as a result.
    const std::string table = Fixture("text.border1.ascii.txt");
    const std::string bare = WithFinalNewline(Fixture("text.bare"));
    const std::string input = "proxytest=# explain\n"
                              "proxytest-# select 1;\n" +
                              table +
                              "Time: 1.234 ms\n"
                              "proxytest=# explain select * from nosuch;\n"
                              "ERROR:  relation \"nosuch\" does not exist\n"
                              "LINE 1: explain select * from nosuch;\n"
                              "                              ^\n"
                              "proxytest=# EXPLAIN (FORMAT JSON,\n"
                              "proxytest(# COSTS OFF) SELECT 1;\n" +
                              WithFinalNewline(Fixture("json.bare")) +
                              "Time: 0.301 ms\n"
                              "proxytest=# \\q\n";
    const Unframed u = TakeOffPsqlFrame(input);
    ASSERT_TRUE(u.framed);
    EXPECT_EQ(u.text, bare + WithFinalNewline(Fixture("json.bare")));
    ExpectOriginsPointAtTheirLines(input, u);
}

TEST(PsqlFrame, BareOutputIsNotFramed) {
    const std::string log = "2024-05-01 10:00:00.000 UTC [42] LOG:  duration: 0.051 ms  plan:\n"
                            "\tQuery Text: select 1\n"
                            "\tResult  (cost=0.00..0.01 rows=1 width=4)\n";
    // A plan that ends its lines on psql's mark characters, without any frame.
    const std::string marks = "Result  (cost=0.00..0.01 rows=1 width=32)\n"
                              "  Output: 'a' || '+\n"
                              "  One-Time Filter: 'x.\n"
                              "  Output: '\u21b5\n";
    const std::vector<std::string> inputs = {
        Fixture("text.bare"),
        Fixture("json.bare"),
        Fixture("yaml.bare"),
        Fixture("xml.bare"),
        Fixture("cjk.json.bare"),
        ToCrLf(Fixture("json.bare")),
        "\xEF\xBB\xBF" + Fixture("xml.bare"),
        log,
        marks,
        "",
        "\n\n",
    };
    for (const std::string &input : inputs) {
        SCOPED_TRACE(input.substr(0, 40));
        const Unframed u = TakeOffPsqlFrame(input);
        EXPECT_FALSE(u.framed);
        EXPECT_TRUE(u.text.empty());
        EXPECT_TRUE(u.originLine.empty());
    }
}

TEST(PsqlFrame, ValueCharactersAtTheEdgeAreNotMarks) {
    // The widest line ends on "+" in the column psql's mark would take were the value wider,
    // and a line ends on "." short of it: both are the value's own.
    const std::string input = "         QUERY PLAN         \n"
                              "----------------------------\n"
                              " Result\n"
                              "   Output: ('a'::text || '+\n"
                              "   One-Time Filter: x.\n"
                              "(3 rows)\n";
    const Unframed u = TakeOffPsqlFrame(input);
    ASSERT_TRUE(u.framed);
    EXPECT_EQ(u.text, "Result\n  Output: ('a'::text || '+\n  One-Time Filter: x.\n");
}

// Pasted or opened, every frame loads the plan its bare output loads: the same nodes, the
// same detail lines. Several results in one session are several plans.
TEST(PsqlFrame, EveryFrameLoadsThePlanOfTheBareOutput) {
    auto load = [](const std::string &utf8) {
        return ReadPlanInput(std::make_shared<const std::u16string>(FromUtf8(utf8)));
    };
    for (const FrameCase &c : kRealOutput) {
        // The sessions hold COSTS OFF text, which no reader takes, beside their plans.
        if (std::string_view(c.framed).starts_with("session.") ||
            std::string_view(c.framed).starts_with("shell."))
            continue;
        SCOPED_TRACE(c.framed);
        const PlanInput framed = load(Fixture(c.framed));
        const PlanInput bare = load(Fixture(c.bare));
        ASSERT_TRUE(framed.error.empty()) << ToUtf8(framed.error);
        ASSERT_EQ(framed.plans.size(), bare.plans.size());
        for (size_t i = 0; i < bare.plans.size(); ++i) {
            const auto text = [](const PlanInput &in, size_t k) {
                const PlanInputEntry &e = in.plans[k];
                return std::u16string(
                    std::u16string_view(*in.text).substr(e.begin, e.end - e.begin));
            };
            ParsedPlan expected, actual;
            std::u16string error;
            ASSERT_TRUE(ParsePlanText(text(bare, i), expected, error)) << ToUtf8(error);
            ASSERT_TRUE(ParsePlanText(text(framed, i), actual, error)) << ToUtf8(error);
            ASSERT_EQ(actual.nodes.size(), expected.nodes.size());
            for (size_t n = 0; n < expected.nodes.size(); ++n) {
                EXPECT_EQ(actual.nodes[n].lineText(), expected.nodes[n].lineText());
                EXPECT_EQ(actual.nodes[n].parentIndex, expected.nodes[n].parentIndex);
            }
        }
    }
}

} // namespace
