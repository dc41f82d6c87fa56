#include "plan_parser.h"

#include "char_scan.h"
#include "node_line.h"
#include "node_text.h"
#include "text_util.h"

#include <algorithm>

namespace vendrel {

namespace {

// Section state of the line classifier; the two flags are never set together.
struct SectionState {
    bool inPlanning = false;
    bool inSettings = false;
};

void AppendLine(std::u16string &section, std::u16string_view line) {
    if (!section.empty()) section += u"\r\n";
    section += line;
}

// Column of the node's name: leading spaces, plus an arrow and the spaces behind it.
int32_t CountIndent(std::u16string_view raw) {
    size_t k = 0;
    while (k < raw.size() && raw[k] == u' ') ++k;
    if (k + 2 <= raw.size() && raw[k] == u'-' && raw[k + 1] == u'>') {
        k += 2;
        while (k < raw.size() && raw[k] == u' ') ++k;
    }
    return static_cast<int32_t>(k);
}

class PlanBuilder {
public:
    explicit PlanBuilder(ParsedPlan &plan) : m_plan(plan) {}

    void AddLine(std::u16string_view line) {
        const std::u16string_view raw = TrimRight(line);
        const std::u16string_view trimmed = TrimLeft(raw);

        if (trimmed.empty() || trimmed == u"QUERY PLAN" || trimmed.starts_with(u"----") ||
            trimmed.front() == u'(')
            return;
        if (trimmed == u"Planning:") {
            m_state = {true, false};
            return;
        }
        if (StartsWithNoCase(trimmed, u"Planning Time:")) {
            m_plan.planningTime = trimmed;
            m_state = {};
            return;
        }
        if (StartsWithNoCase(trimmed, u"Execution Time:")) {
            m_plan.executionTime = trimmed;
            m_state = {};
            return;
        }
        if (m_state.inPlanning) {
            AppendLine(m_plan.planningDetails, trimmed);
            return;
        }
        if (StartsWithNoCase(trimmed, u"Settings:")) {
            AppendLine(m_plan.settings, trimmed);
            m_state.inSettings = EqualsNoCase(trimmed, u"Settings:");
            return;
        }
        const bool nodeLine = IsNodeLine(trimmed);
        if (m_state.inSettings) {
            if (!nodeLine) {
                AppendLine(m_plan.settings, trimmed);
                return;
            }
            m_state.inSettings = false;
        }
        if (nodeLine) {
            AddNode(raw, trimmed);
        } else {
            AddDetail(trimmed);
        }
    }

private:
    void AddNode(std::u16string_view raw, std::u16string_view trimmed) {
        PlanNode node;
        node.index = static_cast<NodeIndex>(m_plan.nodes.size());
        node.indent = CountIndent(raw);
        node.lineText = StripArrow(trimmed);
        node.name = ExtractNodeName(trimmed);
        ParseNodeFigures(node, trimmed);

        // invariant: m_stack holds the chain of open nodes, indents strictly increasing.
        while (!m_stack.empty() && m_plan.nodes[m_stack.back()].indent >= node.indent)
            m_stack.pop_back();
        if (!m_stack.empty()) {
            node.parentIndex = m_stack.back();
            m_plan.nodes[node.parentIndex].childIndices.push_back(node.index);
        } else {
            m_plan.rootIndex = node.index;
        }
        m_stack.push_back(node.index);
        m_lastNodeIndex = node.index;
        m_plan.nodes.push_back(std::move(node));
    }

    void AddDetail(std::u16string_view trimmed) {
        if (m_lastNodeIndex < 0 || m_lastNodeIndex >= static_cast<NodeIndex>(m_plan.nodes.size()))
            return;
        PlanNode &node = m_plan.nodes[m_lastNodeIndex];
        node.detailLines.emplace_back(trimmed);
        if (IsBufferLine(trimmed)) {
            node.bufferLines.emplace_back(trimmed);
        } else if (IsOutputLine(trimmed)) {
            node.outputLines.emplace_back(trimmed);
        }
    }

    ParsedPlan &m_plan;
    SectionState m_state;
    std::vector<NodeIndex> m_stack;
    NodeIndex m_lastNodeIndex = -1;
};

} // namespace

double ComputeSelfTimeMs(const ParsedPlan &plan, const PlanNode &node) {
    if (!node.hasActual) return 0.0;
    const double own = static_cast<double>(std::max<int64_t>(node.loops, 1)) * node.actualTotalMs;
    double children = 0.0;
    for (NodeIndex c : node.childIndices) {
        const PlanNode &child = plan.nodes[c];
        children += static_cast<double>(std::max<int64_t>(child.loops, 1)) * child.actualTotalMs;
    }
    const double self = own - children;
    return self > 0.0 ? self : 0.0;
}

bool ParsePlanText(std::u16string_view text, ParsedPlan &plan, std::u16string &error) {
    plan = ParsedPlan();
    plan.sourceText = text;

    // Every node line holds "(cost=", so this bounds the node count: reserving it spares
    // the vector's regrowth, which on large plans costs more than the count.
    plan.nodes.reserve(CountOccurrences(text, u"(cost="));

    // Lines end at "\r\n", "\n" or a lone "\r"; a text ending in a break yields one last
    // empty line, which the classifier ignores. A zero character ends the text, as it ends
    // a string on the platform this format comes from: its line is read up to it, and
    // nothing behind it.
    PlanBuilder builder(plan);
    size_t pos = 0;
    while (true) {
        const size_t end = FindLineEnd(text, pos);
        builder.AddLine(text.substr(pos, end - pos));
        if (end == text.size() || text[end] == u'\0') break;
        pos = end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
    }

    if (plan.nodes.empty() || plan.rootIndex < 0) {
        error = kParseFailedMessage;
        return false;
    }
    for (PlanNode &node : plan.nodes) node.selfTimeMs = ComputeSelfTimeMs(plan, node);
    for (PlanNode &node : plan.nodes) {
        node.cardText = BuildCardText(node);
        node.detailText = BuildDetailText(node);
    }
    return true;
}

} // namespace vendrel
