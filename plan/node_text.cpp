#include "node_text.h"

#include "format.h"
#include "large_blocks.h"
#include "text_util.h"

namespace vendrel {

// Card keys in priority order: every line is tried against a key before the next key.
static constexpr std::u16string_view kCardKeys[] = {
    u"Filter:",    u"Hash Cond:", u"Index Cond:", u"Join Filter:",
    u"Group Key:", u"Sort Key:",  u"Merge Cond:", u"Output:",
};

std::u16string_view BuildCardText(const PlanNode &node) {
    const LineList lines = node.detailLines();
    for (std::u16string_view key : kCardKeys) {
        for (std::u16string_view line : lines) {
            if (StartsWithNoCase(line, key))
                return line;
        }
    }
    return kCardFallbackText;
}

static void AppendSection(std::u16string &out, std::u16string_view heading, const LineList &lines) {
    bool headingWritten = false;
    for (std::u16string_view line : lines) {
        if (!headingWritten) {
            out += heading;
            headingWritten = true;
        }
        out += u"\r\n";
        out += line;
    }
}

std::u16string BuildDetailText(const PlanNode &node, size_t extraCapacity) {
    const LineList lines = node.detailLines();
    size_t linesSize = 0;
    for (std::u16string_view line : lines)
        linesSize += line.size() + 2;

    // One buffer of the final size: a node line can be megabytes long, and every extra
    // copy of it costs its fresh pages.
    std::u16string text;
    ReserveAdvised(text, node.name().size() + 200 + linesSize + extraCapacity);
    text += node.name();
    text += Format(u"\r\ncost=%.2f..%.2f\r\nrows (推定)=%lld", node.costStart, node.costTotal,
                   node.planRows);
    if (node.hasActual) {
        text += Format(u"\r\nactual time=%.3f..%.3f ms\r\nrows (実測)=%lld\r\nloops=%lld\r\n"
                       u"自ノード時間=%.3f ms",
                       node.actualStartMs, node.actualTotalMs, node.actualRows, node.loops,
                       node.selfTimeMs);
    }
    AppendSection(text, u"\r\n\r\nVerbose / Output", node.outputLines());
    AppendSection(text, u"\r\n\r\nBuffers", node.bufferLines());
    AppendSection(text, u"\r\n\r\nOther Details", node.otherLines());
    return text;
}

} // namespace vendrel
