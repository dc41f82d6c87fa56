#include "node_text.h"

#include "format.h"
#include "text_util.h"

namespace vendrel {

// Card keys in priority order: every line is tried against a key before the next key.
static constexpr std::u16string_view kCardKeys[] = {
    u"Filter:",    u"Hash Cond:", u"Index Cond:", u"Join Filter:",
    u"Group Key:", u"Sort Key:",  u"Merge Cond:", u"Output:",
};

std::u16string BuildCardText(const PlanNode &node) {
    for (std::u16string_view key : kCardKeys) {
        for (const std::u16string &line : node.detailLines) {
            if (StartsWithNoCase(line, key)) return line;
        }
    }
    return std::u16string(kCardFallbackText);
}

static void AppendSection(std::u16string &out, std::u16string_view heading,
                          const std::vector<std::u16string> &lines) {
    if (lines.empty()) return;
    out += heading;
    for (const std::u16string &line : lines) {
        out += u"\r\n";
        out += line;
    }
}

std::u16string BuildDetailText(const PlanNode &node) {
    size_t linesSize = 0;
    for (const std::u16string &line : node.detailLines) linesSize += line.size() + 2;

    std::u16string text;
    text.reserve(node.name.size() + 200 + linesSize);
    text += Format(u"%s\r\ncost=%.2f..%.2f\r\nrows (推定)=%lld",
                                 std::u16string_view(node.name), node.costStart, node.costTotal,
                                 node.planRows);
    if (node.hasActual) {
        text += Format(u"\r\nactual time=%.3f..%.3f ms\r\nrows (実測)=%lld\r\nloops=%lld\r\n"
                       u"自ノード時間=%.3f ms",
                       node.actualStartMs, node.actualTotalMs, node.actualRows, node.loops,
                       node.selfTimeMs);
    }
    AppendSection(text, u"\r\n\r\nVerbose / Output", node.outputLines);
    AppendSection(text, u"\r\n\r\nBuffers", node.bufferLines);

    bool headingWritten = false;
    for (const std::u16string &line : node.detailLines) {
        if (IsBufferLine(line) || IsOutputLine(line)) continue;
        if (!headingWritten) {
            text += u"\r\n\r\nOther Details";
            headingWritten = true;
        }
        text += u"\r\n";
        text += line;
    }
    return text;
}

} // namespace vendrel
