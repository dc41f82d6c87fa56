// JSON, YAML and XML EXPLAIN output: recognised, read with the library made for each
// form, and rendered into the text PostgreSQL prints for the same plans, so the text
// parser reads every form alike.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

enum class PlanForm { Json, Yaml, Xml };

struct RenderedPlan {
    std::u16string text;      // PostgreSQL's text format for this plan, lines ended by "\n"
    std::u16string queryText; // "Query Text" when the document has one, else empty
};

// Takes the rendering as it is written, so that no plan's text need be held whole: each
// plan's text in pieces of whole lines (UTF-8), then the end of that plan.
class RenderedPlanSink {
public:
    virtual ~RenderedPlanSink() = default;
    virtual void Text(std::string_view utf8) = 0;
    // queryText: the document's "Query Text" (UTF-8), else empty.
    virtual void PlanEnd(std::string_view queryText) = 0;
    // Forgets the text of the plan not yet ended, which is then rendered again from its
    // start; false when it cannot (written out already).
    virtual bool DropPlanText() { return false; }
};

// The JSON reader reads ahead in blocks: UTF-8 input given with this many readable bytes
// after its end (spare capacity of a std::string, room after a mapping) is read in place.
inline constexpr size_t kStructuredReadAhead = 64;

// UTF-16 text in UTF-8, with kStructuredReadAhead bytes of spare capacity.
std::string ToPaddedUtf8(std::u16string_view text);

// The structured form the input is in, bare or in any frame psql prints around it (heading,
// rules, borders, wrap marks, footer, a copied session); none for anything else. Cheap: looks
// only at the start of the text.
std::optional<PlanForm> DetectStructuredForm(std::u16string_view input);

// For bytes that are not valid UTF-8 but begin as a JSON, YAML or XML plan: the message that
// names the form and the line and column of the first byte that is not UTF-8. Such a plan
// is UTF-8 by its form's own rule, so no other encoding is tried.
std::optional<std::u16string> InvalidUtf8InStructuredPlan(std::string_view bytes);

// Reads every EXPLAIN document of that form in input (one, a JSON array of several, several
// results pasted one after the other, bare or psql-aligned; a bare JSON object such as an
// auto_explain entry {"Query Text": ..., "Plan": {...}} too) and renders each plan. False
// with error set when it cannot: the message names the form and the line and column where
// reading stopped.
bool RenderStructuredPlans(std::u16string_view input, PlanForm form,
                           std::vector<RenderedPlan> &plans, std::u16string &error);

// The same over UTF-8 input, whose `readable` bytes from its start may be read (at least
// its size; kStructuredReadAhead more spares a copy). The plans go to sink as they are
// rendered; on failure the sink may already hold the plans before the fault.
bool RenderStructuredPlans(std::string_view utf8, size_t readable, PlanForm form,
                           RenderedPlanSink &sink, std::u16string &error);

} // namespace vendrel
