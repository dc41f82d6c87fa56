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

// Writes texts one after another into one new buffer, their breaks made "\r\n", and cuts
// it into blocks at the first break after every kBlockChars characters, noting their
// lines as it goes.
class PasteText::Builder {
public:
    // `length`: the characters all the texts will make.
    explicit Builder(size_t length) : m_buffer(std::make_shared<std::u16string>()) {
        ReserveAdvised(*m_buffer, length);
        m_current.starts.assign(1, 0);
    }

    void Append(std::u16string_view text) {
        ForEachLinePiece(
            text, [&](std::u16string_view piece) { m_buffer->append(piece); },
            [&] {
                m_buffer->append(u"\r\n");
                EndLine();
            });
    }

    // The blocks made; `last` when they end the text: then the text after the final
    // break (perhaps none) is a block of its own.
    std::vector<Block> Finish(bool last) {
        const size_t size = m_buffer->size();
        if (size > m_blockStart) {
            if (size > m_lineStart)
                NoteLine(size - m_lineStart); // a last line without a break
            else
                m_current.starts.pop_back(); // the line after the break is the next block's
            CloseBlock();
        }
        if (last && (m_blocks.empty() || EndsWithBreak(m_blocks.back().Text())))
            CloseBlock();
        return std::move(m_blocks);
    }

private:
    void NoteLine(size_t length) {
        if (length > m_current.longestLength) {
            m_current.longest = m_current.starts.size() - 1;
            m_current.longestLength = length;
        }
    }

    // A break has just been written.
    void EndLine() {
        const size_t size = m_buffer->size();
        NoteLine(size - 2 - m_lineStart);
        m_lineStart = size;
        if (size - m_blockStart >= kBlockChars)
            CloseBlock();
        else
            m_current.starts.push_back(static_cast<uint32_t>(size - m_blockStart));
    }

    void CloseBlock() {
        m_current.buffer = m_buffer;
        m_current.offset = m_blockStart;
        m_current.size = m_buffer->size() - m_blockStart;
        m_blocks.push_back(std::move(m_current));
        m_current = Block();
        m_current.starts.assign(1, 0);
        m_blockStart = m_lineStart = m_buffer->size();
    }

    std::shared_ptr<std::u16string> m_buffer;
    std::vector<Block> m_blocks;
    Block m_current;         // the block being written, before its buffer is set
    size_t m_blockStart = 0; // where it begins
    size_t m_lineStart = 0;  // where its last line begins
};

PasteText::PasteText() {
    Assign(u"");
}

void PasteText::Assign(std::u16string_view text) {
    std::vector<Block>().swap(m_blocks);
    Builder builder(CrLfLength(text));
    builder.Append(text);
    m_blocks = builder.Finish(true);
    Renumber(0);
}

// A text as it came in goes back as its buffer. An edited one is copied, and the buffers
// of a big text go back to the system as the copy fills, so that the text is not held
// twice on the way out.
std::u16string PasteText::Take() {
    std::u16string text;
    const std::shared_ptr<std::u16string> first = m_blocks.front().buffer;
    bool asItCame = first->size() == m_size;
    for (size_t b = 0; b < m_blocks.size() && asItCame; ++b)
        asItCame = m_blocks[b].buffer == first && m_blocks[b].offset == m_blockStart[b];
    const bool big = m_size * sizeof(char16_t) >= kReturnFreedBytes;
    if (asItCame) {
        std::shared_ptr<std::u16string> buffer = first;
        m_blocks.clear();
        text = std::move(*buffer);
    } else {
        ReserveAdvised(text, m_size);
        size_t copied = 0;
        for (Block &block : m_blocks) {
            text += block.Text();
            copied += block.size * sizeof(char16_t);
            block.buffer.reset();
            if (big && copied >= 8 * kReturnFreedBytes) {
                ReturnFreedMemory();
                copied = 0;
            }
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
    const std::u16string_view text = block.Text();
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

void PasteText::MakeOwn(Block &block) {
    if (block.buffer.use_count() == 1 && block.offset == 0 && block.size == block.buffer->size())
        return;
    block.buffer = std::make_shared<std::u16string>(block.Text());
    block.offset = 0;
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
        m_blockStart[b] = m_blockStart[b - 1] + m_blocks[b - 1].size;
        m_blockLine[b] = m_blockLine[b - 1] + m_blocks[b - 1].starts.size();
    }
    const Block &last = m_blocks.back();
    m_size = m_blockStart.back() + last.size;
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
    const std::u16string_view text = block.Text();
    const size_t start = block.starts[local];
    const size_t end = local + 1 < block.starts.size() ? block.starts[local + 1] - 2
                       : EndsWithBreak(text)           ? text.size() - 2
                                                       : text.size();
    return text.substr(start, end - start);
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
        const std::u16string_view block = m_blocks[b].Text();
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
    const size_t head = from - m_blockStart[first];
    const size_t tail = to - m_blockStart[last];
    if (first == last && length <= kBlockChars) {
        // The usual edit: within one block, rewritten in place.
        std::u16string inserted;
        inserted.reserve(length);
        AppendCrLf(inserted, text);
        MakeOwn(block);
        block.buffer->replace(head, to - from, inserted);
        block.size = block.buffer->size();
        Index(block);
        // A block grown well beyond the usual size is split where a line starts after
        // that size; a block of one long line stays whole.
        if ((block.size > 2 * kBlockChars && block.starts.back() >= kBlockChars) ||
            (toTheEnd && EndsWithBreak(block.Text()))) {
            Builder split(block.size);
            split.Append(block.Text());
            edited = Splice(first, last, split.Finish(toTheEnd));
        }
    } else {
        const std::u16string_view before = block.Text().substr(0, head);
        const std::u16string_view after = m_blocks[last].Text().substr(tail);
        Builder builder(before.size() + length + after.size());
        builder.Append(before);
        builder.Append(text);
        builder.Append(after);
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
    const auto small = [&](size_t b) { return m_blocks[b].size < kBlockChars / 4; };
    const auto join = [&](size_t b) {
        if (b + 1 >= m_blocks.size() || m_blocks[b + 1].size == 0 ||
            m_blocks[b].size + m_blocks[b + 1].size > 2 * kBlockChars)
            return false;
        Block &joined = m_blocks[b];
        MakeOwn(joined);
        joined.buffer->append(m_blocks[b + 1].Text());
        joined.size = joined.buffer->size();
        Index(joined);
        m_blocks.erase(m_blocks.begin() + static_cast<ptrdiff_t>(b + 1));
        return true;
    };
    if (small(block) && !join(block) && block > 0)
        join(block - 1);
}

} // namespace vendrel
