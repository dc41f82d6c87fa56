#include "plan_parser.h"

#include "char_scan.h"
#include "large_blocks.h"
#include "node_line.h"
#include "plan_node_writer.h"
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
    if (!section.empty())
        section += u"\r\n";
    section += line;
}

// Column of the node's name: leading spaces, plus an arrow and the spaces behind it.
int32_t CountIndent(std::u16string_view raw) {
    size_t k = 0;
    while (k < raw.size() && raw[k] == u' ')
        ++k;
    if (k + 2 <= raw.size() && raw[k] == u'-' && raw[k + 1] == u'>') {
        k += 2;
        while (k < raw.size() && raw[k] == u' ')
            ++k;
    }
    return static_cast<int32_t>(k);
}

class PlanBuilder {
public:
    PlanBuilder(ParsedPlan &plan, PlanStore &store, StoreRef shared)
        : m_plan(plan), m_store(store), m_shared(std::move(shared)), m_base(m_store.text->data()) {}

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
        const std::u16string_view lineText = StripArrow(trimmed);
        // The name is the line up to its cost group, so it starts where the line starts.
        const std::u16string_view name = ExtractNodeName(trimmed);
        NodeRanges ranges;
        ranges.lineOffset = Offset(lineText);
        ranges.lineLength = static_cast<uint32_t>(lineText.size());
        ranges.nameLength = static_cast<uint32_t>(name.size());
        ranges.detailFirst = static_cast<uint32_t>(m_store.lines.size());
        m_store.nodes.push_back(ranges);
        PlanNodeWriter::Attach(node, m_shared, static_cast<uint32_t>(node.index));
        ParseNodeFigures(node, trimmed);

        // invariant: m_stack holds the chain of open nodes, indents strictly increasing.
        while (!m_stack.empty() && m_plan.nodes[m_stack.back()].indent >= node.indent)
            m_stack.pop_back();
        if (!m_stack.empty()) {
            node.parentIndex = m_stack.back();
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
        // Details always go to the last node, so each node's lines stay contiguous.
        LineRange line;
        line.offset = Offset(trimmed);
        line.length = static_cast<uint32_t>(trimmed.size());
        line.kind = static_cast<uint32_t>(ClassifyDetailLine(trimmed));
        m_store.lines.push_back(line);
    }

    uint32_t Offset(std::u16string_view part) const {
        return static_cast<uint32_t>(part.data() - m_base);
    }

    ParsedPlan &m_plan;
    PlanStore &m_store;
    StoreRef m_shared;
    const char16_t *m_base;
    SectionState m_state;
    std::vector<NodeIndex> m_stack;
    NodeIndex m_lastNodeIndex = -1;
};

} // namespace

double ComputeSelfTimeMs(const ParsedPlan &plan, const PlanNode &node) {
    if (!node.hasActual)
        return 0.0;
    const double own = static_cast<double>(std::max<int64_t>(node.loops, 1)) * node.actualTotalMs;
    double children = 0.0;
    for (NodeIndex c : node.childIndices()) {
        const PlanNode &child = plan.nodes[static_cast<size_t>(c)];
        children += static_cast<double>(std::max<int64_t>(child.loops, 1)) * child.actualTotalMs;
    }
    const double self = own - children;
    return self > 0.0 ? self : 0.0;
}

bool ParsePlanText(std::shared_ptr<const std::u16string> shared, ParsedPlan &plan,
                   std::u16string &error, const ParseProgress &progress) {
    if (!shared)
        shared = std::make_shared<const std::u16string>();
    const size_t releasedBytes = plan.nodes.capacity() * sizeof(PlanNode);
    plan = ParsedPlan();
    if (releasedBytes >= kReturnFreedBytes)
        ReturnFreedMemory();
    plan.SetSourceText(shared);
    const std::u16string_view text = *shared;
    if (text.size() >= kMaxPlanTextChars) {
        error = kTextTooLargeMessage;
        return false;
    }

    auto *store = new PlanStore;
    const StoreRef storeRef(store);
    store->text = shared;
    // Every node line holds "(cost=", so this bounds the node count, and the line breaks
    // bound the detail lines; both vectors are sized once and trimmed to fit at the end.
    const size_t nodeBound = CountOccurrences(text, u"(cost=");
    const size_t lineBound = CountLineBreaks(text) + 1;
    ReserveAdvised(plan.nodes, nodeBound);
    ReserveAdvised(store->nodes, nodeBound + 1);
    ReserveAdvised(store->lines, lineBound > nodeBound ? lineBound - nodeBound + 16 : 16);

    // Lines end at "\r\n", "\n" or a lone "\r"; a text ending in a break yields one last
    // empty line, which the classifier ignores. A zero character ends the text, as it ends
    // a string on the platform this format comes from: its line is read up to it, and
    // nothing behind it.
    PlanBuilder builder(plan, *store, storeRef);
    constexpr size_t kProgressStride = size_t{1} << 20;
    size_t pos = 0;
    size_t nextReport = kProgressStride;
    while (true) {
        if (progress && pos >= nextReport) {
            progress(pos);
            nextReport = pos + kProgressStride;
        }
        const size_t end = FindLineEnd(text, pos);
        builder.AddLine(text.substr(pos, end - pos));
        if (end == text.size() || text[end] == u'\0')
            break;
        pos =
            end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
    }
    CloseNodeRanges(*store);
    ShrinkToSize(plan.nodes);
    ShrinkToSize(store->nodes);
    ShrinkToSize(store->lines);

    if (plan.nodes.empty() || plan.rootIndex < 0) {
        error = kParseFailedMessage;
        return false;
    }
    LinkChildren(plan.nodes, *store);
    for (PlanNode &node : plan.nodes)
        node.selfTimeMs = ComputeSelfTimeMs(plan, node);
    return true;
}

bool ParsePlanText(std::u16string_view text, ParsedPlan &plan, std::u16string &error) {
    auto copy = std::make_shared<std::u16string>();
    ReserveAdvised(*copy, text.size());
    copy->append(text);
    return ParsePlanText(std::shared_ptr<const std::u16string>(std::move(copy)), plan, error);
}

} // namespace vendrel
