/*
 * Checks the dialog in which a plan is pasted or edited: its layout, its edit control, and how the
 * text travels from the caller's string into the edit and back. The dialog works on the string it
 * was given: OK writes the edit's text into it with "\r\n" line breaks, and Cancel leaves it
 * alone. Most tests of that exchange run the dialog modally through RunModal, whose callback acts
 * on it and then closes it. The last test drops files on the edit and looks at the message that
 * results.
 */
#include "mainwindow/CExplainInputDlg.h"
#include "textpane/CPasteEdit.h"

#include "bench/plan_generator.h"
#include "plan/sample_plan.h"
#include "platform/dialog_units.h"
#include "window_test_support.h"
#include "windowcore/plan_file_reader.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace vendrel;

namespace {

// Finds a button by its exact caption and gives null when there is none. A changed caption
// therefore shows up as a null pointer in the tests that check for it.
QPushButton *Button(const CExplainInputDlg &dialog, const QString &text) {
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Runs the dialog modally; `whileOpen` runs inside its event loop and must end it.
int RunModal(CExplainInputDlg &dialog, const std::function<void()> &whileOpen) {
    // The callback is queued first because DoModal does not return until the dialog has ended.
    // With the dialog as its context, the callback is dropped if the dialog is destroyed before it
    // runs.
    QTimer::singleShot(0, &dialog, whileOpen);
    return dialog.DoModal();
}

// Puts "\r" before every "\n" without looking at what stands there: "a\nb" becomes "a\r\nb", but
// "a\r\nb" would become "a\r\r\nb". The text given must therefore use bare "\n".
std::u16string WithCrLf(const std::u16string &text) {
    std::u16string result;
    for (char16_t c : text) {
        if (c == u'\n')
            result += u'\r';
        result += c;
    }
    return result;
}

// Runs the event loop until `done` holds (true) or two seconds have passed (false).
bool WaitUntil(const std::function<bool()> &done) {
    const QDeadlineTimer deadline(2000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the loop, so a condition met by the last round of events still counts
    // when the time has run out.
    return done();
}

} // namespace

TEST(ExplainInputDialog, TextsCaptionAndButtons) {
    std::u16string text;
    CExplainInputDlg dialog(text);
    EXPECT_EQ(dialog.windowTitle().toStdU16String(), u"EXPLAIN 入力");
    const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 2);
    QPushButton *ok = Button(dialog, QStringLiteral("OK"));
    QPushButton *cancel = Button(dialog, QString::fromStdU16String(u"キャンセル"));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    // OK is the default button, so Return pressed in the edit would reach it if the edit did not
    // take the key; ReturnInTheEditBreaksTheLineInsteadOfPressingOk covers that.
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(cancel->isDefault());
}

// The template's 760 x 520 units (1140 x 780 pixels at 96 dpi), as far as the screen has
// room; controls at the template's places whenever the dialog is at least that large.
TEST(ExplainInputDialog, GeometryFromDialogUnitsWithinTheScreen) {
    std::u16string text;
    CExplainInputDlg dialog(text);
    const DialogUnits units;
    QPushButton *ok = Button(dialog, QStringLiteral("OK"));
    QPushButton *cancel = Button(dialog, QString::fromStdU16String(u"キャンセル"));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    dialog.show();
    const QSize screen = dialog.screen()->availableGeometry().size();
    // What the window manager adds around the dialog. It is known only once the dialog is shown,
    // which is why show() comes first.
    const QSize frame = dialog.frameGeometry().size() - dialog.size();
    // boundedTo takes the smaller value for width and height separately. With 1140 x 780 wanted
    // and room for 1000 x 900, the dialog would be 1000 x 780.
    EXPECT_EQ(dialog.size(), units.Size(760, 520).boundedTo(screen - frame));
    EXPECT_TRUE(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()))
        << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y() << " "
        << dialog.frameGeometry().width() << "x" << dialog.frameGeometry().height() << " in "
        << screen.width() << "x" << screen.height();
    // The second size is larger than the template at 96 dpi. The controls must neither move nor
    // grow with it.
    for (const QSize size : {units.Size(760, 520), QSize(1600, 1200)}) {
        dialog.resize(size);
        // Lets the resize reach the dialog before the places are read.
        QApplication::processEvents();
        // The edit leaves 8 units on either side, 8 + 744 + 8 = 760, and ends at 752, as the
        // Cancel button does (696 + 56).
        EXPECT_EQ(dialog.Edit()->geometry(), units.Rect(8, 8, 744, 484));
        EXPECT_EQ(ok->geometry(), units.Rect(634, 498, 56, 14));
        EXPECT_EQ(cancel->geometry(), units.Rect(696, 498, 56, 14));
    }
    // Sanity: the conversion gave real pixel sizes, not zeros.
    EXPECT_GT(units.Rect(8, 8, 744, 484).width(), 744);
}

// A dialog smaller than the template (a small screen) keeps the buttons at the template's
// distance from its bottom-right corner and the edit's margins, all inside the dialog.
TEST(ExplainInputDialog, SmallerThanTheTemplateKeepsEveryControlInside) {
    std::u16string text;
    CExplainInputDlg dialog(text);
    const DialogUnits units;
    QPushButton *ok = Button(dialog, QStringLiteral("OK"));
    QPushButton *cancel = Button(dialog, QString::fromStdU16String(u"キャンセル"));
    dialog.show();
    const QSize full = units.Size(760, 520);
    // The sizes are smaller in both directions, then in height alone, then a fixed small one.
    // Height alone shows that the two directions are handled separately.
    for (const QSize size : {QSize(full.width() - 226, full.height() - 12),
                             QSize(full.width(), full.height() - 300), QSize(700, 480)}) {
        dialog.resize(size);
        QApplication::processEvents();
        // Negative where the dialog is smaller than the template. For the first size it is (-226,
        // -12).
        const QPoint shift(size.width() - full.width(), size.height() - full.height());
        // Cut off at zero, so a dialog larger than the template in one direction does not push the
        // controls outwards.
        const QPoint in(std::min(shift.x(), 0), std::min(shift.y(), 0));
        EXPECT_EQ(ok->geometry(), units.Rect(634, 498, 56, 14).translated(in));
        EXPECT_EQ(cancel->geometry(), units.Rect(696, 498, 56, 14).translated(in));
        const QRect edit = units.Rect(8, 8, 744, 484);
        // The edit's top-left corner stays and only its size gives way. At 1.5 pixels a unit it is
        // 1116 x 726 in full, and 890 x 714 at the first size.
        EXPECT_EQ(dialog.Edit()->geometry(),
                  QRect(edit.topLeft(), edit.size() + QSize(in.x(), in.y())));
        for (const QWidget *control : {static_cast<QWidget *>(dialog.Edit()),
                                       static_cast<QWidget *>(ok), static_cast<QWidget *>(cancel)})
            EXPECT_TRUE(dialog.rect().contains(control->geometry()))
                << size.width() << "x" << size.height();
    }
}

TEST(ExplainInputDialog, EditIsUnwrappedFixedPitchWithBothScrollBars) {
    std::u16string text;
    CExplainInputDlg dialog(text);
    CPasteEdit *edit = dialog.Edit();
    EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(edit->isReadOnly());
    // A line far wider than the edit stays one line.
    edit->resize(200, 100);
    edit->SetWindowText(std::u16string(1000, u'x'));
    EXPECT_EQ(edit->LineCount(), 1u);
    EXPECT_TRUE(edit->font().fixedPitch());
    // The monospace fallbacks with Japanese glyphs count as "dual" width for fontconfig,
    // so the pitch is checked where it matters: every Latin character as wide as another.
    const QFontMetrics metrics(edit->font());
    // Narrow and wide letters, a digit, a space and the signs of plan lines are each compared with
    // "x". Plans are indented with spaces, so unequal widths would break their columns.
    for (const QChar c : QStringLiteral("iW0.( -|>m"))
        EXPECT_EQ(metrics.horizontalAdvance(c), metrics.horizontalAdvance(QLatin1Char('x')))
            << c.toLatin1();
    // QFontInfo tells which font is really in use, while QFont alone would only repeat what was
    // asked for.
    const QFontInfo font(edit->font());
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_FALSE(font.italic());
}

TEST(ExplainInputDialog, OpensWithTheCallersTextAndFocusInTheEdit) {
    std::u16string text = u"Result  (cost=0.00..0.01 rows=1 width=4)";
    CExplainInputDlg dialog(text);
    bool focused = false;
    QString shown;
    // The callback only collects values, and the checks follow once the dialog has closed. A
    // failed ASSERT inside it would return before reject() and leave the modal loop running.
    const int result = RunModal(dialog, [&] {
        // A widget has the focus only while its window is active, so activation is waited for
        // before the focus is read.
        const bool active = QTest::qWaitForWindowActive(&dialog);
        focused =
            active && QApplication::focusWidget() == dialog.Edit() && dialog.Edit()->hasFocus();
        shown = dialog.Edit()->toPlainText();
        dialog.reject();
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(focused);
    EXPECT_EQ(shown.toStdU16String(), u"Result  (cost=0.00..0.01 rows=1 width=4)");
}

// The three runs share one string and depend on their order: both ways to cancel come first and
// must leave "before", then OK replaces it.
TEST(ExplainInputDialog, OkWritesBackAndCancelLeavesTheText) {
    std::u16string text = u"before";
    {
        CExplainInputDlg dialog(text);
        const int result = RunModal(dialog, [&] {
            dialog.Edit()->SetWindowText(u"edited");
            Button(dialog, QString::fromStdU16String(u"キャンセル"))->click();
        });
        EXPECT_EQ(result, 2);
        EXPECT_EQ(text, u"before");
    }
    {
        CExplainInputDlg dialog(text);
        const int result = RunModal(dialog, [&] {
            dialog.Edit()->SetWindowText(u"edited");
            // Escape is sent to the edit and not to the dialog, so this also shows that the edit
            // lets the key through.
            QTest::keyClick(dialog.Edit(), Qt::Key_Escape);
        });
        EXPECT_EQ(result, 2);
        EXPECT_EQ(text, u"before");
    }
    {
        CExplainInputDlg dialog(text);
        const int result = RunModal(dialog, [&] {
            dialog.Edit()->SetWindowText(u"Limit\n  ->  Sort");
            Button(dialog, QStringLiteral("OK"))->click();
        });
        EXPECT_EQ(result, 1);
        // The text was set with a bare "\n" and comes back with "\r\n".
        EXPECT_EQ(text, u"Limit\r\n  ->  Sort");
    }
}

TEST(ExplainInputDialog, ReturnInTheEditBreaksTheLineInsteadOfPressingOk) {
    std::u16string text = u"Limit";
    CExplainInputDlg dialog(text);
    bool stillOpen = false;
    const int result = RunModal(dialog, [&] {
        // A position past the end is taken as the end of the text, so what is typed next follows
        // "Limit".
        dialog.Edit()->SetCaretPos({SIZE_MAX, SIZE_MAX});
        QTest::keyClick(dialog.Edit(), Qt::Key_Return);
        QTest::keyClick(dialog.Edit(), Qt::Key_Enter);
        QTest::keyClicks(dialog.Edit(), QStringLiteral("x"));
        // Read before OK is clicked, since after the click the dialog is closed in any case.
        stillOpen = dialog.isVisible() && dialog.result() == 0;
        Button(dialog, QStringLiteral("OK"))->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, 1);
    // Return and the keypad's Enter make one break each, and the "x" lands on the line after them.
    EXPECT_EQ(text, u"Limit\r\n\r\nx");
}

// Return and Enter with any modifier break the line as plain Return does: "\r\n" in the
// text handed back, never U+2028 or U+2029.
TEST(ExplainInputDialog, EveryLineBreakKeyGivesCrLf) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Qt's own text edits turn Shift+Return into U+2028, which is why the Shift cases are here.
    // The keypad modifier is how Qt marks an Enter from the number pad.
    const Case cases[] = {{Qt::Key_Return, Qt::NoModifier},
                          {Qt::Key_Return, Qt::ShiftModifier},
                          {Qt::Key_Return, Qt::ControlModifier},
                          {Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier},
                          {Qt::Key_Enter, Qt::KeypadModifier},
                          {Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier},
                          {Qt::Key_Enter, Qt::KeypadModifier | Qt::ControlModifier}};
    for (const Case &c : cases) {
        std::u16string text = u"Limit";
        CExplainInputDlg dialog(text);
        bool stillOpen = false;
        const int result = RunModal(dialog, [&] {
            dialog.Edit()->SetCaretPos({SIZE_MAX, SIZE_MAX});
            QTest::keyClick(dialog.Edit(), c.key, c.modifiers);
            // The letter after the break shows that the key made exactly one break and left the
            // caret behind it.
            QTest::keyClicks(dialog.Edit(), QStringLiteral("x"));
            stillOpen = dialog.isVisible() && dialog.result() == 0;
            Button(dialog, QStringLiteral("OK"))->click();
        });
        EXPECT_TRUE(stillOpen) << c.key << " " << c.modifiers;
        EXPECT_EQ(result, 1);
        EXPECT_EQ(text, u"Limit\r\nx") << c.key << " " << c.modifiers;
    }
}

// `returned` is written out for every case instead of being computed, so the test does not repeat
// the conversion it checks.
struct RoundTripCase {
    std::u16string given;
    std::u16string returned;
};

// OK without editing gives back the text; only the form of the line breaks can change.
TEST(ExplainInputDialog, OkWithoutEditingKeepsEveryCharacter) {
    // A lone "\r" counts as a line break too, so "a\rb" comes back as "a\r\nb", while U+2028 stays
    // an ordinary character. The sample is expected back unchanged because its lines already end
    // in "\r\n".
    const RoundTripCase cases[] = {
        {u"", u""},
        {u"Limit", u"Limit"},
        {u"a\r\nb\r\n", u"a\r\nb\r\n"},
        {u"a\nb\n", u"a\r\nb\r\n"},
        {u"a\rb", u"a\r\nb"},
        {u"\r\n\r\n", u"\r\n\r\n"},
        // No-break spaces, line separators, tabs, Japanese and astral characters stay.
        {u"Filter: (x = '\u00A0\u65E5\u672C\u2028\U0001F600')\t\u3000",
         u"Filter: (x = '\u00A0\u65E5\u672C\u2028\U0001F600')\t\u3000"},
        {std::u16string(SamplePlanText), std::u16string(SamplePlanText)},
    };
    for (const RoundTripCase &c : cases) {
        std::u16string text = c.given;
        CExplainInputDlg dialog(text);
        const int result = RunModal(dialog, [&] { Button(dialog, QStringLiteral("OK"))->click(); });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(text, c.returned);
    }
}

TEST(ExplainInputDialog, SeveralMegabytesGoInAndOutWhole) {
    // The breaks are made "\r\n" beforehand, so the text should come back exactly as it went in.
    // The characters outside ASCII stand at the very end, where a cut would lose them first.
    const std::u16string plan = WithCrLf(GenerateLargePlan(6u << 20)) + u"\u65E5\u00A0end";
    ASSERT_GE(plan.size(), 6u << 20);
    std::u16string text = plan;
    CExplainInputDlg dialog(text);
    QString shown;
    size_t lines = 0;
    // These start with the opposite of what is expected, so the test fails if the callback never
    // runs.
    bool undoable = true;
    bool modified = true;
    bool caretAtStart = false;
    const int result = RunModal(dialog, [&] {
        shown = dialog.Edit()->toPlainText();
        lines = dialog.Edit()->LineCount();
        // As freshly opened as a small text: nothing to undo, unmodified, the cursor at the top.
        undoable = dialog.Edit()->IsUndoAvailable();
        modified = dialog.Edit()->IsModified();
        caretAtStart = dialog.Edit()->CaretPos() == CPasteEdit::TextPos{};
        Button(dialog, QStringLiteral("OK"))->click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(undoable);
    EXPECT_FALSE(modified);
    EXPECT_TRUE(caretAtStart);
    // toPlainText() gives one character for a break where the plan has two, and n lines have n - 1
    // breaks. For "a\r\nb" that is 3 + 2 - 1 = 4 characters.
    EXPECT_EQ(shown.size() + static_cast<qsizetype>(lines) - 1,
              static_cast<qsizetype>(plan.size()));
    EXPECT_EQ(text.size(), plan.size());
    // Compared inside EXPECT_TRUE, so that a failure does not print two texts of several
    // megabytes.
    EXPECT_TRUE(text == plan);
}

// The edit takes the text when the dialog first shows; OK on a dialog never shown still
// hands back the caller's text, and Cancel leaves it as it was.
TEST(ExplainInputDialog, ConfirmedBeforeShowingGivesBackTheText) {
    std::u16string text = u"Limit\n  ->  Sort";
    {
        CExplainInputDlg dialog(text);
        dialog.reject();
    }
    // Cancel does not even change the form of the line breaks: the bare "\n" is still there.
    EXPECT_EQ(text, u"Limit\n  ->  Sort");
    {
        CExplainInputDlg dialog(text);
        // accept() is virtual in QDialog, so the call through the base class still runs the
        // dialog's own version.
        static_cast<QDialog &>(dialog).accept(); // what OK does
    }
    EXPECT_EQ(text, u"Limit\r\n  ->  Sort");
}

// An edit too big to undo is said once, on the buttons' line; small edits say nothing.
TEST(ExplainInputDialog, AnEditTooBigToUndoIsSaid) {
    // One character over the limit, so replacing the whole text is too big to undo while typing
    // single letters is not.
    std::u16string text(CPasteEdit::kMaxUndoChars + 1, u'x');
    CExplainInputDlg dialog(text);
    // Shown without a modal loop, so the test can send keys and look at the note in turn.
    dialog.show();
    const QLabel *note = dialog.UndoNote();
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    QTest::keyClicks(dialog.Edit(), QStringLiteral("ab"));
    QTest::keyClick(dialog.Edit(), Qt::Key_Backspace);
    EXPECT_FALSE(note->isVisible());
    EXPECT_TRUE(dialog.Edit()->IsUndoAvailable());

    // Selecting all and typing "L" replaces everything in one edit: the kMaxUndoChars + 1
    // characters from the start and the "a" left over from the small edits.
    QTest::keyClick(dialog.Edit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog.Edit(), QStringLiteral("L"));
    // The small edits could be undone a moment ago; the big one takes them out of reach as well.
    EXPECT_FALSE(dialog.Edit()->IsUndoAvailable());
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdU16String(), u"この編集は大きすぎるため元に戻せません。");
    // Whole, inside the dialog, clear of the edit and the buttons.
    EXPECT_GE(note->width(), note->sizeHint().width());
    EXPECT_TRUE(dialog.rect().contains(note->geometry()));
    EXPECT_FALSE(note->geometry().intersects(dialog.Edit()->geometry()));
    for (const QPushButton *button : dialog.findChildren<QPushButton *>())
        EXPECT_FALSE(note->geometry().intersects(button->geometry()))
            << button->text().toStdString();
    // It stays: the edits before it remain out of reach.
    QTest::keyClicks(dialog.Edit(), QStringLiteral("imit"));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(dialog.Edit()->GetWindowText(), u"Limit");
}

// A file 開く... could not read, dropped on the dialog's edit, gives the message 開く...
// gives, and the text stays.
TEST(PasteEdit, ADroppedFileThatCannotBeReadGivesTheOpenMessage) {
    QTemporaryDir dir;
    const QString tooBig = dir.filePath(QStringLiteral("big.txt"));
    QFile file(tooBig);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(static_cast<qint64>(kPlanFileSizeLimit) + 1)); // sparse
    file.close();
    // Three ways for a read to fail: no such file, a file one byte over the size limit, and a
    // folder.
    for (const QString &path : {dir.filePath(QStringLiteral("missing.txt")), tooBig, dir.path()}) {
        std::u16string text;
        std::u16string error;
        // The reader is asked first, both to make sure that it refuses the path and to get the
        // message the dialog has to show.
        ASSERT_FALSE(ReadPlanFile(path.toStdU16String(), text, error));
        std::u16string target = u"Limit";
        CExplainInputDlg dialog(target);
        dialog.show();
        CPasteEdit *edit = dialog.Edit();
        test::ModalCatcher catcher;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(6, 6), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The events go to the viewport, since that is the widget that receives drags over a Qt
        // scroll area.
        QApplication::sendEvent(edit->viewport(), &enter);
        // The drag is accepted although the file cannot be read; the failure is reported only
        // after the drop.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(6, 6), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit->viewport(), &drop);
        // The message may come after the drop event has returned, so events are run until it is
        // seen. The ASSERT also makes front() below valid, as the list is then not empty.
        ASSERT_TRUE(WaitUntil([&] { return !catcher.Seen().empty(); })) << path.toStdString();
        const test::SeenModal &box = catcher.Seen().front();
        EXPECT_EQ(box.text.toStdU16String(), error);
        EXPECT_EQ(box.title, QStringLiteral("Vendrel"));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(edit->GetWindowText(), u"Limit");
    }
}
