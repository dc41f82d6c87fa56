/*
 * Converts columns to x positions and back by adding up character advances. Both directions start
 * at a remembered checkpoint, the x of a multiple of kStride, and add only the characters after
 * it; Checkpoints extends that memory on demand. The memory is looked up by line id alone, so
 * ForgetLines has to run before an id is used for different text. Measured advances depend only on
 * the font and outlive that call.
 */
#include "text_line_widths.h"

#include <QString>

#include <algorithm>

namespace vendrel {

namespace {

bool IsHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

// One entry per possible char16_t value, so a look-up needs no range check.
TextLineWidths::TextLineWidths(const QFont &font) : m_metrics(font), m_advance(0x10000, -1.0f) {}

double TextLineWidths::CharAdvance(std::u16string_view line, size_t i) {
    const char16_t c = line[i];
    // A pair is measured as one character and not cached, as the table has room for single units
    // only. Its low half then counts 0, so the two halves add up to the pair's width.
    if (IsHigh(c) && i + 1 < line.size() && IsLow(line[i + 1])) {
        const QChar pair[2] = {QChar(c), QChar(line[i + 1])};
        return m_metrics.horizontalAdvance(QString(pair, 2));
    }
    if (IsLow(c) && i > 0 && IsHigh(line[i - 1]))
        return 0;
    float &advance = m_advance[c];
    if (advance < 0)
        advance =
            static_cast<float>(m_metrics.horizontalAdvance(c == u'\t' ? QChar(u' ') : QChar(c)));
    return advance;
}

// The hot loop of measuring a long line: a table look-up per character, with four sums
// so that the additions do not wait on each other.
double TextLineWidths::Advance(std::u16string_view line, size_t from, size_t to) {
    double sums[4] = {0, 0, 0, 0};
    for (size_t i = from; i < to; ++i) {
        const char16_t c = line[i];
        const float advance = m_advance[c];
        // Surrogates bypass the table even when measured: an unpaired one leaves its own width
        // there, which would be wrong for the same unit inside a pair.
        if (advance < 0 || (c >= 0xD800 && c <= 0xDFFF))
            sums[i % 4] += CharAdvance(line, i); // first sight of it, or half of a pair
        else
            sums[i % 4] += advance;
    }
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

const std::vector<double> &TextLineWidths::Checkpoints(size_t id, std::u16string_view line,
                                                       size_t upTo, double untilX) {
    std::vector<double> &points = m_checkpoints[id];
    if (points.empty())
        points.push_back(0);
    const size_t last = line.size() / kStride;
    // Entry k is the x of column k * 1024, so a line of 2500 units has entries 0 to 2. XOfColumn
    // drives the first condition and passes -1 as untilX; ColumnAtX passes 0 as upTo and drives
    // the second.
    while (points.size() - 1 < std::min(upTo, last) ||
           (points.size() - 1 < last && points.back() <= untilX)) {
        const size_t k = points.size();
        // Advance gets the whole line, not the block alone, so that a pair across the border is
        // recognised from both sides: its full width falls in the left block and 0 in the right.
        points.push_back(points.back() + Advance(line, (k - 1) * kStride, k * kStride));
    }
    return points;
}

double TextLineWidths::XOfColumn(size_t id, std::u16string_view line, size_t column) {
    column = std::min(column, line.size());
    // Columns in the first block need no checkpoint, so short lines take no room in the map.
    if (column < kStride)
        return Advance(line, 0, column);
    const size_t block = column / kStride;
    const std::vector<double> &points = Checkpoints(id, line, block, -1);
    return points[block] + Advance(line, block * kStride, column);
}

size_t TextLineWidths::ColumnAtX(size_t id, std::u16string_view line, double x, bool nearest) {
    if (x <= 0)
        return 0;
    size_t i = 0;
    double pos = 0;
    if (line.size() >= kStride) {
        const std::vector<double> &points = Checkpoints(id, line, 0, x);
        // The first entry is 0 and x is positive here, so the result is past begin and the
        // subtraction cannot wrap. With entries 0, 7168, 14336 and x = 8000 the block is 1, and
        // the scan starts at column 1024 with pos 7168.
        const auto after = std::upper_bound(points.begin(), points.end(), x);
        const size_t block = static_cast<size_t>(after - points.begin()) - 1;
        i = block * kStride;
        pos = points[block];
    }
    for (; i < line.size(); ++i) {
        const double w = CharAdvance(line, i);
        // Zero-width units are passed over, so the scan does not stop on a pair's low half. For a
        // first character 10 wide and x = 6, nearest moves on to column 1, since 5 is not beyond
        // 6; otherwise the answer is 0.
        if (w > 0 && (nearest ? pos + w / 2 > x : pos + w > x))
            break;
        pos += w;
    }
    if (i < line.size() && i > 0 && IsLow(line[i]) && IsHigh(line[i - 1]))
        --i;
    return i;
}

} // namespace vendrel
