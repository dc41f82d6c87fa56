#include "structured_text_writer.h"

#include "structured_properties.h"

#include "plan/text_util.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace vendrel {

using Value = StructuredValue;
using Member = StructuredValue::Member;
using namespace structured;

struct StructuredTextWriter::Frame {
    enum class Kind { TopArray, Query, Node, Plans };
    Kind kind = Kind::Query;
    std::vector<Member> props; // Query and Node: their own properties, in document order
    std::vector<char> done;    // Node: properties already written as part of another line
    bool hasPlan = false;      // Query
    int parentDetailCol = -1;  // Node: where its parent's detail lines start; -1 for a root
    int detailCol = 0;         // Node once its line is written; Plans: its children's parent's
    bool headWritten = false;  // Node
    size_t writtenProps = 0;   // Node
};

namespace {

// A plan node has about this many properties at most: room for them at once.
constexpr size_t kNodeProperties = 32;

// Handed to the sink in pieces of about this size, whole lines each.
constexpr size_t kPieceBytes = 64 * 1024;

void AppendLine(std::string &out, int col, std::string_view line) {
    out.append(static_cast<size_t>(col), ' ');
    out += line;
    out += '\n';
}

} // namespace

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

StructuredTextWriter::StructuredTextWriter(RenderedPlanSink &sink) : m_sink(sink) {}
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
    if (m_planBytes + m_out.size() > kMaxOutputChars)
        return Fail("展開したテキストが 64 MiB を超えます");
    if (m_out.size() >= kPieceBytes)
        Flush();
    return true;
}

void StructuredTextWriter::Flush() {
    if (m_out.empty())
        return;
    m_planBytes += m_out.size();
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
    Frame &top = m_frames.back();
    top.props.push_back(Member{std::move(m_captureKey), std::move(value)});
    if (top.kind == Frame::Kind::Node)
        top.done.push_back(0);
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
        if (!top.headWritten && !WriteNodeHead(top))
            return false;
        if (!WriteNodeDetails(top, top.writtenProps))
            return false;
        Frame plans;
        plans.kind = Frame::Kind::Plans;
        plans.detailCol = top.detailCol;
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
        m.value.text = std::string(text);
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
    Value v;
    v.text = std::string(text);
    top.props.push_back(Member{std::move(m_pendingKey), std::move(v)});
    if (top.kind == Frame::Kind::Node)
        top.done.push_back(0);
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
    case Frame::Kind::Plans:
        break;
    case Frame::Kind::Query:
        if (!FinishQuery(top))
            return false;
        break;
    case Frame::Kind::Node:
        if (!top.headWritten && !WriteNodeHead(top))
            return false;
        if (!WriteNodeDetails(top, top.writtenProps))
            return false;
        break;
    }
    m_frames.pop_back();
    return true;
}

bool StructuredTextWriter::WriteNodeHead(Frame &node) {
    const std::vector<Member> &p = node.props;
    const Value *typeValue = Find(p, "Node-Type");
    if (!typeValue)
        return Fail("\"Node Type\" のないノードがあります");
    if (typeValue->kind != Value::Kind::Scalar)
        return Fail("\"Node Type\" が文字列ではありません");
    const std::string_view type = Trimmed(typeValue->text);
    std::string line;
    if (node.parentDetailCol < 0) {
        node.detailCol = 2;
    } else {
        int arrowCol = node.parentDetailCol;
        const std::string_view planName = ScalarOf(p, "Subplan-Name");
        if (!planName.empty()) {
            AppendLine(m_out, arrowCol, planName);
            arrowCol += 2;
        }
        line.append(static_cast<size_t>(arrowCol), ' ');
        line += "->  ";
        node.detailCol = arrowCol + 6;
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
    m_out += line;
    m_out += '\n';
    node.headWritten = true;
    return CheckSize();
}

bool StructuredTextWriter::WriteNodeDetails(Frame &node, size_t from) {
    std::vector<std::string> lines;
    node.done.resize(node.props.size(), 0);
    // VERBOSE gives every plan's top node its Output.
    m_verbose = m_verbose || Find(node.props, "Output") != nullptr;
    DetailLines(node.props, node.done, from, m_verbose, lines);
    for (const std::string &line : lines)
        AppendLine(m_out, node.detailCol, line);
    node.writtenProps = node.props.size();
    return CheckSize();
}

bool StructuredTextWriter::FinishQuery(Frame &query) {
    if (!query.hasPlan)
        return Fail("\"Plan\" がありません");
    std::string_view queryText;
    std::vector<std::string> lines;
    for (const Member &m : query.props) {
        const std::string_view text = Trimmed(m.value.text);
        if (m.key == "Query-Text") {
            queryText = m.value.text;
        } else if (m.key == "Settings") {
            std::string line;
            for (const Member &s : m.value.members)
                line += (line.empty() ? "Settings: " : ", ") + s.key + " = '" + s.value.text + "'";
            if (!line.empty())
                lines.push_back(std::move(line));
        } else if (m.key == "Planning") {
            std::vector<std::string> planning;
            std::vector<char> done(m.value.members.size(), 0);
            DetailLines(m.value.members, done, 0, false, planning);
            if (!planning.empty()) {
                lines.push_back("Planning:");
                for (const std::string &l : planning)
                    lines.push_back("  " + l);
            }
        } else if (m.key == "Planning-Time") {
            lines.push_back(TimeLine("Planning Time", text));
        } else if (m.key == "Execution-Time") {
            lines.push_back(TimeLine("Execution Time", text));
        } else if (m.key == "Triggers") {
            TriggerLines(m.value, lines);
        } else if (m.key == "JIT") {
            JitLines(m.value, lines);
        } else if (m.key == "Query-Identifier") {
            lines.push_back("Query Identifier: " + std::string(text));
        } else if (m.key == "Serialization") {
            std::string line = "Serialization:";
            if (const std::string_view time = ScalarOf(m.value.members, "Time"); !time.empty())
                line += " time=" + std::string(time) + " ms ";
            line += " output=" + std::string(ScalarOf(m.value.members, "Output-Volume")) +
                    "kB  format=" + std::string(ScalarOf(m.value.members, "Format"));
            lines.push_back(std::move(line));
        }
    }
    for (const std::string &line : lines)
        AppendLine(m_out, 0, line);
    if (!CheckSize())
        return false;
    Flush();
    m_sink.PlanEnd(queryText);
    m_planBytes = 0;
    ++m_planCount;
    m_verbose = false;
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
