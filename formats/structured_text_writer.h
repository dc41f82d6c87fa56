// Turns the parse events of a structured EXPLAIN document (JSON, YAML or XML, read by the
// library of each form) into the text PostgreSQL prints for the same plans, whatever order
// each object's keys come in. Plan nodes stream: a node whose keys arrive as the server
// writes them (its type first) is written as soon as its children begin, so a plan in the
// server's order never lives in memory as a tree. A node whose keys were re-ordered (jsonb,
// a sorting tool) is written when it closes; its children's text waits for it, as text,
// in one buffer. No step recurses.
#pragma once

#include "structured_plans.h"

#include <cstddef>
#include <cstdint>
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
    // The rendered text of all plans of an input stops growing here (in UTF-8 bytes, so
    // never more characters): the program reads no larger text.
    static constexpr size_t kMaxOutputChars = size_t{64} << 20;
    // Nesting of one property value (plan nodes themselves may nest without limit).
    static constexpr int kMaxValueDepth = 64;

    // deferEveryNode: write every node when it closes, for a document in which a key came
    // after a node's children although the node began in the server's order.
    explicit StructuredTextWriter(RenderedPlanSink &sink, bool deferEveryNode = false);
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
    // The document must be read again with deferEveryNode: a node written as its children
    // began got a key after them.
    bool NeedsDeferredNodes() const { return m_needsDeferred; }

private:
    struct Frame;
    struct Piece;
    bool Fail(std::string problem);
    bool StartContainer(StructuredValue::Kind kind);
    bool Deliver(StructuredValue value);
    bool WriteNode(Frame &node, bool root, int base, std::string &out, int &detailCol);
    bool CloseNode(Frame &node);
    bool EmitPieces(uint32_t top, int base);
    bool FinishQuery(Frame &query);
    bool CheckSize();
    void Flush();

    RenderedPlanSink &m_sink;
    const bool m_deferEveryNode;
    std::vector<Frame> m_frames;
    // The text of nodes written before their parent: each node's own lines indented from
    // its parent's detail column, its children as a list, placed when an ancestor with a
    // known column closes.
    std::string m_pieceText;
    std::vector<Piece> m_pieces;
    size_t m_pieceBytes = 0; // of m_pieceText, not yet placed
    // The property value being collected, innermost last.
    std::vector<StructuredValue *> m_capture;
    std::unique_ptr<StructuredValue> m_captureRoot;
    std::string m_captureKey;
    std::string m_pendingKey;
    bool m_haveKey = false;
    std::string m_out;        // the current plan's text not yet handed to the sink
    size_t m_handedBytes = 0; // text handed to the sink, all plans
    size_t m_planCount = 0;   // plans handed to the sink
    std::string m_problem;
    bool m_verbose = false; // the current plan came from EXPLAIN (VERBOSE)
    bool m_needsDeferred = false;
    bool m_planReordered = false; // a node of the current plan came in another order
};

// The form's key spelling mapped onto one: XML writes "Node-Type" for "Node Type".
std::string CanonicalKey(std::string_view key);

} // namespace vendrel
