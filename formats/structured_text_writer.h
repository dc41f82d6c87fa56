// Turns the parse events of a structured EXPLAIN document (JSON, YAML or XML, read by the
// library of each form) into the text PostgreSQL prints for the same plans. Plan nodes
// stream: a node is written as soon as its own properties are known, so a deep or wide
// plan never lives in memory as a tree, and no step recurses.
#pragma once

#include "structured_plans.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

// A property value that is not a plan node: small by nature (an Output list, a Workers
// array, the JIT block), so it is kept whole until its node is written.
struct StructuredValue {
    enum class Kind { Scalar, Object, Array };
    struct Member;
    Kind kind = Kind::Scalar;
    std::string text; // a scalar's text, numbers as written
    std::vector<Member> members;
};
struct StructuredValue::Member {
    std::string key; // empty in arrays
    StructuredValue value;
};

class StructuredTextWriter {
public:
    // A plan's text stops growing here (in UTF-8 bytes, so never more characters): the
    // program reads no larger text.
    static constexpr size_t kMaxOutputChars = size_t{64} << 20;
    // Nesting of one property value (plan nodes themselves may nest without limit).
    static constexpr int kMaxValueDepth = 64;

    explicit StructuredTextWriter(RenderedPlanSink &sink);
    ~StructuredTextWriter();

    // Each returns false when the document is not EXPLAIN output; Problem() says why.
    bool StartObject();
    bool StartArray();
    bool End();
    bool Key(std::string_view key);
    bool Scalar(std::string_view text);

    // True between documents (nothing open).
    bool AtTopLevel() const;
    // Call once the input is read: false when a plan was left open or none was found.
    bool Finish();
    const std::string &Problem() const { return m_problem; }

private:
    struct Frame;
    bool Fail(std::string problem);
    bool StartContainer(StructuredValue::Kind kind);
    bool Deliver(StructuredValue value);
    bool WriteNodeHead(Frame &node);
    bool WriteNodeDetails(Frame &node, size_t from);
    bool FinishQuery(Frame &query);
    bool CheckSize();
    void Flush();

    RenderedPlanSink &m_sink;
    std::vector<Frame> m_frames;
    // The property value being collected, innermost last.
    std::vector<StructuredValue *> m_capture;
    std::unique_ptr<StructuredValue> m_captureRoot;
    std::string m_captureKey;
    std::string m_pendingKey;
    bool m_haveKey = false;
    std::string m_out;      // the current plan's text not yet handed to the sink
    size_t m_planBytes = 0; // the current plan's text handed to the sink
    size_t m_planCount = 0; // plans handed to the sink
    std::string m_problem;
    bool m_verbose = false; // the current plan came from EXPLAIN (VERBOSE)
};

// The form's key spelling mapped onto one: XML writes "Node-Type" for "Node Type".
std::string CanonicalKey(std::string_view key);

} // namespace vendrel
