// The three ways a plan comes in (Open, Sample, Parse) and the About box, as commands of
// the main window, with their modal dialogs handled from inside their loops.
#include "mainwindow/COrvantaDlg.h"

#include "bench/plan_generator.h"
#include "mainwindow/CAboutDlg.h"
#include "mainwindow/CExplainInputDlg.h"
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"
#include "textpane/CPasteEdit.h"
#include "window_test_support.h"
#include "windowcore/scroll_model.h"

#include <QAction>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace vendrel;
using namespace vendrel::test;

namespace {

constexpr char16_t kSampleStatus[] =
    u"10 nodes parsed. Planning Time: 3.333 ms Execution Time: 160.063 ms";

std::u16string Status(const COrvantaDlg &window) {
    return MainWindowTestAccess::StatusText(window)->text().toStdU16String();
}

NodeIndex TreeSelection(const COrvantaDlg &window) {
    return MainWindowTestAccess::TreeModel(window)->NodeOfIndex(
        MainWindowTestAccess::Tree(window)->currentIndex());
}

// A window of 700 x 500 with the sample loaded, a node other than the root selected and
// the canvas scrolled: the state that a reload must reset and a cancel must keep.
std::unique_ptr<COrvantaDlg> MovedAwayFromTheRoot() {
    auto window = MakeShownWindow(700, 500);
    window->OnSample();
    window->SelectNode(7, true);
    window->ScrollCanvas(false, SB_PAGEDOWN);
    EXPECT_GT(MainWindowTestAccess::Canvas(*window)->ScrollY(), 0);
    return window;
}

void ExpectResetToTheRoot(const COrvantaDlg &window) {
    EXPECT_EQ(MainWindowTestAccess::Canvas(window)->SelectedIndex(), 0);
    EXPECT_EQ(TreeSelection(window), 0);
    EXPECT_EQ(MainWindowTestAccess::Canvas(window)->ScrollX(), 0);
    EXPECT_EQ(MainWindowTestAccess::Canvas(window)->ScrollY(), 0);
    EXPECT_EQ(MainWindowTestAccess::VScrollBar(window)->value(), 0);
}

// Handles the paste dialog with `edit` and closes it with OK or Cancel; message boxes that
// follow are confirmed.
ModalCatcher::Handler PasteDialog(std::function<void(CPasteEdit &)> edit, bool ok) {
    return [edit, ok](QWidget *modal) {
        if (auto *dialog = qobject_cast<CExplainInputDlg *>(modal)) {
            edit(*dialog->Edit());
            // accept() is protected in the subclasses; the dialog's own is public and virtual.
            ok ? static_cast<QDialog *>(dialog)->accept() : dialog->reject();
        } else {
            ModalCatcher::CloseWithDefault(modal);
        }
    };
}

// Chooses `path` in the file dialog (or cancels it when empty); boxes that follow are confirmed.
ModalCatcher::Handler ChooseFile(const QString &path) {
    return [path](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(path);
                static_cast<QDialog *>(dialog)->accept();
            }
        } else {
            ModalCatcher::CloseWithDefault(modal);
        }
    };
}

// The text with each "\r\n", "\n" or lone "\r" written as "\r\n".
std::u16string WithCrLfBreaks(std::u16string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += u"\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

// Each button says what it does while the pointer rests on it.
TEST(Commands, ButtonsHaveTipsThatSayWhatTheyDo) {
    auto window = MakeShownWindow();
    const struct {
        QPushButton *button;
        QString tip;
    } cases[] = {
        {MainWindowTestAccess::OpenButton(*window),
         QStringLiteral("EXPLAIN の出力やサーバーログのファイルを開きます")},
        {MainWindowTestAccess::SampleButton(*window),
         QStringLiteral("組み込みのサンプルプランを表示します")},
        {MainWindowTestAccess::ParseButton(*window),
         QStringLiteral("EXPLAIN のテキストを貼り付けて解析します")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button->text().toStdString());
        const QPoint at = c.button->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, c.button->mapToGlobal(at));
        QCoreApplication::sendEvent(c.button, &help);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), c.tip);
    }
}

TEST(Commands, SampleButtonLoadsAndSampleTwiceResetsAgain) {
    auto window = MakeShownWindow(700, 500);
    QTest::mouseClick(MainWindowTestAccess::SampleButton(*window), Qt::LeftButton);
    EXPECT_EQ(Status(*window), kSampleStatus);
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), SamplePlanText);
    ASSERT_EQ(window->Plan()->nodes.size(), 10u);
    EXPECT_EQ(window->Plan()->nodes[0].name(), u"Limit");
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ContentWidth(), 534);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ContentHeight(), 1308);

    window->SelectNode(7, true);
    window->ScrollCanvas(false, SB_PAGEDOWN);
    QTest::mouseClick(MainWindowTestAccess::SampleButton(*window), Qt::LeftButton);
    ExpectResetToTheRoot(*window);
    EXPECT_EQ(window->Plan()->nodes.size(), 10u);
}

TEST(Commands, ParseThenCancelChangesNothing) {
    auto window = MovedAwayFromTheRoot();
    QString offered;
    ModalCatcher catcher(PasteDialog(
        [&](CPasteEdit &edit) {
            offered = edit.toPlainText();
            edit.SetWindowText(u"edited, then cancelled");
        },
        false));
    QTest::mouseClick(MainWindowTestAccess::ParseButton(*window), Qt::LeftButton);

    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(catcher.Seen()[0].className, QStringLiteral("vendrel::CExplainInputDlg"));
    // The dialog offered the current text.
    EXPECT_TRUE(offered.startsWith(QStringLiteral("Limit  (cost=19590.58..19590.60")));
    EXPECT_TRUE(offered.contains(QStringLiteral("Execution Time: 160.063 ms")));
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), SamplePlanText);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), 7);
    EXPECT_EQ(TreeSelection(*window), 7);
    EXPECT_GT(MainWindowTestAccess::Canvas(*window)->ScrollY(), 0);
    EXPECT_EQ(Status(*window), kSampleStatus);
}

TEST(Commands, ParseThenOkReloadsAndResets) {
    auto window = MovedAwayFromTheRoot();
    ModalCatcher catcher(PasteDialog([](CPasteEdit &) {}, true));
    window->OnParse();
    ASSERT_EQ(catcher.Seen().size(), 1u);
    ExpectResetToTheRoot(*window);
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), SamplePlanText);
    EXPECT_EQ(Status(*window), kSampleStatus);
}

TEST(Commands, ParseBeforeAnyLoadOpensEmptyAndReportsTheFailure) {
    auto window = MakeShownWindow();
    QString offered = QStringLiteral("not called");
    ModalCatcher catcher(
        PasteDialog([&](CPasteEdit &edit) { offered = edit.toPlainText(); }, true));
    window->OnParse();
    EXPECT_TRUE(offered.isEmpty());
    ASSERT_EQ(catcher.Seen().size(), 2u);
    EXPECT_EQ(catcher.Seen()[1].className, QStringLiteral("QMessageBox"));
    EXPECT_EQ(catcher.Seen()[1].text.toStdU16String(), kParseFailedMessage);
    EXPECT_EQ(catcher.Seen()[1].icon, QMessageBox::Warning);
    EXPECT_EQ(Status(*window), kParseFailedMessage);
    EXPECT_EQ(MainWindowTestAccess::Tree(*window)->model()->rowCount(), 0);
}

TEST(Commands, SeveralMegabytePasteIsAcceptedWhole) {
    auto window = MakeShownWindow();
    const std::u16string plan = GenerateLargePlan(6 * 1024 * 1024);
    ModalCatcher catcher(PasteDialog([&](CPasteEdit &edit) { edit.SetWindowText(plan); }, true));
    window->OnParse();
    ASSERT_EQ(catcher.Seen().size(), 1u); // no failure box

    // The dialog hands lines back with "\r\n" breaks; nothing else changes.
    std::u16string expected;
    for (char16_t c : plan) {
        if (c == u'\n')
            expected += u'\r';
        expected += c;
    }
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText().size(), expected.size());
    EXPECT_TRUE(MainWindowTestAccess::RawEdit(*window)->GetWindowText() == expected);
    ParsedPlan direct;
    std::u16string error;
    ASSERT_TRUE(ParsePlanText(plan, direct, error));
    EXPECT_EQ(window->Plan()->nodes.size(), direct.nodes.size());
    EXPECT_EQ(window->Plan()->executionTime, u"Execution Time: 9123.456 ms");
}

TEST(Commands, OpenReadsTheChosenFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sample.plan"));
    {
        std::ofstream file(path.toStdString(), std::ios::binary);
        file << "\xEF\xBB\xBF"
             << QString::fromStdU16String(std::u16string(SamplePlanText)).toStdString();
    }
    auto window = MakeShownWindow();
    QFileDialog *seenDialog = nullptr;
    QStringList filters;
    QString selectedFilter;
    QString suffix;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    ModalCatcher catcher([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            seenDialog = dialog;
            filters = dialog->nameFilters();
            selectedFilter = dialog->selectedNameFilter();
            suffix = dialog->defaultSuffix();
            mode = dialog->fileMode();
        }
        ChooseFile(path)(modal);
    });
    QTest::mouseClick(MainWindowTestAccess::OpenButton(*window), Qt::LeftButton);
    ASSERT_NE(seenDialog, nullptr);
    // Every form the reader takes is listed, and the first entry shows them all at once.
    const QStringList expectedFilters = {
        QStringLiteral("読み込めるすべての形式 (*.txt *.plan *.json *.yaml *.yml *.xml *.log)"),
        QStringLiteral("Plan Files (*.txt *.plan)"),
        QStringLiteral("JSON (*.json)"),
        QStringLiteral("YAML (*.yaml *.yml)"),
        QStringLiteral("XML (*.xml)"),
        QStringLiteral("サーバーログ (*.log)"),
        QStringLiteral("すべてのファイル (*)")};
    EXPECT_EQ(filters, expectedFilters);
    EXPECT_EQ(selectedFilter, expectedFilters.front());
    EXPECT_TRUE(suffix.isEmpty()) << suffix.toStdString(); // a name typed bare stays bare
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(Status(*window), kSampleStatus);
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(),
              SamplePlanText); // the mark is not in the text
}

TEST(Commands, FailedOrCancelledOpenLeavesTheLoadedPlan) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("huge.txt"));
    { std::ofstream file(path.toStdString(), std::ios::binary); }
    // One byte over the limit, as a sparse file.
    std::filesystem::resize_file(path.toStdString(), 64ull * 1024 * 1024 + 1);

    auto window = MovedAwayFromTheRoot();
    {
        ModalCatcher catcher(ChooseFile(path));
        window->OnOpen();
        ASSERT_EQ(catcher.Seen().size(), 2u);
        const SeenModal &box = catcher.Seen()[1];
        EXPECT_EQ(box.title, QStringLiteral("Vendrel"));
        EXPECT_EQ(box.text.toStdU16String(), u"ファイルが大きすぎます(上限 64MB)。");
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
    }
    {
        ModalCatcher catcher(ChooseFile(QString()));
        window->OnOpen();
        ASSERT_EQ(catcher.Seen().size(), 1u);
    }
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), SamplePlanText);
    EXPECT_EQ(window->Plan()->nodes.size(), 10u);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), 7);
    EXPECT_EQ(TreeSelection(*window), 7);
    EXPECT_GT(MainWindowTestAccess::Canvas(*window)->ScrollY(), 0);
    EXPECT_EQ(Status(*window), kSampleStatus);
}

TEST(Commands, MenuItemsRunOpenAndTheAboutBox) {
    auto window = MakeShownWindow();
    ModalCatcher catcher;
    const QList<QAction *> menus = MainWindowTestAccess::MenuBar(*window)->actions();
    menus[0]->menu()->actions()[0]->trigger(); // File > Open
    menus[3]->menu()->actions()[0]->trigger(); // Help > About
    ASSERT_EQ(catcher.Seen().size(), 2u);
    EXPECT_EQ(catcher.Seen()[0].className, QStringLiteral("QFileDialog"));
    EXPECT_EQ(catcher.Seen()[1].className, QStringLiteral("vendrel::CAboutDlg"));
    EXPECT_EQ(catcher.Seen()[1].title, QStringLiteral("About"));
    EXPECT_TRUE(window->isVisible());
}

// Plan files often have no suffix. A name typed without one opens that very file, as a
// name in the dialog's folder or as a whole path; the dialog adds no ".txt" to it (which
// made a typed "/some/where/plan" a "plan.txt" that was not found).
TEST(Commands, ANameTypedWithoutSuffixOpens) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plan"));
    {
        std::ofstream file(path.toStdString(), std::ios::binary);
        file << QString::fromStdU16String(std::u16string(SamplePlanText)).toStdString();
    }
    for (const QString &typed : {QStringLiteral("plan"), path}) {
        auto window = MakeShownWindow();
        int dialogsSeen = 0;
        ModalCatcher catcher([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog) {
                ModalCatcher::CloseWithDefault(modal);
                return;
            }
            if (++dialogsSeen > 1) {
                dialog->reject(); // back after a "not found" box: give up
                return;
            }
            dialog->setDirectory(dir.path());
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(typed);
            // Later, so that a box the dialog may show meanwhile is caught too.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        window->OnOpen();
        ASSERT_EQ(catcher.Seen().size(), 1u)
            << typed.toStdString() << ": " << catcher.Seen().back().text.toStdString();
        EXPECT_EQ(Status(*window), kSampleStatus);
        EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), SamplePlanText);
    }
}

// Ctrl+O is 開く...: the File menu's item keeps its text and shows the shortcut beside it.
TEST(Commands, CtrlOOpens) {
    auto window = MakeShownWindow();
    QAction *open = MainWindowTestAccess::MenuBar(*window)->actions()[0]->menu()->actions()[0];
    EXPECT_EQ(open->text(), QStringLiteral("開く(&O)..."));
    EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ModalCatcher catcher;
    QTest::keyClick(MainWindowTestAccess::Tree(*window), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(catcher.Seen()[0].className, QStringLiteral("QFileDialog"));
}

// A text with a zero character is read up to it, as the parser reads every text. The
// status line says on which line reading stopped, after the usual count (or after the
// parser's message when nothing before it was a plan), and the paste dialog offers the
// whole text as it was given, so nothing the user gave is lost.
TEST(Commands, TextWithAZeroCharacterSaysWhereReadingStoppedAndKeepsTheWhole) {
    using namespace std::string_literals;
    const std::u16string sample(SamplePlanText);
    const std::u16string failed(kParseFailedMessage);
    struct Case {
        std::u16string given;
        std::u16string status;
    };
    const Case cases[] = {
        {sample + u"\0Seq Scan on u  (cost=0.00..1.00 rows=1 width=4)\r\n"s,
         std::u16string(kSampleStatus) + u"  NUL 文字 (行 27) で読み込みを止めました。"},
        // Line breaks count as the parser counts them: "\r\n", "\n" or a lone "\r".
        {u"Seq Scan on t  (cost=0.00..1.00 rows=1 width=4)\r\n\n\r\rtail\0more"s,
         u"1 nodes parsed.    NUL 文字 (行 5) で読み込みを止めました。"},
        {u"\0Limit  (cost=0.00..1.00 rows=1 width=4)\r\n"s,
         failed + u"  NUL 文字 (行 1) で読み込みを止めました。"},
    };
    for (const Case &c : cases) {
        auto window = MakeShownWindow();
        {
            ModalCatcher catcher; // confirms the parser's box
            window->LoadPastedText(c.given);
        }
        EXPECT_EQ(Status(*window), c.status);
        EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(),
                  c.given.substr(0, c.given.find(u'\0')));

        std::u16string offered;
        ModalCatcher paste(
            PasteDialog([&](CPasteEdit &edit) { offered = edit.GetWindowText(); }, false));
        window->OnParse();
        EXPECT_EQ(offered, WithCrLfBreaks(c.given)); // the edit writes every break as "\r\n"
    }
}

// While a load runs, every way a new text comes in is refused before it changes anything,
// and the status line says why.
TEST(Commands, EveryInputIsRefusedWhileALoadRuns) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("one.plan"));
    {
        std::ofstream file(path.toStdString(), std::ios::binary);
        file << "Seq Scan on t  (cost=0.00..1.00 rows=1 width=4)\n";
    }
    const std::function<void(COrvantaDlg &)> inputs[] = {
        [&](COrvantaDlg &w) { w.OpenPlanFile(path); },
        [](COrvantaDlg &w) { w.LoadPastedText(u"Result  (cost=0.00..0.01 rows=1 width=4)"); },
        [](COrvantaDlg &w) { w.OnSample(); },
        [](COrvantaDlg &w) { w.OnParse(); },
        [](COrvantaDlg &w) { w.OnOpen(); },
    };
    auto window = MakeShownWindow();
    window->LoadPastedText(u"Hash  (cost=0.00..1.00 rows=1 width=4)");
    const auto text = MainWindowTestAccess::RawEdit(*window)->SharedText();
    const auto plan = window->Plan();
    MainWindowTestAccess::SetLoading(*window, true);
    for (const auto &input : inputs) {
        MainWindowTestAccess::StatusText(*window)->clear();
        ModalCatcher catcher;
        input(*window);
        QTest::qWait(10);
        EXPECT_TRUE(catcher.Seen().empty()); // no dialog, no message box
        EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->SharedText(), text);
        EXPECT_EQ(window->Plan(), plan);
        EXPECT_EQ(Status(*window), u"読み込み中です。終わってから、もう一度お試しください。");
    }
    MainWindowTestAccess::SetLoading(*window, false);
    window->OnSample();
    EXPECT_EQ(Status(*window), kSampleStatus);
}
