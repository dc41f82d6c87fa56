#include "paste_text.h"

#include "plan/char_scan.h"
#include "plan/large_blocks.h"

#include <algorithm>
#include <iterator>

namespace vendrel {

namespace {

// A block's usual size in characters: big enough that a 64 MiB text has a few thousand
// of them, small enough that rewriting one costs microseconds. A block ends at the first
// line break at or after this size.
constexpr size_t kBlockChars = 32 * 1024;
// Room for the line that ends a block, so that a fresh block is not reallocated.
constexpr size_t kBlockSlack = 1024;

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

bool EndsWithBreak(std::u16string_view text) {
    return !text.empty() && text.back() == u'\n';
}

void AppendCrLf(std::u16string &out, std::u16string_view text) {
    ForEachLinePiece(
        text, [&](std::u16string_view piece) { out.append(piece); }, [&] { out.append(u"\r\n"); });
}

} // namespace

size_t CrLfLength(std::u16string_view text) {
    size_t length = 0;
    ForEachLinePiece(
        text, [&](std::u16string_view piece) { length += piece.size(); }, [&] { length += 2; });
    return length;
}

// Makes blocks of texts appended one after another, their breaks made "\r\n".
class PasteText::Builder {
public:
    Builder() { m_current.reserve(kBlockChars + kBlockSlack); }

    void Append(std::u16string_view text) {
        ForEachLinePiece(
            text, [&](std::u16string_view piece) { m_current.append(piece); },
            [&] {
                m_current.append(u"\r\n");
                if (m_current.size() >= kBlockChars)
                    Flush();
            });
    }

    // The blocks made; `last` when they end the text: then the text after the final
    // break (perhaps none) is a block of its own.
    std::vector<Block> Finish(bool last) {
        if (!m_current.empty())
            Flush();
        if (last && (m_blocks.empty() || EndsWithBreak(m_blocks.back().text))) {
            m_blocks.emplace_back();
            Index(m_blocks.back());
        }
        return std::move(m_blocks);
    }

private:
    void Flush() {
        if (m_current.capacity() - m_current.size() > m_current.size() / 8)
            m_current.shrink_to_fit();
        m_blocks.emplace_back();
        m_blocks.back().text = std::move(m_current);
        Index(m_blocks.back());
        m_current = std::u16string();
        m_current.reserve(kBlockChars + kBlockSlack);
    }

    std::vector<Block> m_blocks;
    std::u16string m_current;
};

PasteText::PasteText() {
    Assign(u"");
}

void PasteText::Assign(std::u16string_view text) {
    std::vector<Block>().swap(m_blocks);
    Builder builder;
    builder.Append(text);
    m_blocks = builder.Finish(true);
    Renumber(0);
}

// The blocks of a big text go back to the system as the string fills, so that the text
// is not held twice on the way out.
std::u16string PasteText::Take() {
    std::u16string text;
    ReserveAdvised(text, m_size);
    const bool big = m_size * sizeof(char16_t) >= kReturnFreedBytes;
    size_t freed = 0;
    for (Block &block : m_blocks) {
        text += block.text;
        freed += block.text.capacity() * sizeof(char16_t);
        std::u16string().swap(block.text);
        if (big && freed >= 8 * kReturnFreedBytes) {
            ReturnFreedMemory();
            freed = 0;
        }
    }
    Assign(u"");
    if (big)
        ReturnFreedMemory();
    return text;
}

void PasteText::Index(Block &block) {
    block.starts.assign(1, 0);
    block.longest = 0;
    block.longestLength = 0;
    const std::u16string_view text = block.text;
    size_t start = 0;
    for (size_t line = 0;; ++line) {
        const size_t next = FindChar(text, u'\n', start);
        const size_t length = (next == std::u16string_view::npos ? text.size() : next - 1) - start;
        if (length > block.longestLength) {
            block.longest = line;
            block.longestLength = length;
        }
        if (next == std::u16string_view::npos || next + 1 == text.size())
            break;
        start = next + 1;
        block.starts.push_back(static_cast<uint32_t>(start));
    }
}

void PasteText::Renumber(size_t from) {
    m_blockStart.resize(m_blocks.size());
    m_blockLine.resize(m_blocks.size());
    if (from == 0) {
        m_blockStart[0] = 0;
        m_blockLine[0] = 0;
        from = 1;
    }
    for (size_t b = from; b < m_blocks.size(); ++b) {
        m_blockStart[b] = m_blockStart[b - 1] + m_blocks[b - 1].text.size();
        m_blockLine[b] = m_blockLine[b - 1] + m_blocks[b - 1].starts.size();
    }
    const Block &last = m_blocks.back();
    m_size = m_blockStart.back() + last.text.size();
    m_lineCount = m_blockLine.back() + last.starts.size();
    m_longestBlock = 0;
    for (size_t b = 1; b < m_blocks.size(); ++b)
        if (m_blocks[b].longestLength > m_blocks[m_longestBlock].longestLength)
            m_longestBlock = b;
}

size_t PasteText::BlockOfLine(size_t line) const {
    return static_cast<size_t>(std::upper_bound(m_blockLine.begin(), m_blockLine.end(), line) -
                               m_blockLine.begin()) -
           1;
}

size_t PasteText::BlockOfOffset(size_t offset) const {
    return static_cast<size_t>(std::upper_bound(m_blockStart.begin(), m_blockStart.end(), offset) -
                               m_blockStart.begin()) -
           1;
}

std::u16string_view PasteText::LineIn(const Block &block, size_t local) const {
    const size_t start = block.starts[local];
    const size_t end = local + 1 < block.starts.size() ? block.starts[local + 1] - 2
                       : EndsWithBreak(block.text)     ? block.text.size() - 2
                                                       : block.text.size();
    return std::u16string_view(block.text).substr(start, end - start);
}

size_t PasteText::LineStart(size_t line) const {
    const size_t b = BlockOfLine(line);
    return m_blockStart[b] + m_blocks[b].starts[line - m_blockLine[b]];
}

std::u16string_view PasteText::Line(size_t line) const {
    const size_t b = BlockOfLine(line);
    return LineIn(m_blocks[b], line - m_blockLine[b]);
}

size_t PasteText::LineOf(size_t offset) const {
    const size_t b = BlockOfOffset(offset);
    const std::vector<uint32_t> &starts = m_blocks[b].starts;
    const auto local = static_cast<size_t>(
        std::upper_bound(starts.begin(), starts.end(), offset - m_blockStart[b]) - starts.begin());
    return m_blockLine[b] + local - 1;
}

size_t PasteText::LongestLine() const {
    return m_blockLine[m_longestBlock] + m_blocks[m_longestBlock].longest;
}

std::u16string PasteText::Slice(size_t from, size_t to) const {
    std::u16string text;
    text.reserve(to - from);
    for (size_t b = BlockOfOffset(from); from < to; ++b) {
        const std::u16string_view block = m_blocks[b].text;
        const size_t begin = from - m_blockStart[b];
        const size_t end = std::min(block.size(), to - m_blockStart[b]);
        text.append(block.substr(begin, end - begin));
        from += end - begin;
    }
    return text;
}

size_t PasteText::Replace(size_t from, size_t to, std::u16string_view text) {
    const size_t first = BlockOfOffset(from);
    const size_t last = BlockOfOffset(to);
    const size_t length = CrLfLength(text);
    const bool toTheEnd = last + 1 == m_blocks.size();
    size_t edited = first;
    Block &block = m_blocks[first];
    if (first == last && length <= kBlockChars) {
        // The usual edit: within one block, rewritten in place.
        std::u16string inserted;
        inserted.reserve(length);
        AppendCrLf(inserted, text);
        block.text.replace(from - m_blockStart[first], to - from, inserted);
        Index(block);
        // A block grown well beyond the usual size is split where a line starts after
        // that size; a block of one long line stays whole.
        if ((block.text.size() > 2 * kBlockChars && block.starts.back() >= kBlockChars) ||
            (toTheEnd && EndsWithBreak(block.text))) {
            Builder split;
            split.Append(block.text);
            edited = Splice(first, last, split.Finish(toTheEnd));
        }
    } else {
        Builder builder;
        builder.Append(std::u16string_view(block.text).substr(0, from - m_blockStart[first]));
        builder.Append(text);
        builder.Append(std::u16string_view(m_blocks[last].text).substr(to - m_blockStart[last]));
        edited = Splice(first, last, builder.Finish(toTheEnd));
    }
    JoinSmall(edited);
    Renumber(first);
    return length;
}

size_t PasteText::Splice(size_t first, size_t last, std::vector<Block> &&blocks) {
    const auto at = m_blocks.begin() + static_cast<ptrdiff_t>(first);
    m_blocks.erase(at, m_blocks.begin() + static_cast<ptrdiff_t>(last + 1));
    m_blocks.insert(m_blocks.begin() + static_cast<ptrdiff_t>(first),
                    std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
    return first + blocks.size() - 1;
}

// A block below a quarter of the usual size goes together with a neighbour, so that
// deleting leaves no trail of tiny blocks.
void PasteText::JoinSmall(size_t block) {
    const auto small = [&](size_t b) { return m_blocks[b].text.size() < kBlockChars / 4; };
    const auto join = [&](size_t b) {
        if (b + 1 >= m_blocks.size() || m_blocks[b + 1].text.empty() ||
            m_blocks[b].text.size() + m_blocks[b + 1].text.size() > 2 * kBlockChars)
            return false;
        m_blocks[b].text += m_blocks[b + 1].text;
        Index(m_blocks[b]);
        m_blocks.erase(m_blocks.begin() + static_cast<ptrdiff_t>(b + 1));
        return true;
    };
    if (small(block) && !join(block) && block > 0)
        join(block - 1);
}

} // namespace vendrel
