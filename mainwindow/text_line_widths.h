// Pixel positions within lines of text drawn in one font, without laying a whole line
// out: widths are sums of character advances (the font is used without kerning, so the
// sums are what drawing gives). For a long line it remembers the x of every 1024th column,
// filled only as far as anyone has asked, so finding a place in a line of ten million
// characters costs a scan of at most 1024 characters once its start has been measured.
#pragma once

#include <QFont>
#include <QFontMetricsF>

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vendrel {

class TextLineWidths {
public:
    explicit TextLineWidths(const QFont &font);

    // Forgets every remembered line position (the text changed).
    void ForgetLines() { m_checkpoints.clear(); }

    // The x of the place before `column` in the line; `id` names the line for the memory.
    double XOfColumn(size_t id, std::u16string_view line, size_t column);
    // The column at x: the one whose place is nearest (nearest) or the last place at or
    // left of x. Never inside a surrogate pair.
    size_t ColumnAtX(size_t id, std::u16string_view line, double x, bool nearest);
    // The advance of the character at i (a surrogate pair counts at its first half).
    double CharAdvance(std::u16string_view line, size_t i);

    static constexpr size_t kStride = 1024;

private:
    double Advance(std::u16string_view line, size_t from, size_t to);
    // The remembered positions of a long line, extended to index upTo, or further until
    // one lies beyond untilX.
    const std::vector<double> &Checkpoints(size_t id, std::u16string_view line, size_t upTo,
                                           double untilX);

    QFontMetricsF m_metrics;
    std::vector<float> m_advance; // per UTF-16 code unit, negative while unmeasured
    std::unordered_map<size_t, std::vector<double>> m_checkpoints;
};

} // namespace vendrel
