/*
 * Reads a plan node's name and figures from its line by searching for fixed keys. ParseNodeFigures
 * finds where the estimated and the measured parts begin and lets ReadPair and ReadCount read from
 * there; these two write to the node only when a number was converted. That is why the node should
 * hold its defaults beforehand.
 */
#include "node_line.h"

#include "text_util.h"

namespace vendrel {

static constexpr auto npos = std::u16string_view::npos;

static bool StartsWithArrow(std::u16string_view line) {
    return line.size() >= 2 && line[0] == u'-' && line[1] == u'>';
}

bool IsNodeLine(std::u16string_view line) {
    return Contains(line, u"(cost=");
}

std::u16string_view StripArrow(std::u16string_view line) {
    // The arrow is recognised only at the very start, so the line must come without leading
    // spaces.
    if (StartsWithArrow(line))
        line.remove_prefix(2);
    return Trim(line);
}

std::u16string_view ExtractNodeName(std::u16string_view line) {
    const std::u16string_view t = StripArrow(line);
    // The two-space form is tried first, so a name that itself contains " (cost=" after a single
    // space is not cut there. A line with neither form is returned whole, without its arrow.
    size_t at = t.find(u"  (cost=");
    if (at == npos)
        at = t.find(u" (cost=");
    return Trim(at == npos ? t : t.substr(0, at));
}

// Reads "a..b" behind a key: the start is what precedes "..", the end what follows it,
// cut at its first space. Each value is stored only when something converted.
static void ReadPair(std::u16string_view behind, double &start, double &end) {
    const size_t dots = behind.find(u"..");
    if (dots == npos)
        return;
    // For "0.00..17.00 rows=1000" the start is read from "0.00" and the end from "17.00".
    std::u16string_view endText = behind.substr(dots + 2);
    if (const size_t space = endText.find(u' '); space != npos)
        endText = endText.substr(0, space);
    double value = 0.0;
    if (ReadDouble(behind.substr(0, dots), value) > 0)
        start = value;
    if (ReadDouble(endText, value) > 0)
        end = value;
}

// The count behind "key" at or after from: a token of digits, '-' and '.', read as an integer.
static void ReadCount(std::u16string_view line, std::u16string_view key, size_t from,
                      int64_t &out) {
    const size_t at = line.find(key, from);
    if (at == npos)
        return;
    const size_t first = at + key.size();
    size_t last = first;
    // The token stops at the first other character, so "3)" behind "loops=" is read as 3.
    while (last < line.size() && (IsDigit(line[last]) || line[last] == u'-' || line[last] == u'.'))
        ++last;
    if (last == first)
        return;
    int64_t value = 0;
    if (ReadInt64(line.substr(first, last - first), value) > 0)
        out = value;
}

void ParseNodeFigures(PlanNode &node, std::u16string_view line) {
    const size_t cost = line.find(u"cost=");
    // 5 is the length of "cost=", as 12 below is that of "actual time=".
    if (cost != npos)
        ReadPair(line.substr(cost + 5), node.costStart, node.costTotal);

    if (const size_t time = line.find(u"actual time="); time != npos)
        ReadPair(line.substr(time + 12), node.actualStartMs, node.actualTotalMs);

    // Searching from the cost onwards keeps a "rows=" inside the node's name from being taken for
    // the estimate.
    if (cost != npos)
        ReadCount(line, u"rows=", cost, node.planRows);

    // The key leaves out "time=", so "(actual rows=5 loops=1)" still counts as measured, with the
    // times left as they were.
    const size_t actual = line.find(u"(actual ");
    if (actual == npos) {
        node.hasActual = false;
        return;
    }
    node.hasActual = true;
    // The search starts at the measured part because the estimate has the same key: in
    // "(cost=0.00..17.00 rows=900 width=16) (actual time=0.027..0.268 rows=25 loops=3)" planRows
    // becomes 900 and actualRows 25.
    ReadCount(line, u"rows=", actual, node.actualRows);
    ReadCount(line, u"loops=", actual, node.loops);
}

} // namespace vendrel
