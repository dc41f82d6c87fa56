#include "paste_text.h"

#include "plan/char_scan.h"
#include "plan/large_blocks.h"

#include <algorithm>
#include <cstring>

namespace vendrel {

namespace {

// Room left free after the text when a buffer is made: enough for typing and small pastes
// without moving the text, a small part of a big text.
size_t Slack(size_t chars) {
    return std::max<size_t>(4096, chars / 64);
}

// Calls run(piece) for each stretch of `text` between breaks and lineBreak() for each break
// ("\r\n", "\r" or "\n"), in order.
template <class Run, class Break>
void ForEachLinePiece(std::u16string_view text, Run run, Break lineBreak) {
    size_t start = 0;
    for (size_t i = FindLineBreak(text, 0); i < text.size(); i = FindLineBreak(text, start)) {
        run(text.substr(start, i - start));
        lineBreak();
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    run(text.substr(start));
}

} // namespace

size_t CrLfLength(std::u16string_view text) {
    size_t length = 0;
    ForEachLinePiece(
        text, [&](std::u16string_view piece) { length += piece.size(); }, [&] { length += 2; });
    return length;
}

PasteText::PasteText() : m_starts{0} {}

void PasteText::Assign(std::u16string_view text) {
    std::u16string().swap(m_buffer);
    const size_t length = CrLfLength(text);
    ReserveAdvised(m_buffer, length + Slack(length));
    m_starts.assign(1, 0);
    ForEachLinePiece(
        text, [&](std::u16string_view piece) { m_buffer.append(piece); },
        [&] {
            m_buffer.append(u"\r\n");
            m_starts.push_back(m_buffer.size());
        });
    m_starts.shrink_to_fit();
    m_gapStart = m_buffer.size();
    m_buffer.append(Slack(length), u'\0');
    m_gapEnd = m_buffer.size();
}

std::u16string PasteText::Take() {
    const size_t size = Size();
    MoveGap(size);
    m_buffer.resize(size);
    if (m_buffer.capacity() - size > 2 * Slack(size))
        m_buffer.shrink_to_fit();
    std::u16string text = std::move(m_buffer);
    m_buffer.clear();
    m_gapStart = m_gapEnd = 0;
    m_starts.assign(1, 0);
    return text;
}

size_t PasteText::LineLength(size_t line) const {
    const size_t end = line + 1 < m_starts.size() ? m_starts[line + 1] - 2 : Size();
    return end - m_starts[line];
}

std::u16string_view PasteText::Line(size_t line) const {
    const size_t start = m_starts[line];
    const size_t length = LineLength(line);
    if (m_gapStart > start && m_gapStart < start + length)
        MoveGap(start + length);
    const size_t at = m_gapStart <= start ? start + GapLength() : start;
    return std::u16string_view(m_buffer.data() + at, length);
}

size_t PasteText::LineOf(size_t offset) const {
    return static_cast<size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), offset) -
                               m_starts.begin()) -
           1;
}

size_t PasteText::LongestLine() const {
    size_t longest = 0;
    size_t longestLength = 0;
    for (size_t line = 0; line < m_starts.size(); ++line) {
        const size_t length = LineLength(line);
        if (length > longestLength) {
            longest = line;
            longestLength = length;
        }
    }
    return longest;
}

std::u16string PasteText::Slice(size_t from, size_t to) const {
    std::u16string text;
    text.reserve(to - from);
    if (from < m_gapStart)
        text.append(m_buffer, from, std::min(to, m_gapStart) - from);
    if (to > m_gapStart) {
        const size_t begin = std::max(from, m_gapStart);
        text.append(m_buffer, begin + GapLength(), to - begin);
    }
    return text;
}

size_t PasteText::Replace(size_t from, size_t to, std::u16string_view text) {
    const size_t firstLine = LineOf(from);
    const size_t lastLine = LineOf(to);
    const size_t length = CrLfLength(text);
    MoveGap(from);
    m_gapEnd += to - from; // the removed characters join the gap
    if (GapLength() < length)
        Reserve(length);

    std::vector<size_t> starts;
    char16_t *out = m_buffer.data() + m_gapStart;
    size_t at = from;
    ForEachLinePiece(
        text,
        [&](std::u16string_view piece) {
            std::memcpy(out, piece.data(), piece.size() * sizeof(char16_t));
            out += piece.size();
            at += piece.size();
        },
        [&] {
            *out++ = u'\r';
            *out++ = u'\n';
            at += 2;
            starts.push_back(at);
        });
    m_gapStart += length;

    // Lines after the edit move; those that began inside the removed text give way to
    // those the new text begins.
    const auto shift = static_cast<ptrdiff_t>(length) - static_cast<ptrdiff_t>(to - from);
    for (size_t line = lastLine + 1; line < m_starts.size(); ++line)
        m_starts[line] = static_cast<size_t>(static_cast<ptrdiff_t>(m_starts[line]) + shift);
    const auto first = m_starts.begin() + static_cast<ptrdiff_t>(firstLine + 1);
    const auto after =
        m_starts.erase(first, m_starts.begin() + static_cast<ptrdiff_t>(lastLine + 1));
    m_starts.insert(after, starts.begin(), starts.end());
    return length;
}

void PasteText::MoveGap(size_t offset) const {
    char16_t *data = m_buffer.data();
    if (offset < m_gapStart) {
        const size_t n = m_gapStart - offset;
        std::memmove(data + m_gapEnd - n, data + offset, n * sizeof(char16_t));
        m_gapStart -= n;
        m_gapEnd -= n;
    } else if (offset > m_gapStart) {
        const size_t n = offset - m_gapStart;
        std::memmove(data + m_gapStart, data + m_gapEnd, n * sizeof(char16_t));
        m_gapStart += n;
        m_gapEnd += n;
    }
}

void PasteText::Reserve(size_t chars) {
    const size_t size = Size();
    const size_t gap = chars + Slack(size + chars);
    std::u16string buffer;
    ReserveAdvised(buffer, size + gap);
    buffer.append(m_buffer, 0, m_gapStart);
    buffer.append(gap, u'\0');
    buffer.append(m_buffer, m_gapEnd);
    m_gapEnd = m_gapStart + gap;
    m_buffer.swap(buffer);
}

} // namespace vendrel
