#include "plan_input.h"

#include <utility>

namespace vendrel {

PlanInput ReadPlanInput(std::shared_ptr<const std::u16string> input) {
    PlanInput result;
    const size_t length = input ? input->size() : 0;
    result.text = input ? std::move(input) : std::make_shared<const std::u16string>();
    result.plans.push_back(PlanInputEntry{0, length, std::nullopt, {}});
    return result;
}

} // namespace vendrel
