#include "text_plan_scan.h"

#include "plan/char_scan.h"
#include "plan/node_line.h"
#include "plan/text_util.h"

namespace vendrel {

namespace {

// A node line that can only be the top of a plan: no arrow, no quote, no tab in front, at
// the column where the current plan's top node stands. Every other node of a plan printed
// by PostgreSQL has an arrow, so such a line after a plan's top node begins the next plan.
struct RootShape {
    bool clean = false; // spaces only before a name
    size_t column = 0;  // the number of those spaces
};

RootShape ShapeOf(std::u16string_view raw) {
    size_t spaces = 0;
    while (spaces < raw.size() && raw[spaces] == u' ')
        ++spaces;
    RootShape shape;
    shape.column = spaces;
    if (spaces == raw.size())
        return shape;
    const char16_t c = raw[spaces];
    const bool arrow = c == u'-' && spaces + 1 < raw.size() && raw[spaces + 1] == u'>';
    shape.clean = !arrow && c != u'"' && !IsSpace(c);
    return shape;
}

} // namespace

bool IsAutoExplainHeader(std::u16string_view line, double &durationMs) {
    constexpr std::u16string_view kTail = u" ms  plan:";
    constexpr std::u16string_view kDuration = u"duration: ";
    const std::u16string_view raw = TrimRight(line);
    if (!raw.ends_with(kTail))
        return false;
    const size_t at = raw.rfind(kDuration);
    if (at == std::u16string_view::npos)
        return false;
    const size_t numberAt = at + kDuration.size();
    const std::u16string_view number = raw.substr(numberAt, raw.size() - kTail.size() - numberAt);
    double value = 0.0;
    if (number.empty() || !IsDigit(number.front()) || ReadDouble(number, value) != number.size())
        return false;
    durationMs = value;
    return true;
}

TextPlanScan ScanTextPlans(std::u16string_view text) {
    TextPlanScan scan;
    scan.planBegins.push_back(0);
    bool hasNode = false;    // the current plan has its top node
    RootShape root;          // that node's shape
    bool inPlanning = false; // node lines of a "Planning:" section are no plan nodes
    const size_t n = text.size();
    size_t pos = 0;
    while (pos < n) {
        const size_t end = FindLineEnd(text, pos);
        const std::u16string_view line = text.substr(pos, end - pos);
        const size_t lineBegin = pos;
        if (end < n && text[end] == u'\0')
            pos = n + 1; // the parser reads nothing behind a zero character
        else if (end + 1 < n && text[end] == u'\r' && text[end + 1] == u'\n')
            pos = end + 2;
        else
            pos = end + 1;

        const std::u16string_view raw = TrimRight(line);
        const std::u16string_view trimmed = TrimLeft(raw);
        if (trimmed.empty())
            continue;
        double durationMs = 0.0;
        if (raw.back() == u':' && IsAutoExplainHeader(raw, durationMs)) {
            scan.autoExplainLog = true;
            scan.planBegins.clear();
            return scan;
        }
        if (trimmed == u"QUERY PLAN") {
            if (hasNode) {
                scan.planBegins.push_back(lineBegin);
                hasNode = false;
                inPlanning = false;
            }
            continue;
        }
        const char16_t first = trimmed.front();
        if (first == u'(' || trimmed.starts_with(u"----"))
            continue;
        if (trimmed == u"Planning:") {
            inPlanning = true;
            continue;
        }
        if (StartsWithNoCase(trimmed, u"Planning Time:") ||
            StartsWithNoCase(trimmed, u"Execution Time:")) {
            inPlanning = false;
            continue;
        }
        if (inPlanning)
            continue;
        if (!hasNode) {
            if (!StartsWithNoCase(trimmed, u"Settings:") && IsNodeLine(trimmed)) {
                hasNode = true;
                root = ShapeOf(raw);
            }
            continue;
        }
        if (!root.clean)
            continue;
        const RootShape shape = ShapeOf(raw);
        if (shape.clean && shape.column == root.column && IsNodeLine(trimmed) &&
            !StartsWithNoCase(trimmed, u"Settings:"))
            scan.planBegins.push_back(lineBegin);
    }
    return scan;
}

} // namespace vendrel
