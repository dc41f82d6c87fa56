/*
 * Writes two matched plans as tab-separated text, one line per match row. CompareTableText makes
 * the match itself and passes an empty order to AlignedTableText, which also serves callers that
 * already hold a match. The list of figures is chosen once, and the header and the rows both loop
 * over it, so a column added to one needs its cell in the other at the same place.
 */
#include "compare_table.h"

#include "compare/compare_figures.h"
#include "compare/plan_match.h"

#include <charconv>

namespace vendrel {

namespace {

void AppendIndex(std::u16string &out, NodeIndex index) {
    if (index < 0)
        return;
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    // Appending by iterators widens each ASCII digit to char16_t.
    out.append(digits, end);
}

// A node's name in a cell: a tab or a line break inside a quoted name would split the row.
void AppendName(std::u16string &out, const ParsedPlan &plan, NodeIndex index) {
    if (index < 0)
        return;
    for (char16_t c : plan.nodes[index].name())
        out.push_back(c == u'\t' || c == u'\n' || c == u'\r' ? u' ' : c);
}

} // namespace

std::u16string CompareTableText(const ParsedPlan &before, const ParsedPlan &after) {
    return AlignedTableText(before, after, MatchPlans(before, after), {});
}

std::u16string AlignedTableText(const ParsedPlan &before, const ParsedPlan &after,
                                const PlanMatch &match, std::span<const uint32_t> order) {
    const std::vector<Figure> figures = ComparedFigures(BothMeasured(before, after));

    std::u16string out = u"before\tafter\tmatch";
    for (Figure figure : figures)
        for (std::u16string_view side : {u"_before", u"_after", u"_ratio"})
            out.append(u"\t").append(FigureName(figure)).append(side);
    out += u"\tbefore_node\tafter_node\n";

    // A non-empty order also sets how many rows are written, and each of its entries must be a
    // valid position in match.rows.
    const size_t count = order.empty() ? match.rows.size() : order.size();
    for (size_t k = 0; k < count; ++k) {
        const MatchRow &row = match.rows[order.empty() ? k : order[k]];
        AppendIndex(out, row.before);
        out += u'\t';
        AppendIndex(out, row.after);
        out += u'\t';
        out += MatchKindName(row.kind);
        for (Figure figure : figures) {
            // The 0.0 for an absent node is never printed: its cells stay empty, while their tabs
            // are still written to keep the columns aligned.
            const double b = row.before >= 0 ? FigureOf(before.nodes[row.before], figure) : 0.0;
            const double a = row.after >= 0 ? FigureOf(after.nodes[row.after], figure) : 0.0;
            out += u'\t';
            if (row.before >= 0)
                out += FigureText(figure, b);
            out += u'\t';
            if (row.after >= 0)
                out += FigureText(figure, a);
            out += u'\t';
            // Without this test a removed node of cost 50 would show a ratio of 0.00.
            if (row.before >= 0 && row.after >= 0)
                out += RatioText(ChangeRatio(b, a));
        }
        out += u'\t';
        AppendName(out, before, row.before);
        out += u'\t';
        AppendName(out, after, row.after);
        out += u'\n';
    }
    return out;
}

} // namespace vendrel
