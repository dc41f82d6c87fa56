#include "compare_table.h"

namespace vendrel {

std::u16string CompareTableText(const ParsedPlan &, const ParsedPlan &) {
    return u"before\tafter\tchange\n";
}

} // namespace vendrel
