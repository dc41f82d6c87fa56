/*
 * Compares plans node by node and gathers every difference as a line of text instead of stopping
 * at the first. CompareWithJson first has RealNodes drop the phantom nodes, then pairs the rest
 * with the JSON nodes by position, which works because both lists are in pre-order. CompareForms
 * pairs two parsed plans directly. In both, a differing node count ends the comparison early.
 */
#include "plan_comparison.h"

#include "plan/text_util.h"

#include <map>

namespace conformance {

using vendrel::NodeIndex;
using vendrel::ParsedPlan;
using vendrel::PlanNode;
using vendrel::ToUtf8;

namespace {

std::string NodeLabel(const PlanNode &n) {
    return "node " + std::to_string(n.index) + " \"" + ToUtf8(n.name()) + "\"";
}

// Both values must have the same type T, and one that std::to_string takes; a bool shows as 0 or
// 1. The test is exact, for the costs as well.
template <typename T>
void Expect(std::vector<std::string> &findings, const std::string &what, const T &text,
            const T &json) {
    if (text != json)
        findings.push_back(what + ": text " + std::to_string(text) + ", json " +
                           std::to_string(json));
}

// The node line names the JSON node type, in the words EXPLAIN uses for the text form:
// "HashAggregate" for a hashed Aggregate, "Hash Semi Join" for a Hash Join, "Update on t"
// for a ModifyTable.
bool NameFitsNodeType(const std::string &name, const std::string &type) {
    // The text name varies with the strategy, as in "HashAggregate" or "GroupAggregate", so only
    // the common part is looked for.
    if (type == "Aggregate")
        return name.find("Aggregate") != std::string::npos;
    if (type == "ModifyTable")
        return name.starts_with("Insert on ") || name.starts_with("Update on ") ||
               name.starts_with("Delete on ") || name.starts_with("Merge on ");
    // The join type stands between the two words: for "Hash Join" the name must start with "Hash"
    // and end with " Join", so "Hash Semi Join" fits and "Merge Join" does not.
    if (type == "Hash Join" || type == "Merge Join")
        return name.starts_with(type.substr(0, type.find(' '))) && name.ends_with(" Join");
    // A search anywhere in the name allows for words around the type: "Parallel Seq Scan on t"
    // fits "Seq Scan".
    return name.find(type) != std::string::npos;
}

} // namespace

std::vector<NodeIndex> RealNodes(const ParsedPlan &plan, const ExpectedDifference *expected,
                                 std::vector<std::string> &findings) {
    std::vector<NodeIndex> real;
    for (const PlanNode &n : plan.nodes) {
        if (expected && n.lineText().starts_with(expected->phantomNodePrefix)) {
            // A phantom is a detail line of the node just above it, so its parent must be the
            // previous index. This also holds for a lone phantom in COSTS OFF output: index 0 with
            // parent -1. A misplaced phantom is reported but still left out.
            if (!n.childIndices().empty() || n.parentIndex != n.index - 1)
                findings.push_back(NodeLabel(n) +
                                   ": a phantom node must be a leaf under the node above it");
            continue;
        }
        real.push_back(n.index);
    }
    return real;
}

std::vector<std::string> CompareWithJson(const ParsedPlan &plan, const std::vector<JsonNode> &json,
                                         bool analyze, const ExpectedDifference *expected) {
    std::vector<std::string> findings;
    const std::vector<NodeIndex> real = RealNodes(plan, expected, findings);
    if (real.size() != json.size()) {
        findings.push_back("node count: text " + std::to_string(real.size()) + ", json " +
                           std::to_string(json.size()));
        // With unequal counts the pairing by position would match unrelated nodes and bury this
        // finding under false ones.
        return findings;
    }
    // Dropping phantoms shifts the later nodes. With node 1 a phantom, real is {0, 2} and parsed
    // node 2 gets position 1, so a child with parentIndex 2 must have JSON parent 1.
    std::map<NodeIndex, int32_t> position; // parsed index -> pre-order position
    for (size_t i = 0; i < real.size(); ++i)
        position[real[i]] = static_cast<int32_t>(i);
    // Lets the root's parent pass through the same lookup, since both sides mark it with -1.
    position[-1] = -1;

    for (size_t i = 0; i < real.size(); ++i) {
        const PlanNode &n = plan.nodes[real[i]];
        const JsonNode &j = json[i];
        const std::string label = NodeLabel(n) + " (" + j.nodeType + ")";
        if (!NameFitsNodeType(ToUtf8(n.name()), j.nodeType))
            findings.push_back(label + ": name and type differ");
        Expect(findings, label + " parent", position.at(n.parentIndex), j.parent);
        Expect(findings, label + " planRows", n.planRows, j.planRows);
        if (!analyze) {
            if (n.hasActual)
                findings.push_back(label + ": hasActual without ANALYZE");
            continue;
        }
        if (!j.actualLoops || !j.actualRowsWhole) {
            findings.push_back(label + ": the JSON lacks Actual Loops or Actual Rows");
            continue;
        }
        // A node that never ran has 0 loops in the JSON and no actual figures in the text, so
        // hasActual must be false for it. Its loops and rows are still compared.
        Expect(findings, label + " hasActual", n.hasActual, *j.actualLoops > 0);
        Expect(findings, label + " loops", n.loops, *j.actualLoops);
        Expect(findings, label + " actualRows", n.actualRows, *j.actualRowsWhole);
    }
    if (plan.rootIndex != real.front())
        findings.push_back("rootIndex " + std::to_string(plan.rootIndex) +
                           " is not the first node");
    if (analyze && !plan.executionTime.starts_with(u"Execution Time: "))
        findings.push_back("no Execution Time line under ANALYZE");
    if (!analyze && !plan.executionTime.empty())
        findings.push_back("an Execution Time line without ANALYZE");
    return findings;
}

std::vector<std::string> CompareForms(const ParsedPlan &bare, const ParsedPlan &psql) {
    std::vector<std::string> findings;
    if (bare.nodes.size() != psql.nodes.size()) {
        findings.push_back("node count: bare " + std::to_string(bare.nodes.size()) + ", psql " +
                           std::to_string(psql.nodes.size()));
        return findings;
    }
    Expect(findings, std::string("rootIndex"), bare.rootIndex, psql.rootIndex);
    // The nodes are paired by index, which the equal counts above make possible.
    for (size_t i = 0; i < bare.nodes.size(); ++i) {
        const PlanNode &b = bare.nodes[i];
        const PlanNode &p = psql.nodes[i];
        const std::string label = NodeLabel(b);
        if (b.name() != p.name())
            findings.push_back(label + ": psql name \"" + ToUtf8(p.name()) + "\"");
        Expect(findings, label + " parent", b.parentIndex, p.parentIndex);
        // psql puts one space before every row.
        Expect(findings, label + " indent + 1", b.indent + 1, p.indent);
        Expect(findings, label + " planRows", b.planRows, p.planRows);
        Expect(findings, label + " costStart", b.costStart, p.costStart);
        Expect(findings, label + " costTotal", b.costTotal, p.costTotal);
        Expect(findings, label + " hasActual", b.hasActual, p.hasActual);
        Expect(findings, label + " loops", b.loops, p.loops);
        Expect(findings, label + " actualRows", b.actualRows, p.actualRows);
    }
    if (bare.settings != psql.settings)
        findings.push_back("settings: bare \"" + ToUtf8(bare.settings) + "\", psql \"" +
                           ToUtf8(psql.settings) + "\"");
    // Only the presence of the line is compared, not the time in it.
    if (bare.executionTime.empty() != psql.executionTime.empty())
        findings.push_back("only one form has an Execution Time line");
    return findings;
}

} // namespace conformance
