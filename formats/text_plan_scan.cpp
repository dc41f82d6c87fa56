#include "text_plan_scan.h"

#include "plan/char_scan.h"
#include "plan/node_line.h"
#include "plan/text_util.h"

#if defined(__SSE2__)
#include <cmath>
#include <emmintrin.h>
#include <limits>
#endif

namespace vendrel {

namespace {

// A node line that can only be the top of a plan: no arrow, no quote, no tab in front, at
// the column where the current plan's top node stands. Every other node of a plan printed
// by PostgreSQL has an arrow, so such a line after a plan's top node begins the next plan.
struct RootShape {
    bool clean = false; // spaces only before a name
    size_t column = 0;  // the number of those spaces
};

// The U+0020 characters at the start of line; plans indent deeply, so eight at a time.
size_t CountLeadingSpaces(std::u16string_view line) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi16(u' ');
    for (; i + 8 <= line.size(); i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line.data() + i));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(chunk, space));
        if (mask != 0xFFFF)
            return i + static_cast<size_t>(__builtin_ctz(~static_cast<unsigned>(mask))) / 2;
    }
#endif
    while (i < line.size() && line[i] == u' ')
        ++i;
    return i;
}

RootShape ShapeOf(std::u16string_view raw) {
    const size_t spaces = CountLeadingSpaces(raw);
    RootShape shape;
    shape.column = spaces;
    if (spaces == raw.size())
        return shape;
    const char16_t c = raw[spaces];
    const bool arrow = c == u'-' && spaces + 1 < raw.size() && raw[spaces + 1] == u'>';
    shape.clean = !arrow && c != u'"' && !IsSpace(c);
    return shape;
}

// A line whose first character after its spaces is none of these is neither a heading, a
// separator, a footer, nor a "Planning", "Execution Time" or "Settings" line.
bool IsPlainLineStart(std::u16string_view rest) {
    const char16_t c = rest.front();
    switch (c) {
    case u'-':
        return rest.size() > 1 && rest[1] == u'>';
    case u'Q':
    case u'(':
    case u'P':
    case u'p':
    case u'E':
    case u'e':
    case u'S':
    case u's':
        return false;
    default:
        return !IsSpace(c);
    }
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
    // Whatever the server wrote there (a clock step can make it negative, a broken build
    // print NaN), the line still heads an entry: an odd figure must not turn the log into
    // plain text. Only a figure that reads whole and finite counts as a duration.
    if (number.empty() || number.find_first_of(u" \t") != std::u16string_view::npos)
        return false;
    double value = 0.0;
    durationMs = ReadDouble(number, value) == number.size() && std::isfinite(value)
                     ? value
                     : std::numeric_limits<double>::quiet_NaN();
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

        // Fast path for the bulk of a plan: a line below the top node's column, or at it with
        // an arrow, that opens no section and ends no differently than a plan line.
        const size_t spaces = CountLeadingSpaces(line);
        if (spaces == line.size())
            continue;
        if (hasNode && !inPlanning && (!root.clean || spaces != root.column) &&
            IsPlainLineStart(line.substr(spaces)) && line.back() != u':' && !IsSpace(line.back()))
            continue;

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
