// Feeds arbitrary bytes, read as UTF-8, to the structured readers: detection, then each of
// the three forms through its library and the rendering, then the text parser over what
// was rendered; and to the reader in front of the parser, which also takes server logs
// and text plans. Any crash, sanitizer report, broken promise of the interface, or output
// out of proportion to the input is a finding; so is JSON that reads otherwise than through
// the careful reader alone (the fast one must hand over what it cannot read, unchanged).
#include "formats/plan_input.h"
#include "formats/structured_plans.h"
#include "formats/structured_readers.h"
#include "formats/structured_text_writer.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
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
    return 0;
}
