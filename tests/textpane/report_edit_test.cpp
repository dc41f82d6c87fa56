// The report pane: lines, the caret and the selection, and lines far longer than the pane.
#include "textpane/CReportEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace vendrel;
using Pos = CReportEdit::TextPos;

namespace {

std::unique_ptr<CReportEdit> ShownPane(std::u16string_view text) {
    auto pane = std::make_unique<CReportEdit>();
    pane->resize(300, 120);
    pane->show();
    pane->SetWindowText(text);
    pane->setFocus();
    return pane;
}

} // namespace

TEST(ReportEdit, LinesEndAtEveryKindOfBreak) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {u"", {u""}},
        {u"a", {u"a"}},
        {u"a\r\nb", {u"a", u"b"}},
        {u"a\r\n", {u"a", u""}},
        {u"a\rb\nc", {u"a", u"b", u"c"}},
        {u"\r\n\r\n", {u"", u"", u""}},
        {u"a\n\rb", {u"a", u"", u"b"}},
    };
    CReportEdit pane;
    for (const Case &c : cases) {
        pane.SetWindowText(c.text);
        EXPECT_EQ(pane.GetWindowText(), c.text);
        ASSERT_EQ(pane.LineCount(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(pane.LineText(i), c.lines[i]);
    }
}

TEST(ReportEdit, KeysMoveTheCaretAndShiftSelects) {
    auto pane = ShownPane(u"Sort\r\n  Sort Key: a\r\n\r\n問題点と改善策\r\n");
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Pos expected;
    };
    const Step steps[] = {
        {Qt::Key_End, {}, {0, 4}},
        {Qt::Key_Right, {}, {1, 0}}, // across the line break
        {Qt::Key_End, {}, {1, 13}},
        {Qt::Key_Down, {}, {2, 0}},
        {Qt::Key_Home, {}, {2, 0}}, // Up and Down keep the column they started from
        {Qt::Key_Down, {}, {3, 0}},
        {Qt::Key_Right, Qt::ShiftModifier, {3, 1}},
        {Qt::Key_End, Qt::ShiftModifier, {3, 7}},
        {Qt::Key_Home, {}, {3, 0}},
        {Qt::Key_Left, {}, {2, 0}},
        {Qt::Key_End, Qt::ControlModifier, {4, 0}},
        {Qt::Key_Home, Qt::ControlModifier, {0, 0}},
        {Qt::Key_Right, Qt::ControlModifier, {0, 4}},
        {Qt::Key_Left, {}, {0, 3}},
    };
    for (const Step &step : steps) {
        QTest::keyClick(pane.get(), step.key, step.modifiers);
        EXPECT_EQ(pane->CaretPos(), step.expected) << step.key;
    }
    pane->SetCaretPos({3, 0});
    QTest::keyClick(pane.get(), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(pane->SelectedText(), QStringLiteral("問題点と改善策"));
    QTest::keyClick(pane.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("問題点と改善策"));

    QTest::keyClick(pane.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(pane->SelectedText(), pane->toPlainText());
    // A new text puts the caret back at the start with nothing selected.
    pane->SetWindowText(u"x");
    EXPECT_EQ(pane->CaretPos(), (Pos{0, 0}));
    EXPECT_TRUE(pane->SelectedText().isEmpty());
}

TEST(ReportEdit, SurrogatePairsMoveAsOneCharacter) {
    auto pane = ShownPane(u"a\U0001F600b");
    QTest::keyClick(pane.get(), Qt::Key_Right);
    QTest::keyClick(pane.get(), Qt::Key_Right);
    EXPECT_EQ(pane->CaretPos(), (Pos{0, 3}));
    QTest::keyClick(pane.get(), Qt::Key_Left);
    EXPECT_EQ(pane->CaretPos(), (Pos{0, 1}));
}

TEST(ReportEdit, NoHorizontalBarAndTheCaretReachesTheEndOfAHugeLine) {
    constexpr size_t kChars = 10'000'000;
    std::u16string text = u"Seq Scan on t\r\n  Filter: ";
    text.append(kChars, u'7');
    text += u"\r\nlast";
    auto pane = ShownPane(text);
    EXPECT_EQ(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(pane->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(pane->verticalScrollBar()->isVisible());
    EXPECT_EQ(pane->GetWindowText(), text);

    pane->SetCaretPos({1, 0});
    QTest::keyClick(pane.get(), Qt::Key_End);
    const size_t length = kChars + 10;
    EXPECT_EQ(pane->CaretPos(), (Pos{1, length}));
    // The view followed the caret to the far end of the line.
    const double caretX = pane->XOfColumn(1, length);
    EXPECT_GT(caretX, 1e6);
    EXPECT_LE(pane->ScrollX(), caretX);
    EXPECT_GE(pane->ScrollX() + pane->viewport()->width(), caretX);
    pane->repaint();

    // Back along the line, and to the start again.
    QTest::keyClick(pane.get(), Qt::Key_Left);
    EXPECT_EQ(pane->CaretPos(), (Pos{1, length - 1}));
    QTest::keyClick(pane.get(), Qt::Key_Down); // the short last line
    EXPECT_EQ(pane->CaretPos(), (Pos{2, 4}));
    QTest::keyClick(pane.get(), Qt::Key_Home);
    EXPECT_EQ(pane->ScrollX(), 0);
    // A click lands on the character under the mouse, wherever the view is.
    pane->SetCaretPos({1, 5'000'000});
    const double x = pane->XOfColumn(1, 4'999'990) - pane->ScrollX() + 4;
    const int row = 1 - pane->verticalScrollBar()->value();
    const int y = 4 + row * pane->fontMetrics().height() + pane->fontMetrics().height() / 2;
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, QPoint(static_cast<int>(x) + 1, y));
    EXPECT_EQ(pane->CaretPos().line, 1u);
    EXPECT_NEAR(static_cast<double>(pane->CaretPos().column), 4'999'990.0, 1.0);
}

TEST(ReportEdit, SidewaysWheelMovesAlongTheLinesInView) {
    std::u16string text(200, u'w');
    text += u"\r\nshort";
    auto pane = ShownPane(text);
    const auto wheel = [&pane](int dx) {
        const QPointF at(20, 10);
        QWheelEvent event(at, pane->viewport()->mapToGlobal(at), QPoint(), QPoint(dx, 0),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pane->viewport(), &event);
    };
    wheel(-120);
    EXPECT_GT(pane->ScrollX(), 0);
    // Never past the end of the longest line in view, and back to the start.
    for (int i = 0; i < 200; ++i)
        wheel(-120);
    const double end = pane->XOfColumn(0, 200);
    EXPECT_LE(pane->ScrollX(), end);
    EXPECT_GT(pane->ScrollX() + pane->viewport()->width(), end);
    for (int i = 0; i < 200; ++i)
        wheel(120);
    EXPECT_EQ(pane->ScrollX(), 0);
    EXPECT_EQ(pane->CaretPos(), (Pos{0, 0})); // the caret stays where it was
}

// A drag held below the pane goes on selecting and scrolling until the button is let go.
TEST(ReportEdit, DragBeyondTheEdgeKeepsScrolling) {
    std::u16string text;
    for (int i = 0; i < 200; ++i)
        text += u"line\r\n";
    auto pane = ShownPane(text);
    QWidget *view = pane->viewport();
    const auto send = [view](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    };
    send(QEvent::MouseButtonPress, QPoint(1, 10), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(1, view->height() + 20), Qt::LeftButton);
    const size_t first = pane->FirstVisibleLine();
    QTest::qWait(400);
    EXPECT_GT(pane->FirstVisibleLine(), first + 2);
    EXPECT_EQ(pane->SelectedText().left(5), QStringLiteral("line\n"));
    send(QEvent::MouseButtonRelease, QPoint(1, view->height() + 20), Qt::NoButton);
    const size_t stopped = pane->FirstVisibleLine();
    QTest::qWait(200);
    EXPECT_EQ(pane->FirstVisibleLine(), stopped);
}

// A tab reaches the next stop of eight spaces: the text after it is drawn there, and the
// caret, clicks and the selection agree with the drawing.
TEST(ReportEdit, TabsReachStopsOfEightColumns) {
    auto pane = ShownPane(u"\tW\r\nx");
    QFont drawn = pane->font();
    drawn.setKerning(false);
    const QFontMetricsF metrics(drawn);
    const double stop = 8 * metrics.horizontalAdvance(QLatin1Char(' '));
    const int margin = 4;
    const int height = pane->fontMetrics().height();
    EXPECT_NEAR(pane->XOfColumn(0, 1), stop, 1e-6);

    pane->clearFocus(); // no caret in the picture
    const QImage image = pane->viewport()->grab().toImage();
    const QRgb base = pane->palette().color(QPalette::Base).rgb();
    const auto inkBetween = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int y = margin; y < margin + height; ++y)
                if (image.pixel(x, y) != base)
                    return true;
        return false;
    };
    const int w = static_cast<int>(std::ceil(metrics.horizontalAdvance(QLatin1Char('W'))));
    EXPECT_FALSE(inkBetween(0, margin + static_cast<int>(stop) - 1)); // the tab's blank
    EXPECT_TRUE(inkBetween(margin + static_cast<int>(stop), margin + static_cast<int>(stop) + w));

    // Clicks on the tab's first half land before it, on its second half after it.
    pane->setFocus();
    const int y = margin + height / 2;
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, QPoint(margin + 2, y));
    EXPECT_EQ(pane->CaretPos(), (Pos{0, 0}));
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {},
                      QPoint(margin + static_cast<int>(stop) - 2, y));
    EXPECT_EQ(pane->CaretPos(), (Pos{0, 1}));
    // The selected tab is highlighted across its whole width.
    pane->SetCaretPos({0, 0});
    pane->SetCaretPos({0, 1}, true);
    pane->clearFocus();
    const QImage selected = pane->viewport()->grab().toImage();
    const QRgb highlight = pane->palette().color(QPalette::Highlight).rgb();
    EXPECT_EQ(selected.pixel(margin + static_cast<int>(stop) - 2, y), highlight);
    EXPECT_NE(selected.pixel(margin + static_cast<int>(stop) + w + 2, y), highlight);
}
