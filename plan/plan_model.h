// The parsed query plan: one vector of nodes that refer to each other by index, so a
// plan copies deeply member by member and every link stays valid in the copy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

struct PlanNode {
    NodeIndex index = -1;
    NodeIndex parentIndex = -1;
    int32_t indent = 0; // column of the name in the raw line, in UTF-16 units
    std::u16string lineText;
    std::u16string name;
    std::u16string cardText;
    std::u16string detailText;
    double costStart = 0.0;
    double costTotal = 0.0;
    double actualStartMs = 0.0;
    double actualTotalMs = 0.0;
    double selfTimeMs = 0.0; // exclusive time over all loops
    int64_t planRows = 0;
    int64_t actualRows = 0; // per loop
    int64_t loops = 0;
    bool hasActual = false;
    CardRect cardRect; // written only by the canvas layout, into its own copy
    std::vector<std::u16string> detailLines;
    std::vector<std::u16string> bufferLines; // extract of detailLines
    std::vector<std::u16string> outputLines; // extract of detailLines
    std::vector<NodeIndex> childIndices;
};

struct ParsedPlan {
    std::u16string sourceText; // the input exactly as handed to the parser
    std::u16string planningTime;
    std::u16string executionTime;
    std::u16string planningDetails;
    std::u16string settings;
    std::vector<PlanNode> nodes;
    NodeIndex rootIndex = -1; // the last top-level node

    // A plan without nodes or without a root is no plan at all to every reader.
    bool HasRoot() const {
        return !nodes.empty() && rootIndex >= 0 && rootIndex < static_cast<NodeIndex>(nodes.size());
    }
};

// "Buffers:", "I/O Timings:" or "WAL:" at the start, ignoring ASCII case.
bool IsBufferLine(std::u16string_view line);
// "Output:" at the start, ignoring ASCII case.
bool IsOutputLine(std::u16string_view line);

} // namespace vendrel
