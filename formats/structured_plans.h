// JSON, YAML and XML EXPLAIN output: recognised, read with the library made for each
// form, and rendered into the text PostgreSQL prints for the same plans, so the text
// parser reads every form alike.
#pragma once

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

// The structured form the input is in, bare or as psql prints it (the "QUERY PLAN" heading,
// dashes, " +" continuation marks, row-count footer); none for anything else. Cheap: looks
// only at the start of the text.
std::optional<PlanForm> DetectStructuredForm(std::u16string_view input);

// Reads every EXPLAIN document of that form in input (one, a JSON array of several, several
// results pasted one after the other, bare or psql-aligned; a bare JSON object such as an
// auto_explain entry {"Query Text": ..., "Plan": {...}} too) and renders each plan. False
// with error set when it cannot: the message names the form and the line and column where
// reading stopped.
bool RenderStructuredPlans(std::u16string_view input, PlanForm form,
                           std::vector<RenderedPlan> &plans, std::u16string &error);

} // namespace vendrel
