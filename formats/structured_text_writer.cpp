#include "structured_text_writer.h"

#include "structured_properties.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vendrel {

using Value = StructuredValue;
using Member = StructuredValue::Member;
using namespace structured;

namespace {

constexpr uint32_t kNone = UINT32_MAX;

// A plan node has about this many properties at most: room for them at once.
constexpr size_t kNodeProperties = 32;

// Handed to the sink in pieces of about this size, whole lines each.
constexpr size_t kPieceBytes = 64 * 1024;

constexpr std::string_view kInnerUnique = "Inner Unique: true";
// Before a piece's line that only VERBOSE shows.
constexpr std::string_view kVerboseOnlyMark = "\x01";

bool IsVerboseOnlyLine(std::string_view line, size_t indent) {
    return indent != std::string_view::npos && line[indent] == kVerboseOnlyMark[0] &&
           line.substr(indent + 1).starts_with(kInnerUnique) &&
           line.size() - indent - 1 - kInnerUnique.size() <= 1;
}

void AppendLine(std::string &out, int col, std::string_view line) {
    out.append(static_cast<size_t>(col), ' ');
    out += line;
    out += '\n';
}

// A line break or NUL inside a value would end its line of text, or the text itself: shown
// as "↵" and "␀" instead, the value stays whole on its one line.
std::string OneLine(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\xE2\x86\xB5";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\0') {
            out += "\xE2\x90\x80";
        } else {
            out += c;
        }
    }
    return out;
}

// The text parser takes any line with "(cost=" for a node line: inside a value, a zero-width
// space after its parenthesis keeps the value looking as given and its line a detail.
void NeutraliseCostGroups(std::string &text) {
    for (size_t at = text.find("(cost="); at != std::string::npos; at = text.find("(cost=", at + 4))
        text.insert(at + 1, "\xE2\x80\x8B");
}

// What a value's bytes may need: 1 a line break or NUL, 2 a parenthesis.
constexpr std::array<unsigned char, 256> kValueBytes = [] {
    std::array<unsigned char, 256> bytes{};
    bytes['\0'] = bytes['\n'] = bytes['\r'] = 1;
    bytes['('] = 2;
    return bytes;
}();

std::string ValueText(std::string_view text) {
    // No early exit: the loop stays branch-free over the short values of a plan.
    unsigned needs = 0;
    for (const char c : text)
        needs |= kValueBytes[static_cast<unsigned char>(c)];
    std::string out = needs & 1 ? OneLine(text) : std::string(text);
    if ((needs & 2) && out.find("(cost=") != std::string::npos)
        NeutraliseCostGroups(out);
    return out;
}

} // namespace

struct StructuredTextWriter::Frame {
    enum class Kind { TopArray, Query, Node, Plans };
    Kind kind = Kind::Query;
    std::vector<Member> props; // Query and Node: their own properties, in document order
    bool hasPlan = false;      // Query
    // Node:
    bool root = false;
    bool underDeferred = false; // its parent is written after it: its text becomes a piece
    int parentDetailCol = 0;    // where its parent's detail lines start, when that is known
    bool sawChildren = false;   // its "Plans" began
    bool keysAfterChildren = false;
    bool written = false;      // its lines went out as its children began
    bool childrenDone = false; // written, and its children are closed
    uint32_t firstChild = kNone;
    uint32_t lastChild = kNone;
    // Plans:
    bool deferred = false; // its nodes become pieces
    int detailCol = 0;     // otherwise: its parent's detail column
};

struct StructuredTextWriter::Piece {
    size_t begin = 0; // in m_pieceText
    size_t size = 0;
    int childBase = 0; // its children's column, counted from its own
    uint32_t firstChild = kNone;
    uint32_t nextSibling = kNone;
};

std::string CanonicalKey(std::string_view key) {
    std::string out(key);
    for (char &c : out) {
        const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!valid)
            c = '-';
    }
    return out;
}

StructuredTextWriter::StructuredTextWriter(RenderedPlanSink &sink, bool deferEveryNode)
    : m_sink(sink), m_deferEveryNode(deferEveryNode) {}
StructuredTextWriter::~StructuredTextWriter() = default;

bool StructuredTextWriter::Fail(std::string problem) {
    if (m_problem.empty())
        m_problem = std::move(problem);
    return false;
}

bool StructuredTextWriter::AtTopLevel() const {
    return m_frames.empty() && m_capture.empty();
}

bool StructuredTextWriter::CheckSize() {
    if (m_handedBytes + m_out.size() + m_pieceBytes > kMaxOutputChars)
        return Fail("展開したテキストが 64 MiB を超えます");
    if (m_out.size() >= kPieceBytes)
        Flush();
    return true;
}

void StructuredTextWriter::Flush() {
    if (m_out.empty())
        return;
    m_handedBytes += m_out.size();
    m_sink.Text(m_out);
    m_out.clear();
}

bool StructuredTextWriter::StartContainer(Value::Kind kind) {
    if (m_capture.size() >= static_cast<size_t>(kMaxValueDepth))
        return Fail("値の入れ子が深すぎます");
    if (m_capture.empty()) {
        m_captureRoot = std::make_unique<Value>();
        m_captureRoot->kind = kind;
        m_captureKey = std::move(m_pendingKey);
        m_haveKey = false;
        m_capture.push_back(m_captureRoot.get());
        return true;
    }
    Value *parent = m_capture.back();
    Member m;
    if (parent->kind == Value::Kind::Object) {
        if (!m_haveKey)
            return Fail("キーのない値があります");
        m.key = std::move(m_pendingKey);
        m_haveKey = false;
    }
    m.value.kind = kind;
    parent->members.push_back(std::move(m));
    m_capture.push_back(&parent->members.back().value);
    return true;
}

bool StructuredTextWriter::Deliver(Value value) {
    Member &m = m_frames.back().props.emplace_back();
    m.key = std::move(m_captureKey);
    m.value = std::move(value);
    return true;
}

bool StructuredTextWriter::StartObject() {
    if (!m_capture.empty())
        return StartContainer(Value::Kind::Object);
    if (m_frames.empty() || m_frames.back().kind == Frame::Kind::TopArray) {
        m_frames.push_back(Frame{});
        m_frames.back().kind = Frame::Kind::Query;
        return true;
    }
    Frame &top = m_frames.back();
    if (top.kind == Frame::Kind::Plans) {
        Frame node;
        node.kind = Frame::Kind::Node;
        node.props.reserve(kNodeProperties);
        node.underDeferred = top.deferred;
        node.parentDetailCol = top.detailCol;
        m_frames.push_back(std::move(node));
        return true;
    }
    if (!m_haveKey)
        return Fail("キーのない値があります");
    if (top.kind == Frame::Kind::Query && m_pendingKey == "Plan") {
        if (top.hasPlan)
            return Fail("\"Plan\" が二つあります");
        top.hasPlan = true;
        m_haveKey = false;
        Frame node;
        node.kind = Frame::Kind::Node;
        node.props.reserve(kNodeProperties);
        node.root = true;
        m_frames.push_back(std::move(node));
        return true;
    }
    if (top.kind == Frame::Kind::Node && m_pendingKey == "Plans")
        return Fail("\"Plans\" が配列ではありません");
    return StartContainer(Value::Kind::Object);
}

bool StructuredTextWriter::StartArray() {
    if (!m_capture.empty())
        return StartContainer(Value::Kind::Array);
    if (m_frames.empty()) {
        m_frames.push_back(Frame{});
        m_frames.back().kind = Frame::Kind::TopArray;
        return true;
    }
    Frame &top = m_frames.back();
    if (top.kind == Frame::Kind::TopArray || top.kind == Frame::Kind::Plans)
        return Fail("EXPLAIN の出力ではありません");
    if (!m_haveKey)
        return Fail("キーのない値があります");
    if (top.kind == Frame::Kind::Query && m_pendingKey == "Plan")
        return Fail("\"Plan\" がオブジェクトではありません");
    if (top.kind == Frame::Kind::Node && m_pendingKey == "Plans") {
        m_haveKey = false;
        top.sawChildren = true;
        Frame plans;
        plans.kind = Frame::Kind::Plans;
        // The server writes a node's own keys, its type first, before its children: then
        // the node is complete here and its children can follow it straight away.
        if (!m_deferEveryNode && !top.underDeferred && !top.written && top.firstChild == kNone &&
            InServerOrder(top.props)) {
            if (!WriteNode(top, top.root, top.root ? 0 : top.parentDetailCol, m_out,
                           plans.detailCol) ||
                !CheckSize())
                return false;
            top.written = true;
        } else {
            plans.deferred = true;
        }
        m_frames.push_back(std::move(plans));
        return true;
    }
    return StartContainer(Value::Kind::Array);
}

bool StructuredTextWriter::Key(std::string_view key) {
    if (!m_capture.empty() ? m_capture.back()->kind != Value::Kind::Object
                           : m_frames.empty() || (m_frames.back().kind != Frame::Kind::Query &&
                                                  m_frames.back().kind != Frame::Kind::Node))
        return Fail("EXPLAIN の出力ではありません");
    if (m_capture.empty() && m_frames.back().sawChildren) {
        if (m_frames.back().childrenDone) {
            // Its lines are out already: the document has to be read again, each node
            // written when it closes.
            m_needsDeferred = true;
            return Fail("ノードの子の後にキーがあります");
        }
        m_frames.back().keysAfterChildren = true;
    }
    m_pendingKey = CanonicalKey(key);
    m_haveKey = true;
    return true;
}

bool StructuredTextWriter::Scalar(std::string_view text) {
    if (!m_capture.empty()) {
        Value *parent = m_capture.back();
        Member m;
        if (parent->kind == Value::Kind::Object) {
            if (!m_haveKey)
                return Fail("キーのない値があります");
            m.key = std::move(m_pendingKey);
            m_haveKey = false;
        }
        m.value.text = ValueText(text);
        parent->members.push_back(std::move(m));
        return true;
    }
    if (m_frames.empty() || m_frames.back().kind == Frame::Kind::TopArray ||
        m_frames.back().kind == Frame::Kind::Plans)
        return Fail("EXPLAIN の出力ではありません");
    if (!m_haveKey)
        return Fail("キーのない値があります");
    Frame &top = m_frames.back();
    if (m_pendingKey == "Plan" && top.kind == Frame::Kind::Query)
        return Fail("\"Plan\" がオブジェクトではありません");
    if (m_pendingKey == "Plans" && top.kind == Frame::Kind::Node)
        return Fail("\"Plans\" が配列ではありません");
    m_haveKey = false;
    // The statement keeps its lines: it is shown as written, apart from the plan.
    const bool statement = top.kind == Frame::Kind::Query && m_pendingKey == "Query-Text";
    Member &m = top.props.emplace_back();
    m.key = std::move(m_pendingKey);
    m.value.text = statement ? std::string(text) : ValueText(text);
    return true;
}

bool StructuredTextWriter::End() {
    if (!m_capture.empty()) {
        m_capture.pop_back();
        if (m_capture.empty()) {
            Value value = std::move(*m_captureRoot);
            m_captureRoot.reset();
            return Deliver(std::move(value));
        }
        return true;
    }
    if (m_frames.empty())
        return Fail("EXPLAIN の出力ではありません");
    Frame &top = m_frames.back();
    switch (top.kind) {
    case Frame::Kind::TopArray:
        break;
    case Frame::Kind::Plans: {
        Frame &node = m_frames[m_frames.size() - 2];
        node.childrenDone = node.written;
        break;
    }
    case Frame::Kind::Query:
        if (!FinishQuery(top))
            return false;
        break;
    case Frame::Kind::Node:
        if (!CloseNode(top))
            return false;
        break;
    }
    m_frames.pop_back();
    return true;
}

// The node's lines: its subplan name, its node line, then its detail lines, in the server's
// order. base: the parent's detail column (the root's own column).
bool StructuredTextWriter::WriteNode(Frame &node, bool root, int base, std::string &out,
                                     int &detailCol) {
    // The server writes a node's type first and its children last.
    if (!InServerOrder(node.props) || node.keysAfterChildren) {
        SortByServerOrder(node.props);
        m_planReordered = true;
    }
    const std::vector<Member> &p = node.props;
    const Value *typeValue = Find(p, "Node-Type");
    if (!typeValue)
        return Fail("\"Node Type\" のないノードがあります");
    if (typeValue->kind != Value::Kind::Scalar)
        return Fail("\"Node Type\" が文字列ではありません");
    const std::string_view type = Trimmed(typeValue->text);
    std::string line;
    if (root) {
        line.append(static_cast<size_t>(base), ' ');
        detailCol = base + 2;
    } else {
        int arrowCol = base;
        const std::string_view planName = ScalarOf(p, "Subplan-Name");
        if (!planName.empty()) {
            AppendLine(out, arrowCol, planName);
            arrowCol += 2;
        }
        line.append(static_cast<size_t>(arrowCol), ' ');
        line += "->  ";
        detailCol = arrowCol + 6;
    }
    if (IsTrue(ScalarOf(p, "Parallel-Aware")))
        line += "Parallel ";
    if (IsTrue(ScalarOf(p, "Async-Capable")))
        line += "Async ";
    line += NodeName(p, type);
    line += NodeTarget(p, type);
    const std::string_view startup = ScalarOf(p, "Startup-Cost");
    if (!startup.empty())
        line += "  (cost=" + std::string(startup) + ".." + std::string(ScalarOf(p, "Total-Cost")) +
                " rows=" + std::string(ScalarOf(p, "Plan-Rows")) +
                " width=" + std::string(ScalarOf(p, "Plan-Width")) + ")";
    const std::string_view loops = ScalarOf(p, "Actual-Loops");
    if (!loops.empty()) {
        if (IsZero(loops))
            line += " (never executed)";
        else
            line += " (" + ActualText(p) + ")";
    }
    out += line;
    out += '\n';

    // VERBOSE gives every plan's top node its Output.
    m_verbose = m_verbose || Find(p, "Output") != nullptr;
    // Text shows a unique inner side only under VERBOSE, which a piece's node may not know
    // yet: its line is marked, and kept or left out when the piece is placed.
    const bool piece = &out == &m_pieceText;
    std::vector<std::string> lines;
    std::vector<char> done(p.size(), 0);
    DetailLines(p, done, 0, m_verbose || piece, lines);
    for (const std::string &detail : lines) {
        if (piece && detail == kInnerUnique)
            AppendLine(out, detailCol, std::string(kVerboseOnlyMark) + detail);
        else
            AppendLine(out, detailCol, detail);
    }
    return true;
}

bool StructuredTextWriter::CloseNode(Frame &node) {
    if (node.written)
        return true;
    int detailCol = 0;
    if (!node.underDeferred && node.firstChild == kNone)
        return WriteNode(node, node.root, node.root ? 0 : node.parentDetailCol, m_out, detailCol) &&
               CheckSize();
    // Its lines go before its children's, which are pieces already: it becomes one too.
    Piece piece;
    piece.begin = m_pieceText.size();
    if (!WriteNode(node, node.root, 0, m_pieceText, detailCol))
        return false;
    piece.size = m_pieceText.size() - piece.begin;
    piece.childBase = detailCol;
    piece.firstChild = node.firstChild;
    m_pieceBytes += piece.size;
    if (!CheckSize())
        return false;
    if (m_pieces.size() >= kNone)
        return Fail("ノードが多すぎます");
    const auto index = static_cast<uint32_t>(m_pieces.size());
    m_pieces.push_back(piece);
    if (node.underDeferred) {
        Frame &parent = m_frames[m_frames.size() - 3];
        if (parent.lastChild == kNone)
            parent.firstChild = index;
        else
            m_pieces[parent.lastChild].nextSibling = index;
        parent.lastChild = index;
        return true;
    }
    return EmitPieces(index, node.root ? 0 : node.parentDetailCol);
}

// Writes a node that became a piece and every piece below it, in tree order, each line
// moved right by its ancestors' columns. Only that node's pieces are pending then: every
// node above it was written when its children began.
bool StructuredTextWriter::EmitPieces(uint32_t top, int base) {
    std::vector<std::pair<uint32_t, int>> stack{{top, base}};
    std::vector<uint32_t> children;
    while (!stack.empty()) {
        const auto [index, col] = stack.back();
        stack.pop_back();
        const Piece piece = m_pieces[index];
        const std::string_view text(m_pieceText.data() + piece.begin, piece.size);
        for (size_t pos = 0; pos < text.size();) {
            size_t end = text.find('\n', pos);
            end = end == std::string_view::npos ? text.size() : end + 1;
            std::string_view line = text.substr(pos, end - pos);
            pos = end;
            const size_t indent = line.find_first_not_of(' ');
            if (IsVerboseOnlyLine(line, indent)) {
                if (!m_verbose)
                    continue;
                m_out.append(static_cast<size_t>(col) + indent, ' ');
                m_out.append(line.substr(indent + 1));
                continue;
            }
            m_out.append(static_cast<size_t>(col), ' ');
            m_out.append(line);
        }
        m_pieceBytes -= piece.size;
        if (!CheckSize())
            return false;
        children.clear();
        for (uint32_t c = piece.firstChild; c != kNone; c = m_pieces[c].nextSibling)
            children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.emplace_back(*it, col + piece.childBase);
    }
    m_pieceText.clear();
    m_pieces.clear();
    m_pieceBytes = 0;
    return true;
}

bool StructuredTextWriter::FinishQuery(Frame &query) {
    if (!query.hasPlan)
        return Fail("\"Plan\" がありません");
    const std::vector<Member> &p = query.props;
    std::vector<std::string> lines;
    // The server's order after the plan, whatever order the document lists them in.
    if (const Value *settings = Find(p, "Settings")) {
        // A re-ordered document has lost the server's order of its settings: by name, as
        // PostgreSQL 15 and earlier list them.
        std::vector<const Member *> order;
        for (const Member &s : settings->members)
            order.push_back(&s);
        if (m_planReordered)
            std::ranges::stable_sort(order, {}, [](const Member *m) { return m->key; });
        std::string line;
        for (const Member *s : order)
            line += (line.empty() ? "Settings: " : ", ") + s->key + " = '" + s->value.text + "'";
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    if (const std::string_view id = ScalarOf(p, "Query-Identifier"); !id.empty())
        lines.push_back("Query Identifier: " + std::string(id));
    if (const Value *planning = Find(p, "Planning")) {
        std::vector<Member> members = planning->members;
        SortByServerOrder(members);
        std::vector<std::string> planningLines;
        std::vector<char> done(members.size(), 0);
        DetailLines(members, done, 0, false, planningLines);
        if (!planningLines.empty()) {
            lines.push_back("Planning:");
            for (const std::string &l : planningLines)
                lines.push_back("  " + l);
        }
    }
    if (const Value *time = Find(p, "Planning-Time"))
        lines.push_back(TimeLine("Planning Time", Trimmed(time->text)));
    if (const Value *triggers = Find(p, "Triggers"))
        TriggerLines(*triggers, lines);
    if (const Value *jit = Find(p, "JIT"))
        JitLines(*jit, lines);
    if (const Value *serialization = Find(p, "Serialization")) {
        const std::vector<Member> &s = serialization->members;
        std::string line = "Serialization:";
        if (const std::string_view time = ScalarOf(s, "Time"); !time.empty())
            line += " time=" + std::string(time) + " ms ";
        line += " output=" + std::string(ScalarOf(s, "Output-Volume")) +
                "kB  format=" + std::string(ScalarOf(s, "Format"));
        lines.push_back(std::move(line));
        if (std::string buffers = BuffersLine(s); !buffers.empty())
            lines.push_back("  " + buffers);
    }
    if (const Value *time = Find(p, "Execution-Time"))
        lines.push_back(TimeLine("Execution Time", Trimmed(time->text)));
    for (const std::string &line : lines)
        AppendLine(m_out, 0, line);
    if (!CheckSize())
        return false;
    Flush();
    const Value *queryText = Find(p, "Query-Text");
    m_sink.PlanEnd(queryText ? std::string_view(queryText->text) : std::string_view());
    ++m_planCount;
    m_verbose = false;
    m_planReordered = false;
    return true;
}

bool StructuredTextWriter::Finish() {
    if (!AtTopLevel())
        return Fail("途中で終わっています");
    if (m_planCount == 0)
        return Fail("プランがありません");
    return true;
}

} // namespace vendrel
