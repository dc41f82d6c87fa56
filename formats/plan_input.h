// The one reader in front of the text parser: it recognises the form of what the user
// gave (text-format EXPLAIN, JSON, YAML or XML EXPLAIN output, auto_explain log entries;
// bare or as psql prints it; one plan or many) and hands the parser text-format EXPLAIN.
#pragma once

#include "structured_plans.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vendrel {

// One plan of the input.
struct PlanInputEntry {
    // The plan's range in PlanInput::text, [begin, end).
    size_t begin = 0;
    size_t end = 0;
    // The "duration: … ms" of an auto_explain log entry.
    std::optional<double> logDurationMs;
    // The statement the input names with the plan ("Query Text"), else empty.
    std::u16string queryText;
};

struct PlanInput {
    // What the text parser reads: the input itself when it is text-format EXPLAIN,
    // otherwise the text PostgreSQL prints for the same plans, one after the other.
    std::shared_ptr<const std::u16string> text;
    // Every plan found, in input order; one entry covering the whole text for a single
    // plan (and for input in no known form, which the parser then refuses).
    std::vector<PlanInputEntry> plans;
    // Set when the input is in a structured form but cannot be read; text is then empty.
    std::u16string error;
    // Set when a log's entries were read but some could not be (a JSON entry cut short):
    // how many, and why the first one could not. The others are in plans.
    std::u16string warning;
    // Taken as text EXPLAIN, in no structured form and with no log entries: only the parser
    // can tell whether it holds a plan at all.
    bool readAsText = false;
};

// A text-format input that splits into more plans than this is taken as one: it is then a
// mass of one-line top-level nodes rather than plans anyone would pick from a list, and a
// list of millions would cost more memory than the plan itself.
inline constexpr size_t kMaxListedTextPlans = 1'000'000;

PlanInput ReadPlanInput(std::shared_ptr<const std::u16string> input);

// The structured form ReadPlanInput reads input as; none for logs and text EXPLAIN.
std::optional<PlanForm> StructuredInputForm(std::u16string_view input);

// The same told from the start of UTF-8 bytes, without decoding them all; none also when
// the start does not tell (the first line runs on for pages).
std::optional<PlanForm> StructuredInputFormOfUtf8(std::string_view utf8);

// What ReadPlanInput gives for input in that structured form, read straight from its UTF-8
// bytes, of which `readable` may be read (kStructuredReadAhead past the end spares a copy).
PlanInput ReadStructuredPlanInput(std::string_view utf8, size_t readable, PlanForm form);

} // namespace vendrel
