/*
 * Builds a synthetic query plan as indented JSON and streams it to disk, so the whole text is
 * never held in memory. WriteExplainJsonPlan writes a fixed head, the root node and a fixed tail;
 * Subtree adds one child of the root per call, and NodeKeys turns a NodeSpec into keys. All of
 * them share one JsonPlanWriter, whose single flag decides where commas go, so calls must follow
 * the nesting: NextElement, Open, the keys, OpenPlans, the children, ClosePlans, Close. The
 * figures depend only on the subtree's number, so the same count gives the same text.
 */
#include "explain_json_generator.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vendrel {
namespace {

// Writes one JSON object per node at the depth PostgreSQL's writer would put it: keys
// two columns inside their object, "Plans" arrays opening one more level.
class JsonPlanWriter {
public:
    // The file is borrowed: the writer neither opens nor closes it.
    explicit JsonPlanWriter(std::FILE *f) : m_file(f) {}

    // Writes neither a comma nor a line break before the brace, so NextElement has to come first.
    void Open(int level) {
        Line(level, "{");
        m_first = true;
    }
    // The flag goes back to false because the object just closed is itself an element of the array
    // around it. That is why one flag is enough at any depth.
    void Close(int level) {
        Raw("\n");
        Indent(level);
        Raw("}");
        m_first = false;
    }
    // The separator goes before the key, not after the value, so the last key never leaves a
    // trailing comma. The value is written as it stands and must already be valid JSON: a number,
    // false, or a text with its quotes.
    void Key(int level, const char *key, const std::string &raw) {
        Raw(m_first ? "\n" : ",\n");
        m_first = false;
        Indent(level);
        Raw("\"");
        Raw(key);
        Raw("\": ");
        Raw(raw);
    }
    // Adds the quotes but escapes nothing, so a text must hold no quote or backslash.
    void Text(int level, const char *key, const std::string &text) {
        Key(level, key, "\"" + text + "\"");
    }
    // All items go on one line, and an empty list gives []. Items are not escaped either.
    void List(int level, const char *key, const std::vector<std::string> &items) {
        std::string raw = "[";
        for (size_t i = 0; i < items.size(); ++i)
            raw += (i ? ", \"" : "\"") + items[i] + "\"";
        Key(level, key, raw + "]");
    }
    // Leaves the bracket open and sets the flag, so the first child gets a line break without a
    // comma.
    void OpenPlans(int level) {
        Key(level, "Plans", "[");
        m_first = true;
    }
    void ClosePlans(int level) {
        Raw("\n");
        Indent(level);
        Raw("]");
        m_first = false;
    }
    // Ends the previous array element with a comma, if there was one, and starts a new line for
    // Open.
    void NextElement() {
        Raw(m_first ? "\n" : ",\n");
        m_first = true;
    }
    void Raw(const std::string &s) { std::fwrite(s.data(), 1, s.size(), m_file); }
    void Indent(int level) { Raw(std::string(static_cast<size_t>(level) * 2, ' ')); }

private:
    void Line(int level, const char *text) {
        Indent(level);
        Raw(text);
    }
    std::FILE *m_file;
    // Starts true because the root's brace is written with Raw, not Open, and its first key must
    // still get no comma.
    bool m_first = true;
};

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// One node's values before they are written. The two pointers are kept, not copied, so they must
// outlive the node; string literals do. Empty strings and a null relationship leave their keys
// out. The values in extra are raw JSON, so a text there brings its own quotes.
struct NodeSpec {
    NodeSpec(const char *t, const char *r) : type(t), relationship(r) {}
    const char *type;
    const char *relationship;
    std::string relation, alias, index, joinType;
    double cost = 1.0, time = 1.0;
    long rows = 1, loops = 1;
    std::vector<std::string> output;
    std::vector<std::pair<const char *, std::string>> extra;
};

// The node's keys in the order PostgreSQL writes them, up to its children.
void NodeKeys(JsonPlanWriter &w, int level, const NodeSpec &n) {
    w.Text(level, "Node Type", n.type);
    if (n.relationship)
        w.Text(level, "Parent Relationship", n.relationship);
    w.Key(level, "Parallel Aware", "false");
    w.Key(level, "Async Capable", "false");
    if (!n.joinType.empty())
        w.Text(level, "Join Type", n.joinType);
    if (!n.index.empty()) {
        w.Text(level, "Scan Direction", "Forward");
        w.Text(level, "Index Name", n.index);
    }
    if (!n.relation.empty()) {
        w.Text(level, "Relation Name", n.relation);
        w.Text(level, "Schema", "public");
        w.Text(level, "Alias", n.alias);
    }
    w.Key(level, "Startup Cost", "0.00");
    w.Key(level, "Total Cost", Fixed(n.cost, 2));
    w.Key(level, "Plan Rows", std::to_string(n.rows));
    w.Key(level, "Plan Width", "48");
    w.Key(level, "Actual Startup Time", "0.011");
    w.Key(level, "Actual Total Time", Fixed(n.time, 3));
    // Integer division, so the actual count differs from the estimate: 4000 planned rows give 1333
    // + 1, written as 1334.00.
    w.Key(level, "Actual Rows", Fixed(static_cast<double>(n.rows / 3 + 1), 2));
    w.Key(level, "Actual Loops", std::to_string(n.loops));
    w.List(level, "Output", n.output);
    for (const auto &[key, raw] : n.extra)
        w.Key(level, key, raw);
}

// Writes one whole child of the root at the given level. An object's keys sit one level deeper
// than its braces and its children two levels deeper, hence the steps from level to level + 6. The
// part number goes into names and conditions and, through remainders, into times and rows, so
// neighbouring subtrees differ.
void Subtree(JsonPlanWriter &w, int level, int part) {
    const std::string p = std::to_string(part);
    const double t = 10.0 + part % 97;
    NodeSpec join{"Hash Join", "Member"};
    join.joinType = "Inner";
    join.cost = 1200.5 + part;
    join.time = t;
    join.rows = 4000 + part % 500;
    join.output = {"o" + p + ".id", "o" + p + ".customer_id", "c.name", "o" + p + ".amount"};
    join.extra = {{"Inner Unique", "true"}, {"Hash Cond", "\"(o" + p + ".customer_id = c.id)\""}};
    w.NextElement();
    w.Open(level);
    NodeKeys(w, level + 1, join);
    w.OpenPlans(level + 1);

    NodeSpec scan{"Seq Scan", "Outer"};
    scan.relation = "orders_p" + p;
    scan.alias = "o" + p;
    scan.cost = 900.0 + part;
    // Kept below the join's own time, which includes its children's: part 0 gives 7 of 10 ms.
    scan.time = t * 0.7;
    scan.rows = 4000;
    scan.output = {"o" + p + ".id", "o" + p + ".customer_id", "o" + p + ".amount"};
    scan.extra = {{"Filter", "\"((o" + p + ".amount > '100'::numeric) AND (o" + p +
                                 ".created_at >= '2024-01-01'::date))\""},
                  {"Rows Removed by Filter", std::to_string(part % 1000)}};
    w.NextElement();
    w.Open(level + 2);
    NodeKeys(w, level + 3, scan);
    w.Close(level + 2);

    NodeSpec hash{"Hash", "Inner"};
    hash.cost = 40.0;
    hash.time = 0.4;
    hash.rows = 1000;
    hash.output = {"c.id", "c.name"};
    hash.extra = {{"Hash Buckets", "1024"},
                  {"Original Hash Buckets", "1024"},
                  {"Hash Batches", "1"},
                  {"Original Hash Batches", "1"},
                  {"Peak Memory Usage", "56"}};
    w.NextElement();
    w.Open(level + 2);
    NodeKeys(w, level + 3, hash);
    w.OpenPlans(level + 3);
    NodeSpec append{"Append", "Outer"};
    append.cost = 300.0;
    append.time = 2.0;
    append.rows = 1000;
    append.output = {"c.id", "c.name"};
    append.extra = {{"Subplans Removed", "0"}};
    w.NextElement();
    w.Open(level + 4);
    NodeKeys(w, level + 5, append);
    w.OpenPlans(level + 5);
    // 16 partitions of the customers, one scan each.
    for (int k = 0; k < 16; ++k) {
        NodeSpec index{"Index Scan", "Member"};
        index.index = "customers_p" + std::to_string(k) + "_pkey";
        index.relation = "customers_p" + std::to_string(k);
        // Aliases count from 1 while partition names count from 0, so customers_p0 is c_1.
        index.alias = "c_" + std::to_string(k + 1);
        index.cost = 8.3 + k;
        index.time = 0.02;
        index.rows = 60;
        index.output = {"c_" + std::to_string(k + 1) + ".id",
                        "c_" + std::to_string(k + 1) + ".name"};
        index.extra = {{"Index Cond", "\"(c_" + std::to_string(k + 1) + ".id > " + p + ")\""},
                       {"Rows Removed by Index Recheck", "0"}};
        w.NextElement();
        w.Open(level + 6);
        NodeKeys(w, level + 7, index);
        w.Close(level + 6);
    }
    w.ClosePlans(level + 5);
    w.Close(level + 4);
    w.ClosePlans(level + 3);
    w.Close(level + 2);
    w.ClosePlans(level + 1);
    w.Close(level);
}

} // namespace

size_t WriteExplainJsonPlan(const std::string &path, int subtrees) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    JsonPlanWriter w(f);
    // Opens the root's object at level 2 by hand, so its keys belong at level 3 and its children
    // at level 4.
    w.Raw("[\n  {\n    \"Plan\": {");
    NodeSpec append{"Append", nullptr};
    append.cost = 9.0e6;
    append.time = 7000.0;
    append.rows = 3000000;
    append.output = {"o.id", "o.customer_id", "c.name", "o.amount"};
    NodeKeys(w, 3, append);
    w.OpenPlans(3);
    for (int i = 0; i < subtrees; ++i)
        Subtree(w, 4, i);
    w.ClosePlans(3);
    w.Raw("\n    },\n    \"Planning\": {\n      \"Shared Hit Blocks\": 51234,\n      \"Shared Read "
          "Blocks\": 12\n    },\n    \"Planning Time\": 812.345,\n    \"Triggers\": [\n    ],\n "
          "   \"Execution Time\": 9123.456\n  }\n]\n");
    // Must be read before the close; as writing began at the start of the file, the position is
    // the size. A failed ftell gives -1, which becomes 0.
    const long size = std::ftell(f);
    std::fclose(f);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

} // namespace vendrel
