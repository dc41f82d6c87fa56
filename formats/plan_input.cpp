#include "plan_input.h"

#include "auto_explain_log.h"
#include "structured_plans.h"
#include "text_plan_scan.h"

#include <utility>

namespace vendrel {

namespace {

// Text-format EXPLAIN: the parser reads the input itself, so it is shared, never copied.
void TakeAsText(std::shared_ptr<const std::u16string> input, const std::vector<size_t> &begins,
                PlanInput &result) {
    const size_t length = input->size();
    result.text = std::move(input);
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

void ReadStructured(std::u16string_view input, PlanForm form, PlanInput &result) {
    std::vector<RenderedPlan> rendered;
    if (!RenderStructuredPlans(input, form, rendered, result.error) || rendered.empty()) {
        result.text = std::make_shared<const std::u16string>();
        return;
    }
    std::u16string text;
    for (RenderedPlan &plan : rendered) {
        const size_t begin = text.size();
        text += plan.text;
        if (!text.empty() && text.back() != u'\n')
            text += u'\n';
        result.plans.push_back(
            PlanInputEntry{begin, text.size(), std::nullopt, std::move(plan.queryText)});
    }
    result.text = std::make_shared<const std::u16string>(std::move(text));
}

} // namespace

PlanInput ReadPlanInput(std::shared_ptr<const std::u16string> input) {
    PlanInput result;
    if (!input)
        input = std::make_shared<const std::u16string>();
    const std::u16string_view view = *input;

    if (LooksLikeJsonlog(view)) {
        if (ReadJsonlog(view, result) || !result.error.empty())
            return result;
    } else if (!StartsLikeServerLog(view)) {
        if (const std::optional<PlanForm> form = DetectStructuredForm(view)) {
            ReadStructured(view, *form, result);
            return result;
        }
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

} // namespace vendrel
