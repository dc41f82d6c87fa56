// Feeds arbitrary bytes, read as UTF-8, to the structured readers: detection, then each of
// the three forms through its library and the rendering, then the text parser over what
// was rendered; and to the reader in front of the parser, which also takes server logs
// and text plans. Any crash, sanitizer report, broken promise of the interface, or output
// out of proportion to the input is a finding; so is JSON that reads otherwise than through
// the careful reader alone (the fast one must hand over what it cannot read, unchanged), and
// a plan whose keys, put in another order, render another text.
#include "formats/plan_input.h"
#include "formats/structured_plans.h"
#include "formats/structured_properties.h"
#include "formats/structured_readers.h"
#include "formats/structured_text_writer.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

using namespace vendrel;

namespace {

void Require(bool condition, const char *what) {
    if (condition)
        return;
    std::fprintf(stderr, "structured reader promise broken: %s\n", what);
    std::abort();
}

void Exercise(std::u16string_view text, PlanForm form) {
    std::vector<RenderedPlan> plans;
    std::u16string error;
    if (!RenderStructuredPlans(text, form, plans, error)) {
        Require(!error.empty() && plans.empty(), "a failure has a message and no plans");
        Require(error.find(u'\n') == std::u16string::npos, "the message is one line");
        return;
    }
    Require(error.empty() && !plans.empty(), "a success has plans");
    size_t total = 0;
    for (const RenderedPlan &p : plans) {
        total += p.text.size();
        Require(p.text.empty() || p.text.back() == u'\n', "lines end with a line break");
        ParsedPlan plan;
        std::u16string parseError;
        ParsePlanText(p.text, plan, parseError);
    }
    Require(total <= StructuredTextWriter::kMaxOutputChars, "output stays within the limit");
}

class Collected : public RenderedPlanSink {
public:
    void Text(std::string_view utf8) override { m_text += utf8; }
    void PlanEnd(std::string_view queryText) override {
        m_plans.push_back(m_text + '\0' + std::string(queryText));
        m_text.clear();
    }
    std::vector<std::string> m_plans;
    std::string m_text;
};

void CompareJsonReaders(const std::string &utf8) {
    // psql's framing is taken off before either reader sees the document.
    if (utf8.find("QUERY PLAN") != std::string::npos)
        return;
    Collected careful;
    StructuredTextWriter writer(careful);
    const bool carefulOk = ReadJsonDocuments(utf8, writer).reason.empty() && writer.Finish();
    Collected reader;
    std::u16string error;
    const bool readerOk = RenderStructuredPlans(utf8, utf8.size(), PlanForm::Json, reader, error);
    Require(readerOk == carefulOk, "JSON is read or refused whichever reader reads it");
    Require(reader.m_plans == careful.m_plans, "JSON renders the same whichever reader reads it");
}

// Keys besides a node's own that a reordering may move without changing the text.
bool IsKnownKey(const std::string &key) {
    static const std::set<std::string> kOthers = {"Plan",
                                                  "Plans",
                                                  "Query-Text",
                                                  "Planning",
                                                  "Planning-Time",
                                                  "Execution-Time",
                                                  "Triggers",
                                                  "Trigger-Name",
                                                  "Constraint-Name",
                                                  "Relation",
                                                  "Time",
                                                  "Calls",
                                                  "JIT",
                                                  "Functions",
                                                  "Options",
                                                  "Timing",
                                                  "Inlining",
                                                  "Optimization",
                                                  "Expressions",
                                                  "Deforming",
                                                  "Generation",
                                                  "Deform",
                                                  "Emission",
                                                  "Total",
                                                  "Group-Keys",
                                                  "Hash-Keys",
                                                  "Group-Count",
                                                  "Sort-Methods-Used",
                                                  "Sort-Space-Memory",
                                                  "Sort-Space-Disk",
                                                  "Average-Sort-Space-Used",
                                                  "Peak-Sort-Space-Used",
                                                  "Serialization",
                                                  "Output-Volume",
                                                  "Format",
                                                  "Query-Identifier"};
    const std::string canonical = CanonicalKey(key);
    return structured::IsKnownNodeKey(canonical) || kOthers.contains(canonical);
}

// Every key known, and no settings, whose order a reordering loses.
bool Reorderable(const nlohmann::json &value) {
    if (value.is_array())
        return std::all_of(value.begin(), value.end(), Reorderable);
    if (!value.is_object())
        return true;
    for (const auto &[key, member] : value.items())
        if (key == "Settings" || !IsKnownKey(key) || !Reorderable(member))
            return false;
    return true;
}

// The document with every object's keys in the given order, numbers as the library prints
// them.
void Dump(const nlohmann::json &value, bool byLength, std::string &out) {
    if (value.is_object()) {
        std::vector<std::string> keys;
        for (const auto &[key, member] : value.items())
            keys.push_back(key);
        if (byLength)
            std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) {
                return a.size() != b.size() ? a.size() < b.size() : a < b;
            });
        out += '{';
        for (size_t i = 0; i < keys.size(); ++i) {
            out += (i ? ", " : "") + nlohmann::json(keys[i]).dump() + ": ";
            Dump(value.at(keys[i]), byLength, out);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        for (size_t i = 0; i < value.size(); ++i) {
            out += i ? ", " : "";
            Dump(value[i], byLength, out);
        }
        out += ']';
    } else {
        out += value.dump();
    }
}

// A plan's keys in jsonb's order (by length) and in jq -S's (by name) render the same text.
void CompareKeyOrders(const std::string &utf8) {
    const nlohmann::json document = nlohmann::json::parse(utf8, nullptr, false);
    if (document.is_discarded() || !Reorderable(document))
        return;
    std::string byLength, byName;
    Dump(document, true, byLength);
    Dump(document, false, byName);
    Collected first, second;
    std::u16string error;
    const bool firstOk =
        RenderStructuredPlans(byLength, byLength.size(), PlanForm::Json, first, error);
    const bool secondOk =
        RenderStructuredPlans(byName, byName.size(), PlanForm::Json, second, error);
    if (!firstOk || !secondOk)
        return; // a refusal may name different places; the other checks cover refusals
    Require(first.m_plans == second.m_plans, "a plan renders the same whatever its key order");
}

void ExerciseReader(const std::u16string &text) {
    const PlanInput input = ReadPlanInput(std::make_shared<const std::u16string>(text));
    if (!input.error.empty()) {
        Require(input.plans.empty(), "a failure has no plans");
        return;
    }
    Require(input.text != nullptr, "a reading has a text");
    Require(input.text->size() <= text.size() + StructuredTextWriter::kMaxOutputChars,
            "the text stays within the limit");
    size_t previousEnd = 0;
    for (const PlanInputEntry &entry : input.plans) {
        Require(previousEnd <= entry.begin && entry.begin <= entry.end &&
                    entry.end <= input.text->size(),
                "plans are ranges of the text, in order");
        previousEnd = entry.end;
    }
    ParsedPlan plan;
    std::u16string parseError;
    ParsePlanText(input.text, plan, parseError);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::u16string text =
        FromUtf8(std::string_view(reinterpret_cast<const char *>(data), size));
    const std::optional<PlanForm> detected = DetectStructuredForm(text);
    if (detected)
        Exercise(text, *detected);
    for (PlanForm form : {PlanForm::Json, PlanForm::Yaml, PlanForm::Xml})
        if (form != detected)
            Exercise(text, form);
    ExerciseReader(text);
    CompareJsonReaders(ToUtf8(text));
    CompareKeyOrders(ToUtf8(text));
    return 0;
}
