// What a plan list shows of one auto_explain entry, read from the entry's bytes as found in
// the log: its node count, root node and first query line. A text plan is read in place,
// as the text reader and the parser would read it; a JSON, YAML or XML plan (rare in logs)
// is read through the readers of formats/.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

struct EntryPlanSummary {
    size_t nodeCount = 0;
    std::string rootName;  // as the log writes it (UTF-8, or the log's own encoding)
    std::string queryLine; // the first line of the query text, trimmed
    std::string queryText; // the whole statement, what groups the entry by query
    std::string nodeNames; // every node's name, each ended by '\n'
    // The plan's "Execution Time:", shown when the header's duration is no number.
    double executionMs = NAN;
};

enum class EntryReading {
    Plans,      // plans holds one plan (a structured entry may hold several)
    NoPlan,     // no plan in it: the entry is left out, as the log reader leaves it out
    Unreadable, // a plan in a structured form that cannot be read: error says why
};

struct EntrySummary {
    EntryReading reading = EntryReading::NoPlan;
    std::vector<EntryPlanSummary> plans;
    std::u16string error;
};

// body: the entry's lines after its header, without prefix or tab, each ended by '\n'.
// summary is filled anew; its strings keep their room from the entry before.
void SummarizeEntry(double durationMs, std::string_view body, EntrySummary &summary);

} // namespace vendrel
