// Dropping on the main window: one file opens as "開く..." would, a text loads as the paste
// dialog's OK would, and several files or anything else are refused without a change.
#include "mainwindow/COrvantaDlg.h"

#include "plan/sample_plan.h"
#include "window_test_support.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// The status line after the sample has loaded. Tests of refused or failed drops compare with it to
// show that the line was left alone.
constexpr char16_t kSampleStatus[] =
    u"10 nodes parsed. Planning Time: 3.333 ms Execution Time: 160.063 ms";
constexpr char16_t kOneScan[] = u"Seq Scan on t  (cost=0.00..1.00 rows=1 width=4)\n";

std::u16string Status(const COrvantaDlg &window) {
    return MainWindowTestAccess::StatusText(window)->text().toStdU16String();
}

// Qt asks the window anew at the enter, the move and the drop, so the answer to each is kept
// apart. A window could otherwise accept the drag and still refuse the drop unnoticed.
struct DropResult {
    bool enterAccepted = false;
    bool moveAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction proposed = Qt::IgnoreAction; // what the source proposed
    // What the window answered to the enter, the move and the drop.
    Qt::DropAction enterAction = Qt::IgnoreAction;
    Qt::DropAction moveAction = Qt::IgnoreAction;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

// Drags the data over the window and drops it, then lets the queued load run. A source
// that offers both and is dragged with Shift proposes to move.
DropResult Drop(COrvantaDlg &window, QMimeData &data, Qt::DropActions actions = Qt::CopyAction,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    DropResult result;
    // The events are sent straight to the window, so no child widget under the point can take them
    // first.
    const QPoint at = MainWindowTestAccess::Canvas(window)->geometry().center();
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, modifiers);
    // Read before the window sees the event, so it is the source's wish and not the window's
    // answer.
    result.proposed = enter.proposedAction();
    QCoreApplication::sendEvent(&window, &enter);
    result.enterAccepted = enter.isAccepted();
    result.enterAction = enter.dropAction();
    // A new event is made for each stage, so the window has to give its answer again instead of
    // passing on the earlier one. The point lies one pixel away from the enter, as in a real move.
    QDragMoveEvent move(at + QPoint(1, 1), actions, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(&window, &move);
    result.moveAccepted = move.isAccepted();
    result.moveAction = move.dropAction();
    QDropEvent drop(at + QPoint(1, 1), actions, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(&window, &drop);
    result.dropAccepted = drop.isAccepted();
    result.dropAction = drop.dropAction();
    // The load runs after the drop event has returned. Without this wait a test would look at the
    // plan and the status line before they changed.
    QTest::qWait(20);
    return result;
}

// The file is closed when `file` goes out of scope, so its bytes are written by the time the
// caller gets the path. The caller's folder has to outlive every use of that path.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(Drop, OneFileOpensAsTheOpenCommandWould) {
    auto window = MakeShownWindow();
    QTemporaryDir dir;
    const QString path =
        WriteFile(dir, QStringLiteral("sample.plan"),
                  QString::fromUtf16(SamplePlanText.data(), SamplePlanText.size()).toUtf8());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    data.setText(path); // file managers send the path as text too
    const DropResult result = Drop(*window, data);
    EXPECT_TRUE(result.enterAccepted);
    EXPECT_TRUE(result.dropAccepted);
    // The edit holds the file's contents and not its path, so the URL was taken before the text
    // that came with it. The sample also survives the way through UTF-8 unchanged.
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), SamplePlanText);
    EXPECT_EQ(window->Plan()->nodes.size(), 10u);
    EXPECT_EQ(Status(*window), kSampleStatus);
}

// The file is never created. The sample is loaded first, so that there is a plan, a text and a
// status line to lose.
TEST(Drop, AFileThatCannotBeReadGetsTheOpenCommandsMessageAndChangesNothing) {
    auto window = MakeShownWindow();
    window->OnSample();
    QTemporaryDir dir;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.plan")))});
    // The catcher has to exist before the drop, because the message box comes up while Drop is
    // still running.
    ModalCatcher catcher;
    Drop(*window, data);
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(catcher.Seen()[0].text, QStringLiteral("ファイルを開けませんでした。"));
    EXPECT_EQ(catcher.Seen()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), SamplePlanText);
    EXPECT_EQ(Status(*window), kSampleStatus);
}

TEST(Drop, TextLoadsAsThePasteDialogWould) {
    auto window = MakeShownWindow();
    window->OnSample();
    QMimeData data;
    data.setText(QString::fromUtf16(kOneScan));
    const DropResult result = Drop(*window, data);
    EXPECT_TRUE(result.enterAccepted);
    EXPECT_TRUE(result.dropAccepted);
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), kOneScan);
    EXPECT_EQ(window->Plan()->nodes.size(), 1u);
    // The two spaces at the end stand before the planning and execution times, which are empty for
    // a plan without them.
    EXPECT_EQ(Status(*window), u"1 nodes parsed.  ");
}

// The drop is not what fails here but the load: text that is no plan gives a warning, whereas an
// unreadable file gives a critical message.
TEST(Drop, TextThatIsNoPlanIsReportedByTheLoadAndKeepsThePlan) {
    auto window = MakeShownWindow();
    window->OnSample();
    QMimeData data;
    data.setText(QStringLiteral("hello"));
    ModalCatcher catcher;
    Drop(*window, data);
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(catcher.Seen()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(window->Plan()->nodes.size(), 10u);
}

TEST(Drop, SeveralFilesARemoteLinkOrOtherDataAreRefused) {
    QTemporaryDir dir;
    const QString a = WriteFile(dir, QStringLiteral("a.plan"),
                                QByteArray("Seq Scan on a  (cost=0.00..1.00 rows=1 width=4)\n"));
    const QString b = WriteFile(dir, QStringLiteral("b.plan"),
                                QByteArray("Seq Scan on b  (cost=0.00..1.00 rows=1 width=4)\n"));
    std::vector<std::unique_ptr<QMimeData>> refused;
    refused.push_back(std::make_unique<QMimeData>());
    refused.back()->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    // The two paths come as text as well, as from a file manager. The window must refuse the files
    // and not fall back to loading that text.
    refused.back()->setText(a + QStringLiteral("\n") + b);
    refused.push_back(std::make_unique<QMimeData>());
    refused.back()->setUrls({QUrl(QStringLiteral("https://example.org/plan.txt"))});
    refused.push_back(std::make_unique<QMimeData>());
    // This one has neither a URL nor a text, only image data.
    refused.back()->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));

    // One window serves all the refused cases, and the sample with node 3 selected must come
    // through each of them.
    auto window = MakeShownWindow();
    window->OnSample();
    window->SelectNode(3, true);
    for (const auto &data : refused) {
        ModalCatcher catcher;
        const DropResult result = Drop(*window, *data);
        EXPECT_FALSE(result.enterAccepted) << data->formats().join(u' ').toStdString();
        EXPECT_FALSE(result.moveAccepted);
        EXPECT_FALSE(result.dropAccepted);
        // A refusal is silent: the drag is not accepted, and no message box appears.
        EXPECT_TRUE(catcher.Seen().empty());
        EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), SamplePlanText);
        EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), 3);
        EXPECT_EQ(Status(*window), kSampleStatus);
    }
}

// A text editor offers to move a dragged text, which would delete it there once dropped;
// the window takes every drop as a copy, so the editor keeps its text.
TEST(Drop, AProposedMoveIsTakenAsACopy) {
    QTemporaryDir dir;
    const QString path =
        WriteFile(dir, QStringLiteral("sample.plan"),
                  QString::fromUtf16(SamplePlanText.data(), SamplePlanText.size()).toUtf8());
    std::vector<std::unique_ptr<QMimeData>> offered;
    offered.push_back(std::make_unique<QMimeData>());
    offered.back()->setText(QString::fromUtf16(kOneScan));
    offered.push_back(std::make_unique<QMimeData>());
    offered.back()->setUrls({QUrl::fromLocalFile(path)});
    for (const auto &data : offered) {
        // A new window for each offer, so the nodes found at the end can only come from this drop.
        auto window = MakeShownWindow();
        const DropResult result =
            Drop(*window, *data, Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier);
        // Checks the premise: if the source had not proposed a move, the copy answers below would
        // prove nothing.
        ASSERT_EQ(result.proposed, Qt::MoveAction);
        EXPECT_TRUE(result.enterAccepted);
        EXPECT_TRUE(result.moveAccepted);
        EXPECT_TRUE(result.dropAccepted);
        // All three answers must be a copy. The source acts on the answer to the drop, and the
        // earlier two set what the user is shown while dragging.
        EXPECT_EQ(result.enterAction, Qt::CopyAction);
        EXPECT_EQ(result.moveAction, Qt::CopyAction);
        EXPECT_EQ(result.dropAction, Qt::CopyAction);
        EXPECT_FALSE(window->Plan()->nodes.empty()); // and the plan came in
    }
}

// A dropped text is read up to a zero character in it, as a pasted one: the status line
// says where, and the paste dialog offers the whole text.
TEST(Drop, TextWithAZeroCharacterSaysWhereReadingStopped) {
    auto window = MakeShownWindow();
    const std::u16string given =
        std::u16string(kOneScan) + u'\0' + u"Seq Scan on u  (cost=0.00..1.00 rows=1 width=4)\n";
    QMimeData data;
    data.setText(QString::fromStdU16String(given));
    Drop(*window, data);
    EXPECT_EQ(window->Plan()->nodes.size(), 1u);
    EXPECT_EQ(Status(*window), u"1 nodes parsed.    NUL 文字 (行 2) で読み込みを止めました。");
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), kOneScan);
}

} // namespace
