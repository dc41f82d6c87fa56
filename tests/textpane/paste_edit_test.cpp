// The paste edit: its text store against a plain string, and typing, deleting, the
// clipboard, undo, the input method, drops and the horizontal bar on the real widget.
#include "paste_text_expect.h"
#include "textpane/CPasteEdit.h"
#include "textpane/paste_text.h"
#include "windowcore/plan_file_reader.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vendrel;
using Pos = CPasteEdit::TextPos;

namespace {

// Runs the event loop until `done` holds (true) or two seconds have passed (false).
bool WaitUntil(const std::function<bool()> &done) {
    const QDeadlineTimer deadline(2000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The program's file reader, without the message a window shows over its failures.
std::optional<std::u16string> ReadFile(const QString &path) {
    std::u16string text;
    std::u16string error;
    if (!ReadPlanFile(path.toStdU16String(), text, error))
        return std::nullopt;
    return text;
}

std::unique_ptr<CPasteEdit> ShownEdit(std::u16string_view text) {
    auto edit = std::make_unique<CPasteEdit>();
    edit->SetFileReader(ReadFile);
    edit->resize(300, 120);
    edit->show();
    edit->SetWindowText(text);
    edit->setFocus();
    return edit;
}

} // namespace

TEST(PasteText, EveryBreakComesInAsCrLf) {
    struct Case {
        std::u16string in;
        std::u16string held;
    };
    const Case cases[] = {
        {u"", u""},
        {u"a", u"a"},
        {u"a\nb", u"a\r\nb"},
        {u"a\rb\r\n", u"a\r\nb\r\n"},
        {u"\n\r", u"\r\n\r\n"},
        {u"\r\r\n\n", u"\r\n\r\n\r\n"},
        {u"x\u2028y\u00A0\U0001F600", u"x\u2028y\u00A0\U0001F600"}, // not line breaks here
    };
    for (const Case &c : cases) {
        PasteText text;
        text.Assign(c.in);
        EXPECT_EQ(CrLfLength(c.in), c.held.size());
        ExpectSameText(text, c.held);
        EXPECT_EQ(text.Take(), c.held);
        ExpectSameText(text, u"");
    }
}

// Random edits anywhere (never inside a break), each checked against a plain string: the
// gap's moves and the line table's updates must keep every line where it is.
TEST(PasteText, EditsAgreeWithAPlainString) {
    std::mt19937 random(20261216);
    const std::u16string pieces[] = {u"",           u"a",     u"xyz",          u"\r\n",
                                     u"\n",         u"\r",    u"q\nr\rs\r\nt", u"\u65E5\u672C",
                                     u"\U0001F600", u"\n\n\n"};
    PasteText text;
    std::u16string expected = u"Limit\r\n  ->  Sort\r\n";
    text.Assign(expected);
    // Offsets on line and column boundaries only, as the edit makes them.
    const auto somePlace = [&] {
        const size_t line = random() % text.LineCount();
        return text.LineStart(line) + random() % (text.LineLength(line) + 1);
    };
    for (int step = 0; step < 3000; ++step) {
        size_t from = somePlace();
        size_t to = somePlace();
        if (from > to)
            std::swap(from, to);
        if (random() % 3 == 0)
            to = from; // a pure insertion
        const std::u16string &piece = pieces[random() % std::size(pieces)];
        if (random() % 5 == 0)
            text.Line(random() % text.LineCount()); // reading a line moves the gap
        const size_t inserted = text.Replace(from, to, piece);
        std::u16string normalised;
        PasteText scratch;
        scratch.Assign(piece);
        normalised = scratch.Take();
        EXPECT_EQ(inserted, normalised.size());
        expected.replace(from, to - from, normalised);
        ASSERT_EQ(text.Size(), expected.size()) << "step " << step;
        if (step % 50 == 0 || expected.size() < 40)
            ExpectSameText(text, expected);
    }
    ExpectSameText(text, expected);
    EXPECT_EQ(text.Take(), expected);
}

TEST(PasteEdit, TypingDeletingAndLineBreaks) {
    auto edit = ShownEdit(u"Limit\r\nSort");
    edit->SetCaretPos({0, 5});
    QTest::keyClicks(edit.get(), QStringLiteral(" 10"));
    EXPECT_EQ(edit->GetWindowText(), u"Limit 10\r\nSort");
    QTest::keyClick(edit.get(), Qt::Key_Delete); // joins the next line
    EXPECT_EQ(edit->GetWindowText(), u"Limit 10Sort");
    QTest::keyClick(edit.get(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(edit->GetWindowText(), u"Limit 10\r\nSort");
    EXPECT_EQ(edit->CaretPos(), (Pos{1, 0}));
    QTest::keyClick(edit.get(), Qt::Key_Backspace); // across the break
    EXPECT_EQ(edit->CaretPos(), (Pos{0, 8}));
    QTest::keyClick(edit.get(), Qt::Key_Backspace, Qt::ControlModifier); // a word
    EXPECT_EQ(edit->GetWindowText(), u"Limit Sort");
    // Typed text replaces the selection; Ctrl with a letter types nothing.
    edit->SetCaretPos({0, 0});
    edit->SetCaretPos({0, 5}, true);
    // Text no key of a test keyboard has, as a keyboard layout would send it.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier,
                    QString::fromStdU16String(u"\u65E5\u672C"));
    QApplication::sendEvent(edit.get(), &typed);
    QTest::keyClick(edit.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(edit->GetWindowText(), u"\u65E5\u672C Sort");
    EXPECT_TRUE(edit->IsModified());
    // A surrogate pair goes at once.
    edit->SetWindowText(u"a\U0001F600");
    edit->SetCaretPos({0, 3});
    QTest::keyClick(edit.get(), Qt::Key_Backspace);
    EXPECT_EQ(edit->GetWindowText(), u"a");
}

TEST(PasteEdit, ClipboardCutCopyPaste) {
    auto edit = ShownEdit(u"Sort Key: a\r\nLimit");
    edit->SetCaretPos({0, 5});
    edit->SetCaretPos({0, 11}, true);
    QTest::keyClick(edit.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Key: a"));
    EXPECT_EQ(edit->GetWindowText(), u"Sort \r\nLimit");
    QApplication::clipboard()->setText(QStringLiteral("x\ny"));
    QTest::keyClick(edit.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->GetWindowText(), u"Sort x\r\ny\r\nLimit");
    EXPECT_EQ(edit->CaretPos(), (Pos{1, 1}));
    edit->SetCaretPos({0, 0});
    edit->SetCaretPos({1, 1}, true);
    QTest::keyClick(edit.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Sort x\ny"));
    EXPECT_EQ(edit->GetWindowText(), u"Sort x\r\ny\r\nLimit");
}

TEST(PasteEdit, UndoAndRedo) {
    auto edit = ShownEdit(u"Limit");
    EXPECT_FALSE(edit->IsUndoAvailable());
    edit->SetCaretPos({0, 5});
    QTest::keyClicks(edit.get(), QStringLiteral(" 10")); // one typing run
    QTest::keyClick(edit.get(), Qt::Key_Return);
    QApplication::clipboard()->setText(QStringLiteral("Sort"));
    QTest::keyClick(edit.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->GetWindowText(), u"Limit 10\r\nSort");

    const std::u16string states[] = {u"Limit 10\r\n", u"Limit 10", u"Limit"};
    for (const std::u16string &state : states) {
        QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(edit->GetWindowText(), state);
    }
    EXPECT_FALSE(edit->IsUndoAvailable());
    EXPECT_EQ(edit->CaretPos(), (Pos{0, 5}));
    QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(edit.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(edit->GetWindowText(), u"Limit 10\r\n");
    // A new edit ends the redo.
    QTest::keyClicks(edit.get(), QStringLiteral("x"));
    EXPECT_FALSE(edit->IsRedoAvailable());
    QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->GetWindowText(), u"Limit 10\r\n");
}

// Replacing a text bigger than the undo keeps is final: the edit never holds it twice.
TEST(PasteEdit, ReplacingABigTextCannotBeUndone) {
    const std::u16string big(CPasteEdit::kMaxUndoChars + 1, u'x');
    auto edit = ShownEdit(u"");
    QTest::keyClicks(edit.get(), QStringLiteral("a"));
    edit->ReplaceSelection(big); // an insertion keeps nothing
    EXPECT_TRUE(edit->IsUndoAvailable());
    QTest::keyClick(edit.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit.get(), QStringLiteral("b"));
    EXPECT_EQ(edit->GetWindowText(), u"b");
    EXPECT_FALSE(edit->IsUndoAvailable());
    // Undoing the insertion of a big text is possible, redoing it is not.
    edit->ReplaceSelection(big);
    QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->GetWindowText(), u"b");
    EXPECT_FALSE(edit->IsRedoAvailable());
}

TEST(PasteEdit, InputMethodCommitsAtTheCaret) {
    auto edit = ShownEdit(u"Filter: ()");
    edit->SetCaretPos({0, 9});
    QInputMethodEvent composing(QString::fromStdU16String(u"\u306B\u307B\u3093"), {});
    QApplication::sendEvent(edit.get(), &composing);
    EXPECT_EQ(edit->GetWindowText(), u"Filter: ()"); // composing changes nothing yet
    edit->repaint();
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromStdU16String(u"\u65E5\u672C"));
    QApplication::sendEvent(edit.get(), &commit);
    EXPECT_EQ(edit->GetWindowText(), u"Filter: (\u65E5\u672C)");
    EXPECT_EQ(edit->inputMethodQuery(Qt::ImSurroundingText).toString().toStdU16String(),
              u"Filter: (\u65E5\u672C)");
    EXPECT_EQ(edit->inputMethodQuery(Qt::ImCursorPosition).toInt(), 11);
    EXPECT_TRUE(edit->inputMethodQuery(Qt::ImEnabled).toBool());
    const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_TRUE(edit->rect().contains(caret.center()));
}

// The bar reaches the end of the widest line and moves the view; the caret drags the bar.
TEST(PasteEdit, HorizontalBarFollowsTheWidestLine) {
    std::u16string text(2000, u'w');
    text += u"\r\nshort";
    auto edit = ShownEdit(text);
    QScrollBar *bar = edit->horizontalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    const double widest = edit->XOfColumn(0, 2000);
    EXPECT_GE(bar->maximum() + edit->viewport()->width(), widest);
    EXPECT_LE(bar->maximum(), widest);
    bar->setValue(bar->maximum());
    EXPECT_EQ(edit->ScrollX(), bar->maximum());
    QTest::keyClick(edit.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(edit.get(), Qt::Key_End);
    EXPECT_EQ(bar->value(), static_cast<int>(std::lround(edit->ScrollX())));
    EXPECT_GT(bar->value(), 0);
    // Shortening the widest line shortens the range.
    edit->SetCaretPos({0, 0});
    edit->SetCaretPos({0, 2000}, true);
    QTest::keyClicks(edit.get(), QStringLiteral("w"));
    EXPECT_EQ(bar->maximum(), 0);
}

// Typing in the middle of a ten-million-character line keeps every character.
TEST(PasteEdit, EditsInAHugeLine) {
    constexpr size_t kChars = 10'000'000;
    std::u16string text = u"Seq Scan on t\r\n  Filter: ";
    text.append(kChars, u'7');
    auto edit = ShownEdit(text);
    edit->SetCaretPos({1, 5'000'000});
    QTest::keyClicks(edit.get(), QStringLiteral("ab"));
    edit->repaint();
    QTest::keyClick(edit.get(), Qt::Key_End);
    QTest::keyClicks(edit.get(), QStringLiteral("c"));
    edit->repaint();
    text.insert(15 + 5'000'000, u"ab");
    text += u"c";
    EXPECT_TRUE(edit->GetWindowText() == text);
    EXPECT_EQ(edit->CaretPos(), (Pos{1, kChars + 13}));
}

TEST(PasteEdit, DroppedTextGoesInWhereItIsDropped) {
    auto edit = ShownEdit(u"Limit\r\nSort");
    QMimeData text;
    text.setText(QStringLiteral("Hash\n"));
    const QPoint onSecondLine(6, 4 + edit->fontMetrics().height() * 3 / 2);
    QDragEnterEvent enter(onSecondLine, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(onSecondLine), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &drop);
    EXPECT_EQ(edit->GetWindowText(), u"Limit\r\nHash\r\nSort");
    // Anything but text is refused.
    QMimeData image;
    image.setImageData(QImage(1, 1, QImage::Format_RGB32));
    QDragEnterEvent refused(onSecondLine, Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// A text editor proposes Move, and would delete what was dragged once the drop accepts
// it; every drop event answers Copy instead, for texts and files alike.
TEST(PasteEdit, DropsAreCopiesWhateverTheSourceProposes) {
    auto edit = ShownEdit(u"Limit\r\nSort");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Hash");
    file.close();
    QMimeData text;
    text.setText(QStringLiteral("Hash"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(6, 6);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    // Shift makes the toolkit propose Move, as a text editor's drag does without it.
    const Qt::KeyboardModifiers moving = Qt::ShiftModifier;
    for (QMimeData *data : {&text, &files}) {
        QDragEnterEvent enter(at, offered, data, Qt::LeftButton, moving);
        ASSERT_EQ(enter.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(edit->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDragMoveEvent move(at, offered, data, Qt::LeftButton, moving);
        ASSERT_EQ(move.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(edit->viewport(), &move);
        EXPECT_TRUE(move.isAccepted());
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(at), offered, data, Qt::LeftButton, moving);
        ASSERT_EQ(drop.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(edit->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    }
    EXPECT_TRUE(WaitUntil([&] { return edit->GetWindowText() == u"HashHashLimit\r\nSort"; }))
        << edit->toPlainText().toStdString();
}

// A remote link is refused with the text it carries, as the main window refuses it; an
// edit given no file reader refuses files and still takes texts.
TEST(PasteEdit, RefusesRemoteLinksAndFilesItCannotRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Hash");
    file.close();
    auto reading = ShownEdit(u"Limit");
    auto notReading = ShownEdit(u"Limit");
    notReading->SetFileReader({});
    QMimeData link;
    const QUrl remote(QStringLiteral("https://example.org/plan.txt"));
    link.setUrls({remote});
    link.setText(remote.toString());
    QMimeData local;
    local.setUrls({QUrl::fromLocalFile(path)});
    QMimeData text;
    text.setText(QStringLiteral("Sort"));
    struct Case {
        CPasteEdit *edit;
        QMimeData *data;
        bool taken;
    };
    for (const Case &c : {Case{reading.get(), &link, false}, Case{notReading.get(), &local, false},
                          Case{notReading.get(), &text, true}}) {
        QDragEnterEvent enter(QPoint(6, 6), Qt::CopyAction, c.data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c.edit->viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken) << c.data->formats().join(u' ').toStdString();
        QDropEvent drop(QPointF(6, 6), Qt::CopyAction, c.data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c.edit->viewport(), &drop);
        EXPECT_EQ(drop.isAccepted(), c.taken);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(reading->GetWindowText(), u"Limit");
    EXPECT_EQ(notReading->GetWindowText(), u"SortLimit");
}

// A file manager's drop carries the file's URL as text as well: the file's content goes in
// where it is dropped, decoded as 開く... decodes it, and never the URL.
TEST(PasteEdit, ADroppedFileGoesInWithItsContent) {
    auto edit = ShownEdit(u"Limit\r\nSort");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // UTF-16 with its byte order mark: "Hash\n  ->  日本\n"
    const std::u16string content = u"Hash\n  ->  \u65E5\u672C\n";
    file.write("\xFF\xFE");
    file.write(reinterpret_cast<const char *>(content.data()),
               static_cast<qint64>(content.size() * 2));
    file.close();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    data.setText(QUrl::fromLocalFile(path).toString());
    const QPoint onSecondLine(6, 4 + edit->fontMetrics().height() * 3 / 2);
    QDragEnterEvent enter(onSecondLine, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(onSecondLine), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &drop);
    const std::u16string expected = u"Limit\r\nHash\r\n  ->  \u65E5\u672C\r\nSort";
    EXPECT_TRUE(WaitUntil([&] { return edit->GetWindowText() == expected; }))
        << edit->toPlainText().toStdString();
    EXPECT_EQ(edit->CaretPos(), (Pos{3, 0}));
    QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier); // one edit
    EXPECT_EQ(edit->GetWindowText(), u"Limit\r\nSort");

    // Several files are refused, as the main window refuses them.
    QMimeData several;
    several.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)});
    QDragEnterEvent refused(onSecondLine, Qt::CopyAction, &several, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}
