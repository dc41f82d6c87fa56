#include "text_line_widths.h"

#include "text_document.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace vendrel {

namespace {

bool IsHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

TextLineWidths::TextLineWidths(const QFont &font)
    : m_metrics(font), m_tabWidth(kTabColumns * m_metrics.horizontalAdvance(QLatin1Char(' '))),
      m_advance(0x10000, -1.0f) {}

void TextLineWidths::LinesChanged(const LineEdit &edit) {
    // The first line keeps the positions before the edit's column.
    const auto first = m_checkpoints.find(edit.line);
    if (first != m_checkpoints.end()) {
        first->second.resize(std::min(first->second.size(), edit.column / kStride + 1));
    }
    const auto removedFrom = m_checkpoints.upper_bound(edit.line);
    const auto after = m_checkpoints.lower_bound(edit.line + edit.removedLines);
    m_checkpoints.erase(removedFrom, after);
    if (edit.insertedLines == edit.removedLines)
        return;
    // Lines after the edit keep what they had under their new numbers.
    std::vector<decltype(m_checkpoints)::node_type> moved;
    for (auto it = m_checkpoints.lower_bound(edit.line + edit.removedLines);
         it != m_checkpoints.end();)
        moved.push_back(m_checkpoints.extract(it++));
    for (auto &node : moved) {
        node.key() = node.key() - edit.removedLines + edit.insertedLines;
        m_checkpoints.insert(std::move(node));
    }
}

double TextLineWidths::CharAdvance(std::u16string_view line, size_t i, double x) {
    const char16_t c = line[i];
    if (c == u'\t') {
        // The next stop, never the one the tab starts at (a little tolerance for sums).
        const double stop = (std::floor(x / m_tabWidth + 1e-6) + 1) * m_tabWidth;
        return stop - x;
    }
    if (IsHigh(c) && i + 1 < line.size() && IsLow(line[i + 1])) {
        const QChar pair[2] = {QChar(c), QChar(line[i + 1])};
        return m_metrics.horizontalAdvance(QString(pair, 2));
    }
    if (IsLow(c) && i > 0 && IsHigh(line[i - 1]))
        return 0;
    float &advance = m_advance[c];
    if (advance < 0)
        advance = static_cast<float>(m_metrics.horizontalAdvance(QChar(c)));
    return advance;
}

// The hot loop of measuring a long line: a table look-up per character, with four sums
// so that the additions do not wait on each other. A tab's entry stays negative, so that
// it goes the slow way, where the sums so far give its x.
double TextLineWidths::XAfter(std::u16string_view line, size_t from, size_t to, double x) {
    double sums[4] = {0, 0, 0, 0};
    for (size_t i = from; i < to; ++i) {
        const char16_t c = line[i];
        const float advance = m_advance[c];
        if (advance >= 0 && (c < 0xD800 || c > 0xDFFF)) {
            sums[i % 4] += advance;
        } else if (c == u'\t') {
            x += (sums[0] + sums[1]) + (sums[2] + sums[3]);
            x += CharAdvance(line, i, x);
            std::fill(std::begin(sums), std::end(sums), 0.0);
        } else {
            sums[i % 4] += CharAdvance(line, i, 0); // first sight of it, or half of a pair
        }
    }
    return x + ((sums[0] + sums[1]) + (sums[2] + sums[3]));
}

const std::vector<double> &TextLineWidths::Checkpoints(size_t id, std::u16string_view line,
                                                       size_t upTo, double untilX) {
    std::vector<double> &points = m_checkpoints[id];
    if (points.empty())
        points.push_back(0);
    const size_t last = line.size() / kStride;
    while (points.size() - 1 < std::min(upTo, last) ||
           (points.size() - 1 < last && points.back() <= untilX)) {
        const size_t k = points.size();
        points.push_back(XAfter(line, (k - 1) * kStride, k * kStride, points.back()));
    }
    return points;
}

double TextLineWidths::XOfColumn(size_t id, std::u16string_view line, size_t column) {
    column = std::min(column, line.size());
    if (column < kStride)
        return XAfter(line, 0, column, 0);
    const size_t block = column / kStride;
    const std::vector<double> &points = Checkpoints(id, line, block, -1);
    return XAfter(line, block * kStride, column, points[block]);
}

size_t TextLineWidths::ColumnAtX(size_t id, std::u16string_view line, double x, bool nearest) {
    if (x <= 0)
        return 0;
    size_t i = 0;
    double pos = 0;
    if (line.size() >= kStride) {
        const std::vector<double> &points = Checkpoints(id, line, 0, x);
        const auto after = std::upper_bound(points.begin(), points.end(), x);
        const size_t block = static_cast<size_t>(after - points.begin()) - 1;
        i = block * kStride;
        pos = points[block];
    }
    for (; i < line.size(); ++i) {
        const double w = CharAdvance(line, i, pos);
        if (w > 0 && (nearest ? pos + w / 2 > x : pos + w > x))
            break;
        pos += w;
    }
    if (i < line.size() && i > 0 && IsLow(line[i]) && IsHigh(line[i - 1]))
        --i;
    return i;
}

} // namespace vendrel
