// The paste edit's document without the edit: its text store over many blocks, what an
// edit reports about the lines it touched, its undo history, and the line measurements
// that follow those reports.
#include "paste_text_expect.h"
#include "textpane/paste_text.h"
#include "textpane/text_document.h"
#include "textpane/text_line_widths.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace vendrel {

namespace {

// A text of many blocks: lines of every length from empty to far beyond a block.
std::u16string ManyLines(std::mt19937 &random, size_t chars) {
    std::u16string text;
    while (text.size() < chars) {
        const size_t kind = random() % 50;
        const size_t length = kind == 0 ? 40'000 + random() % 60'000 : random() % 200;
        text.append(length, static_cast<char16_t>(u'a' + random() % 26));
        text += u"\r\n";
    }
    return text;
}

} // namespace

// Edits of every size at random places of a text of many blocks, each checked against a
// plain string: within a block, across blocks, inserting and deleting whole blocks,
// breaking the last line, and emptying the text.
TEST(PasteTextBlocks, EditsAcrossBlocksAgreeWithAPlainString) {
    std::mt19937 random(20261217);
    std::u16string expected = ManyLines(random, 400'000);
    PasteText text;
    text.Assign(expected);
    ExpectSameText(text, expected);
    const auto somePlace = [&] {
        const size_t line = random() % text.LineCount();
        return text.LineStart(line) + random() % (text.LineLength(line) + 1);
    };
    for (int step = 0; step < 400; ++step) {
        size_t from = somePlace();
        size_t to = somePlace();
        if (from > to)
            std::swap(from, to);
        std::u16string piece;
        switch (random() % 6) {
        case 0:
            to = from;
            piece = u"x";
            break;
        case 1:
            to = from;
            piece = u"\n";
            break;
        case 2:
            piece = ManyLines(random, random() % 70'000);
            break;
        case 3:
            to = std::min(to, from + random() % 300);
            break;
        case 4:
            from = to = text.Size(); // the end, as typing there does
            piece = random() % 2 ? u"\r\n" : u"tail";
            break;
        default:
            piece = u"a\rb\nc";
            break;
        }
        if (step == 200) {
            from = 0; // everything at once
            to = text.Size();
            piece.clear();
        }
        std::u16string normalised;
        for (size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] == u'\r' || piece[i] == u'\n') {
                normalised += u"\r\n";
                if (piece[i] == u'\r' && i + 1 < piece.size() && piece[i + 1] == u'\n')
                    ++i;
            } else {
                normalised += piece[i];
            }
        }
        EXPECT_EQ(text.Replace(from, to, piece), normalised.size());
        expected.replace(from, to - from, normalised);
        ASSERT_EQ(text.Size(), expected.size()) << "step " << step;
        if (step % 20 == 0 || step == 201)
            ExpectSameText(text, expected);
    }
    ExpectSameText(text, expected);
    EXPECT_TRUE(text.Take() == expected);
    ExpectSameText(text, u"");
}

// Typing in one place grows one block far beyond its usual size: lines typed there,
// then one line longer than any block, typed a piece at a time.
TEST(PasteTextBlocks, TypingGrowsAndSplitsABlock) {
    std::u16string expected = u"start\r\nend";
    PasteText text;
    text.Assign(expected);
    for (int i = 0; i < 100; ++i) {
        const size_t at = text.LineStart(text.LineCount() - 1);
        const std::u16string line = std::u16string(999, static_cast<char16_t>(u'a' + i % 26));
        text.Replace(at, at, line + u"\n");
        expected.insert(at, line + u"\r\n");
    }
    ExpectSameText(text, expected);
    const size_t middle = text.LineStart(50) + 500;
    for (int i = 0; i < 1000; ++i) {
        const std::u16string piece(100, static_cast<char16_t>(u'A' + i % 26));
        text.Replace(middle + 100 * i, middle + 100 * i, piece);
        expected.insert(middle + 100 * i, piece);
        if (i % 100 == 0)
            ExpectSameText(text, expected);
    }
    ExpectSameText(text, expected);
    EXPECT_EQ(text.LongestLine(), 50u);
}

// What an edit reports: the lines it replaced, the lines that stand there now, and how
// much of the first line it left alone.
TEST(TextDocument, EachEditReportsTheLinesItTouched) {
    struct Case {
        const char16_t *before;
        size_t from;
        size_t to;
        const char16_t *text;
        LineEdit expected;
        size_t caret;
    };
    const Case cases[] = {
        {u"ab\r\ncd\r\nef", 4, 4, u"x", {1, 0, 1, 1}, 5},
        {u"ab\r\ncd\r\nef", 5, 5, u"\n", {1, 1, 1, 2}, 7},
        {u"ab\r\ncd\r\nef", 1, 9, u"", {0, 1, 3, 1}, 1},
        {u"ab\r\ncd\r\nef", 2, 4, u"", {0, 2, 2, 1}, 2},
        {u"ab\r\ncd\r\nef", 10, 10, u"\r\n\r\n", {2, 2, 1, 3}, 14},
        {u"ab\r\ncd\r\nef", 0, 10, u"1\n2\n3\n4", {0, 0, 3, 4}, 10},
    };
    for (const Case &c : cases) {
        TextDocument document;
        document.Assign(c.before);
        const std::optional<TextEditResult> edit = document.Replace(c.from, c.to, c.text, false);
        ASSERT_TRUE(edit.has_value());
        EXPECT_EQ(edit->lines.line, c.expected.line) << c.from;
        EXPECT_EQ(edit->lines.column, c.expected.column) << c.from;
        EXPECT_EQ(edit->lines.removedLines, c.expected.removedLines) << c.from;
        EXPECT_EQ(edit->lines.insertedLines, c.expected.insertedLines) << c.from;
        EXPECT_EQ(edit->caret, c.caret) << c.from;
        EXPECT_TRUE(edit->undoable);
        // Undo reports the way back in the same terms.
        const std::optional<TextEditResult> back = document.Undo();
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->lines.line, c.expected.line);
        EXPECT_EQ(back->lines.removedLines, c.expected.insertedLines);
        EXPECT_EQ(back->lines.insertedLines, c.expected.removedLines);
        EXPECT_TRUE(document.Text().Slice(0, document.Text().Size()) == c.before);
    }
    TextDocument document;
    EXPECT_FALSE(document.Replace(0, 0, u"", true).has_value()); // nothing changes
    EXPECT_FALSE(document.IsModified());
}

// An edit that would keep more than kMaxUndoChars for its undo says so, and what came
// before it can no longer be undone either.
TEST(TextDocument, AnEditTooBigToUndoSaysSo) {
    TextDocument document;
    document.Assign(std::u16string(TextDocument::kMaxUndoChars + 10, u'x'));
    ASSERT_TRUE(document.Replace(0, 0, u"a", true)->undoable);
    EXPECT_TRUE(document.CanUndo());
    const std::optional<TextEditResult> all =
        document.Replace(0, document.Text().Size(), u"b", false);
    ASSERT_TRUE(all.has_value());
    EXPECT_FALSE(all->undoable);
    EXPECT_FALSE(document.CanUndo());
    EXPECT_TRUE(document.Text().Slice(0, document.Text().Size()) == u"b");
    EXPECT_TRUE(document.Replace(1, 1, u"c", true)->undoable);
}

// Friend of TextLineWidths: how many positions it remembers for a line.
class TextLineWidthsTest : public ::testing::Test {
protected:
    static size_t Remembered(const TextLineWidths &widths, size_t line) {
        const auto found = widths.m_checkpoints.find(line);
        return found == widths.m_checkpoints.end() ? 0 : found->second.size();
    }
};

// After an edit, every line measures as a fresh measurer would measure it, and long lines
// the edit did not touch keep what was measured, under their new numbers.
TEST_F(TextLineWidthsTest, AnEditForgetsOnlyTheLinesItTouched) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(14);
    font.setKerning(false);
    // Long lines of characters of different widths, so that a line measured under
    // another's number shows.
    std::u16string text;
    const char16_t fill[] = {u'i', u'W', u'.', u'\u65E5', u'm'};
    for (char16_t c : fill)
        text += std::u16string(5000, c) + u"\r\n";
    struct Case {
        size_t from; // offsets in `text`
        size_t to;
        std::u16string inserted;
        std::vector<size_t> keptLines; // lines whose memory must survive (new numbers)
    };
    const Case cases[] = {
        {5002 + 3000, 5002 + 3000, u"x", {0, 2, 3, 4}},  // one character in line 1
        {5002 + 3000, 5002 + 3000, u"\n", {0, 3, 4, 5}}, // line 1 broken in two
        {5002 + 100, 3 * 5002 + 100, u"", {0, 2}},       // lines 1-3 joined
        {0, 0, u"new line\n", {2, 3, 4, 5}},             // a line before all
    };
    for (const Case &c : cases) {
        TextDocument document;
        document.Assign(text);
        TextLineWidths widths(font);
        for (size_t line = 0; line < document.Text().LineCount(); ++line)
            widths.XOfColumn(line, document.Text().Line(line), 4500);
        const TextEditResult edit = *document.Replace(c.from, c.to, c.inserted, false);
        widths.LinesChanged(edit.lines);
        for (size_t line : c.keptLines)
            EXPECT_GE(Remembered(widths, line), 5u) << c.from << " line " << line;
        // The edited line keeps the positions before the edit.
        if (edit.lines.column >= 2 * TextLineWidths::kStride) {
            EXPECT_EQ(Remembered(widths, edit.lines.line),
                      edit.lines.column / TextLineWidths::kStride + 1);
        }
        TextLineWidths fresh(font);
        for (size_t line = 0; line < document.Text().LineCount(); ++line) {
            const std::u16string_view shown = document.Text().Line(line);
            for (size_t column : {size_t{0}, size_t{1500}, size_t{3001}, size_t{4999}}) {
                EXPECT_EQ(widths.XOfColumn(line, shown, column),
                          fresh.XOfColumn(line, shown, column))
                    << c.from << " line " << line << " column " << column;
                const double x = fresh.XOfColumn(line, shown, column) + 0.25;
                EXPECT_EQ(widths.ColumnAtX(line, shown, x, false),
                          fresh.ColumnAtX(line, shown, x, false));
            }
        }
    }
}

// A tab reaches the next stop of eight spaces, also after a 1024-column checkpoint, and a
// click on a tab's halves lands before or after it.
TEST_F(TextLineWidthsTest, TabsReachStopsOfEightColumns) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(14);
    font.setKerning(false);
    TextLineWidths widths(font);
    const QFontMetricsF metrics(font);
    const double space = metrics.horizontalAdvance(QLatin1Char(' '));
    const double stop = 8 * space;
    struct Case {
        std::u16string line;
        size_t column;
        double x;
    };
    const double wide = metrics.horizontalAdvance(QChar(u'\u65E5'));
    const Case cases[] = {
        {u"\tx", 1, stop},
        {u"abc\tx", 4, stop},
        {u"abcdefgh\tx", 9, 2 * stop}, // a tab at a stop goes to the next one
        {u"\t\tx", 2, 2 * stop},
        {u"\tx", 2, stop + metrics.horizontalAdvance(QLatin1Char('x'))},
        {u"\u65E5\t", 2, (std::floor(wide / stop) + 1) * stop},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(widths.XOfColumn(0, c.line, c.column), c.x, 1e-6)
            << QString::fromStdU16String(c.line).toStdString();

    // A long line with tabs on both sides of a checkpoint: the same x as a plain walk.
    std::u16string longLine;
    for (int i = 0; i < 400; ++i)
        longLine += i % 3 == 0 ? u"ab\t" : u"xyz";
    double x = 0;
    for (size_t column = 0; column <= longLine.size(); ++column) {
        EXPECT_NEAR(widths.XOfColumn(7, longLine, column), x, 1e-6) << column;
        if (column < longLine.size())
            x += widths.CharAdvance(longLine, column, x);
    }
    // Clicks: the first half of the tab's span is before it, the second half after it.
    EXPECT_EQ(widths.ColumnAtX(0, u"a\tb", space + 1, true), 1u);
    EXPECT_EQ(widths.ColumnAtX(0, u"a\tb", stop - 1, true), 2u);
    EXPECT_EQ(widths.ColumnAtX(0, u"a\tb", stop - 1, false), 1u);
    EXPECT_EQ(widths.ColumnAtX(7, longLine, widths.XOfColumn(7, longLine, 1100) + 0.5, false),
              1100u);
}

} // namespace vendrel
