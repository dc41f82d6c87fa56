// The parsed query plan: one vector of small node records that refer to each other by
// index. The plan text is held once, immutable and shared: a node's strings (its line,
// name and detail lines) are ranges of it, so copying a plan copies the records and
// shares the text and the ranges, and nothing can change either behind a copy.
#pragma once

#include "plan/line_list.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vendrel {

// Position of a node in ParsedPlan::nodes; -1 means no node.
using NodeIndex = int32_t;

// A card rectangle in canvas content coordinates (right and bottom exclusive).
struct CardRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    friend bool operator==(const CardRect &, const CardRect &) = default;
};

// Where one node's texts stand in its plan's store. A node's detail lines and children
// end where the next node's begin, so the store holds one entry more than it has nodes.
struct NodeRanges {
    uint32_t lineOffset = 0; // in the text
    uint32_t lineLength = 0;
    uint32_t nameLength = 0;  // the name is a prefix of the line
    uint32_t detailFirst = 0; // in PlanStore::lines
    uint32_t childFirst = 0;  // in PlanStore::children
};

// What the nodes of one plan share and never change: the text their strings are ranges
// of, where each node's texts stand in it, every detail line (node by node, in input
// order) and every child list. Everything a plan's copy would otherwise repeat per node
// lives here once. Counted by the nodes that refer to it (StoreRef).
struct PlanStore {
    std::shared_ptr<const std::u16string> text;
    std::vector<NodeRanges> nodes;
    std::vector<LineRange> lines;
    std::vector<NodeIndex> children;
    mutable std::atomic<uint64_t> refs{0};
};

// Shared ownership of a store in one pointer: the count lives in the store, so each node
// pays 8 bytes for it where a shared_ptr takes 16.
class StoreRef {
public:
    StoreRef() = default;
    explicit StoreRef(const PlanStore *store) : m_store(store) { Retain(); }
    StoreRef(const StoreRef &other) : m_store(other.m_store) { Retain(); }
    StoreRef(StoreRef &&other) noexcept : m_store(std::exchange(other.m_store, nullptr)) {}
    StoreRef &operator=(const StoreRef &other) {
        if (m_store != other.m_store) {
            StoreRef copy(other);
            std::swap(m_store, copy.m_store);
        }
        return *this;
    }
    StoreRef &operator=(StoreRef &&other) noexcept {
        std::swap(m_store, other.m_store);
        return *this;
    }
    ~StoreRef() { Release(); }

    const PlanStore *get() const { return m_store; }

private:
    void Retain() const {
        if (m_store)
            m_store->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void Release();

    const PlanStore *m_store = nullptr;
};

// A node's children: a view of the plan's child table that also compares with a vector.
struct ChildList : std::span<const NodeIndex> {
    using std::span<const NodeIndex>::span;
    using const_iterator = iterator;

    friend bool operator==(const ChildList &a, const std::vector<NodeIndex> &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
};

class PlanNodeWriter;

// The text fields of the plan model are read through accessors of the same names; where
// they stand is kept in the node's store, written only by the parser and the plan
// assembler. A node keeps its store alive, so a node copied out of a plan stays whole.
struct PlanNode {
    NodeIndex index = -1;
    NodeIndex parentIndex = -1;
    int32_t indent = 0; // column of the name in the raw line, in UTF-16 units

private:
    uint32_t m_slot : 31 = 0; // the node's entry in its store's NodeRanges

public:
    bool hasActual : 1 = false;
    double costStart = 0.0;
    double costTotal = 0.0;
    double actualStartMs = 0.0;
    double actualTotalMs = 0.0;
    double selfTimeMs = 0.0; // exclusive time over all loops
    int64_t planRows = 0;
    int64_t actualRows = 0; // per loop
    int64_t loops = 0;
    CardRect cardRect; // written only by the canvas layout, into its own copy

private:
    StoreRef m_store;

    friend class PlanNodeWriter;

public:
    // The node's line, trimmed, with a leading "->" removed and trimmed again.
    std::u16string_view lineText() const;
    // The line up to its cost group, e.g. "Seq Scan on public.book b".
    std::u16string_view name() const;
    // The one detail line shown on the card (or the fallback text); built when asked.
    std::u16string_view cardText() const;
    // The full detail text of the report pane; built when asked.
    std::u16string detailText() const;
    // Every detail line, trimmed, in input order; and its two extracts.
    LineList detailLines() const;
    LineList bufferLines() const;
    LineList outputLines() const;
    // The detail lines that are neither buffer nor output lines.
    LineList otherLines() const;
    // The node's children, in increasing index order.
    ChildList childIndices() const;

private:
    LineList Lines(int filter) const;
};

// Small records: a plan of millions of one-line nodes is held twice (the window's and the
// canvas's copy) and a third time while a new one is parsed, all in the same memory.
static_assert(sizeof(PlanNode) <= 104);

struct ParsedPlan {
    std::u16string planningTime;
    std::u16string executionTime;
    std::u16string planningDetails;
    std::u16string settings;
    std::vector<PlanNode> nodes;
    NodeIndex rootIndex = -1; // the last top-level node

    ParsedPlan() = default;
    // A copy copies the node records (into memory advised for huge pages when large)
    // and shares the text.
    ParsedPlan(const ParsedPlan &other);
    ParsedPlan &operator=(const ParsedPlan &other);
    ParsedPlan(ParsedPlan &&) noexcept = default;
    ParsedPlan &operator=(ParsedPlan &&) noexcept = default;

    // The input exactly as handed to the parser; empty for a plan that holds no text.
    std::u16string_view sourceText() const {
        return m_sourceText ? std::u16string_view(*m_sourceText) : std::u16string_view();
    }
    // The same text as a shared, immutable buffer (null when the plan holds no text).
    const std::shared_ptr<const std::u16string> &sharedSourceText() const { return m_sourceText; }
    void SetSourceText(std::shared_ptr<const std::u16string> text) {
        m_sourceText = std::move(text);
    }

    // A plan without nodes or without a root is no plan at all to every reader.
    bool HasRoot() const {
        return !nodes.empty() && rootIndex >= 0 && rootIndex < static_cast<NodeIndex>(nodes.size());
    }

private:
    std::shared_ptr<const std::u16string> m_sourceText;
};

// "Buffers:", "I/O Timings:" or "WAL:" at the start, ignoring ASCII case.
bool IsBufferLine(std::u16string_view line);
// "Output:" at the start, ignoring ASCII case.
bool IsOutputLine(std::u16string_view line);
// The class of a detail line: a buffer line, an output line or neither.
LineKind ClassifyDetailLine(std::u16string_view line);

} // namespace vendrel
