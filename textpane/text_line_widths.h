// Pixel positions within lines of text drawn in one font, without laying a whole line
// out: widths are sums of character advances (the font is used without kerning, so the
// sums are what drawing gives), and a tab reaches the next stop of kTabColumns spaces. For
// a long line it remembers the x of every 1024th column, filled only as far as anyone has
// asked, so finding a place in a line of ten million characters costs a scan of at most
// 1024 characters once its start has been measured. Those x are measured from the line's
// start, tabs included, so a scan from one of them places tabs as a scan from the start.
#pragma once

#include <QFont>
#include <QFontMetricsF>

#include <cstddef>
#include <map>
#include <string_view>
#include <vector>

namespace vendrel {

struct LineEdit;

class TextLineWidths {
public:
    explicit TextLineWidths(const QFont &font);

    // Forgets every remembered line position (a new text).
    void ForgetLines() { m_checkpoints.clear(); }
    // Forgets what an edit changed and renumbers the lines after it.
    void LinesChanged(const LineEdit &edit);

    // The x of the place before `column` in the line; `id` names the line for the memory.
    double XOfColumn(size_t id, std::u16string_view line, size_t column);
    // The column at x: the one whose place is nearest (nearest) or the last place at or
    // left of x. Never inside a surrogate pair.
    size_t ColumnAtX(size_t id, std::u16string_view line, double x, bool nearest);
    // The advance of the character at i, which starts at x (a surrogate pair counts at its
    // first half; a tab reaches the next stop).
    double CharAdvance(std::u16string_view line, size_t i, double x);

    static constexpr size_t kStride = 1024;
    static constexpr int kTabColumns = 8;

private:
    friend class TextLineWidthsTest;

    // The x after the characters [from, to), which begin at x.
    double XAfter(std::u16string_view line, size_t from, size_t to, double x);
    // The remembered positions of a long line, extended to index upTo, or further until
    // one lies beyond untilX.
    const std::vector<double> &Checkpoints(size_t id, std::u16string_view line, size_t upTo,
                                           double untilX);

    QFontMetricsF m_metrics;
    double m_tabWidth;            // the distance between two tab stops
    std::vector<float> m_advance; // per UTF-16 code unit, negative while unmeasured
    std::map<size_t, std::vector<double>> m_checkpoints;
};

} // namespace vendrel
