#include "plan_input.h"

#include "auto_explain_log.h"
#include "psql_frame.h"
#include "structured_plans.h"
#include "structured_text_writer.h"
#include "text_plan_scan.h"

#include "plan/text_util.h"

#include <algorithm>
#include <utility>

namespace vendrel {

namespace {

// Text-format EXPLAIN: the parser reads the input itself, so it is shared, never copied.
void TakeAsText(std::shared_ptr<const std::u16string> input, const std::vector<size_t> &begins,
                PlanInput &result) {
    const size_t length = input->size();
    result.text = std::move(input);
    result.readAsText = true;
    if (begins.size() > kMaxListedTextPlans) {
        result.plans.push_back(PlanInputEntry{0, length, std::nullopt, {}});
        return;
    }
    result.plans.reserve(begins.size());
    for (size_t i = 0; i < begins.size(); ++i) {
        const size_t end = i + 1 < begins.size() ? begins[i + 1] : length;
        result.plans.push_back(PlanInputEntry{begins[i], end, std::nullopt, {}});
    }
}

// Every rendered plan written straight into the one text the parser reads.
class PlanInputSink : public RenderedPlanSink {
public:
    PlanInputSink(PlanInput &input, size_t inputBytes) : m_input(input) {
        // Rendered plans are shorter than the document: one allocation, and only the pages
        // written are touched.
        m_text.reserve(std::min(inputBytes, StructuredTextWriter::kMaxOutputChars) + 1);
    }
    void Text(std::string_view utf8) override {
        size_t ascii = 0;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80)
            ++ascii;
        m_text.append(utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(ascii));
        if (ascii < utf8.size())
            m_text += FromUtf8(utf8.substr(ascii));
    }
    void PlanEnd(std::string_view queryText) override {
        if (!m_text.empty() && m_text.back() != u'\n')
            m_text += u'\n';
        m_input.plans.push_back(
            PlanInputEntry{m_begin, m_text.size(), std::nullopt, FromUtf8(queryText)});
        m_begin = m_text.size();
    }
    bool DropPlanText() override {
        m_text.resize(m_begin);
        return true;
    }
    std::u16string Take() { return std::move(m_text); }

private:
    PlanInput &m_input;
    std::u16string m_text;
    size_t m_begin = 0;
};

void ReadStructured(std::string_view utf8, size_t readable, PlanForm form, PlanInput &result) {
    PlanInputSink sink(result, utf8.size());
    if (!RenderStructuredPlans(utf8, readable, form, sink, result.error) || result.plans.empty()) {
        result.plans.clear();
        result.text = std::make_shared<const std::u16string>();
        return;
    }
    result.text = std::make_shared<const std::u16string>(sink.Take());
}

// Decides from the start of a text only when the start holds its whole first line.
constexpr size_t kHeadBytes = 64 * 1024;

PlanInput ReadInput(std::shared_ptr<const std::u16string> input, bool mayUnframe);

} // namespace

PlanInput ReadPlanInput(std::shared_ptr<const std::u16string> input) {
    return ReadInput(std::move(input), true);
}

namespace {

PlanInput ReadInput(std::shared_ptr<const std::u16string> input, bool mayUnframe) {
    PlanInput result;
    if (!input)
        input = std::make_shared<const std::u16string>();
    const std::u16string_view view = *input;

    if (LooksLikeJsonlog(view)) {
        if (ReadJsonlog(view, result) || !result.error.empty())
            return result;
    } else if (const std::optional<PlanForm> form = StructuredInputForm(view)) {
        const std::string utf8 = ToPaddedUtf8(view);
        ReadStructured(utf8, utf8.capacity(), *form, result);
        return result;
    }

    // A text plan in a frame the parser does not read itself (borders, other line styles,
    // expanded output, a copied session) is read unframed.
    if (mayUnframe && HasFrameTheParserCannotRead(view) && !StartsLikeServerLog(view)) {
        const Unframed unframed = TakeOffPsqlFrame(ToUtf8(view));
        if (unframed.framed && !unframed.text.empty())
            return ReadInput(std::make_shared<const std::u16string>(FromUtf8(unframed.text)),
                             false);
    }

    const TextPlanScan scan = ScanTextPlans(view);
    if (scan.autoExplainLog) {
        if (ReadAutoExplainLog(view, result) || !result.error.empty())
            return result;
    }
    // Text EXPLAIN, or a log without a plan in it: the parser says what it makes of it.
    TakeAsText(std::move(input), scan.autoExplainLog ? std::vector<size_t>{0} : scan.planBegins,
               result);
    return result;
}

} // namespace

std::optional<PlanForm> StructuredInputForm(std::u16string_view input) {
    if (LooksLikeJsonlog(input) || StartsLikeServerLog(input))
        return std::nullopt;
    return DetectStructuredForm(input);
}

std::optional<PlanForm> StructuredInputFormOfUtf8(std::string_view utf8) {
    std::string_view head = utf8.substr(0, kHeadBytes);
    const bool cut = head.size() < utf8.size();
    if (cut) {
        // Back to the start of a character.
        while (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0x80)
            head.remove_suffix(1);
        if (!head.empty() && static_cast<unsigned char>(head.back()) >= 0xC0)
            head.remove_suffix(1);
    }
    const std::u16string decoded = FromUtf8(head);
    if (cut) {
        const std::u16string_view start = TrimLeft(decoded);
        if (start.find_first_of(u"\r\n") == std::u16string_view::npos)
            return std::nullopt;
    }
    return StructuredInputForm(decoded);
}

PlanInput ReadStructuredPlanInput(std::string_view utf8, size_t readable, PlanForm form) {
    PlanInput result;
    ReadStructured(utf8, readable, form, result);
    return result;
}

} // namespace vendrel
