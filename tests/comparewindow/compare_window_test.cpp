// Comparing two plans: the commands that open a comparison from the main window, and the
// comparison window itself (aligned rows, totals, sorting, swapping, copying and the two
// reports side by side), on real widgets.
#include "comparewindow/CCompareDlg.h"

#include "analysis/node_report.h"
#include "compare/compare_table.h"
#include "compare_window_test_access.h"
#include "mainwindow/CExplainInputDlg.h"
#include "mainwindow/compare_commands.h"
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"
#include "plan/text_util.h"
#include "tests/mainwindow/window_test_support.h"
#include "textpane/CPasteEdit.h"
#include "textpane/CReportEdit.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace vendrel;
using namespace vendrel::test;

namespace {

std::u16string Fixture(const char *name) {
    std::ifstream file(std::string(VENDREL_FIXTURES_DIR) + "/compare/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return FromUtf8(text.str());
}

std::shared_ptr<const ParsedPlan> Parsed(std::u16string_view text) {
    auto plan = std::make_shared<ParsedPlan>();
    std::u16string error;
    EXPECT_TRUE(ParsePlanText(text, *plan, error));
    return plan;
}

std::u16string Cell(const CCompareDlg &dialog, int row, int column) {
    const CompareTableModel &model = *CompareWindowTestAccess::Model(dialog);
    return model.data(model.index(row, column)).toString().toStdU16String();
}

// The hash join switched off: the Hash Join became a Merge Join, the hashed scan of
// customers an index scan, and the Hash went.
std::unique_ptr<CCompareDlg> HashJoinOff() {
    auto dialog =
        std::make_unique<CCompareDlg>(ComparedPlan{Parsed(Fixture("hashjoin_off.pg15.before.txt")),
                                                   QStringLiteral("before.txt"), std::nullopt},
                                      ComparedPlan{Parsed(Fixture("hashjoin_off.pg15.after.txt")),
                                                   QStringLiteral("after.txt"), std::nullopt});
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->show();
    return dialog;
}

std::vector<CCompareDlg *> Comparisons(const COrvantaDlg &window) {
    std::vector<CCompareDlg *> found;
    for (CCompareDlg *dialog : window.findChildren<CCompareDlg *>())
        if (dialog->isVisible())
            found.push_back(dialog);
    return found;
}

QString WriteFile(const QTemporaryDir &dir, const QString &name, std::u16string_view text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toUtf8());
    return path;
}

// Answers the question where the plan comes from with the button of that text, then
// hands the following dialog to `next`.
ModalCatcher::Handler Choose(const QString &button, std::function<void(QWidget *)> next) {
    return [button, next](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal); box && !box->buttons().isEmpty()) {
            for (QAbstractButton *candidate : box->buttons())
                if (candidate->text() == button) {
                    candidate->click();
                    return;
                }
        }
        next(modal);
    };
}

TEST(CompareWindow, RowsAreAlignedWithTheirFiguresAndTotals) {
    auto dialog = HashJoinOff();
    const CompareTableModel &model = *CompareWindowTestAccess::Model(*dialog);
    ASSERT_EQ(model.rowCount(), 5);
    ASSERT_EQ(model.columnCount(), 3 + 7 * 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("前のノード"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("判定"));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("時間(前)"));
    EXPECT_EQ(model.headerData(8, Qt::Horizontal).toString(), QStringLiteral("自己時間(比)"));
    struct Row {
        std::u16string before, after, kind;
    };
    const std::vector<Row> rows = {
        {u"HashAggregate", u"HashAggregate", u"同じ"},
        {u"  Hash Join", u"  Merge Join", u"変更"},
        {u"    Index Only Scan using orders_customer_idx on orders o",
         u"    Index Only Scan using orders_customer_idx on orders o", u"同じ"},
        {u"    Hash", u"", u"削除"},
        {u"      Seq Scan on customers c", u"      Index Scan using customers_pkey on customers c",
         u"変更"},
    };
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(Cell(*dialog, r, 0), rows[r].before) << r;
        EXPECT_EQ(Cell(*dialog, r, 1), rows[r].after) << r;
        EXPECT_EQ(Cell(*dialog, r, 2), rows[r].kind) << r;
    }
    // The Hash Join took 123.057 ms, the Merge Join 86.326: faster, in the better colour.
    EXPECT_EQ(Cell(*dialog, 1, 3), u"123.057");
    EXPECT_EQ(Cell(*dialog, 1, 4), u"86.326");
    EXPECT_EQ(Cell(*dialog, 1, 5), u"0.70");
    EXPECT_EQ(model.data(model.index(1, 5), Qt::ForegroundRole).value<QBrush>().color(),
              QColor(0, 128, 0));
    // More buffers hit by the Merge Join: worse. Rows have no colour.
    EXPECT_EQ(Cell(*dialog, 1, 20), u"1.11");
    EXPECT_EQ(model.data(model.index(1, 20), Qt::ForegroundRole).value<QBrush>().color(),
              QColor(192, 0, 0));
    EXPECT_FALSE(model.data(model.index(1, 11), Qt::ForegroundRole).isValid());
    // The removed Hash has no after figures.
    EXPECT_EQ(Cell(*dialog, 3, 4), u"");
    EXPECT_EQ(Cell(*dialog, 3, 5), u"");

    EXPECT_EQ(dialog->TotalsText(),
              QStringLiteral("実行時間: 164.093 → 127.466 ms (0.78)   計画時間: 3.189 → 3.112 ms "
                             "(0.98)   共有ヒット: 772 → 859 (1.11)   共有読込: 0 → 0 (1.00)"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("before.txt ↔ after.txt - Vendrel - 比較"));
    EXPECT_EQ(CompareWindowTestAccess::BeforeCaption(*dialog)->text(),
              QStringLiteral("前: before.txt"));
    EXPECT_EQ(CompareWindowTestAccess::AfterCaption(*dialog)->text(),
              QStringLiteral("後: after.txt"));
}

// Choosing a row shows both nodes' reports, as the main window's report pane writes them;
// a node of one side only leaves the other pane empty. The first row is chosen at once.
TEST(CompareWindow, ARowShowsBothReportsSideBySide) {
    auto dialog = HashJoinOff();
    const ParsedPlan &before = CompareWindowTestAccess::Model(*dialog)->Before();
    const ParsedPlan &after = CompareWindowTestAccess::Model(*dialog)->After();
    EXPECT_EQ(CompareWindowTestAccess::BeforeReport(*dialog)->GetWindowText(),
              BuildNodeReport(before, 0));
    EXPECT_EQ(CompareWindowTestAccess::AfterReport(*dialog)->GetWindowText(),
              BuildNodeReport(after, 0));

    const QRect rect = CompareWindowTestAccess::Table(*dialog)->visualRect(
        CompareWindowTestAccess::Model(*dialog)->index(1, 0));
    QTest::mouseClick(CompareWindowTestAccess::Table(*dialog)->viewport(), Qt::LeftButton, {},
                      rect.center());
    EXPECT_EQ(CompareWindowTestAccess::BeforeReport(*dialog)->GetWindowText(),
              BuildNodeReport(before, 1));
    EXPECT_EQ(CompareWindowTestAccess::AfterReport(*dialog)->GetWindowText(),
              BuildNodeReport(after, 1));
    EXPECT_TRUE(
        CompareWindowTestAccess::AfterReport(*dialog)->GetWindowText().starts_with(u"Merge Join"));
    EXPECT_LT(CompareWindowTestAccess::BeforeReport(*dialog)->geometry().right(),
              CompareWindowTestAccess::AfterReport(*dialog)->geometry().left());
    EXPECT_EQ(CompareWindowTestAccess::BeforeReport(*dialog)->geometry().top(),
              CompareWindowTestAccess::AfterReport(*dialog)->geometry().top());

    dialog->SelectRow(3); // the Hash, before only
    EXPECT_EQ(CompareWindowTestAccess::BeforeReport(*dialog)->GetWindowText(),
              BuildNodeReport(before, 3));
    EXPECT_EQ(CompareWindowTestAccess::AfterReport(*dialog)->GetWindowText(), u"");
}

// The largest change of self time first, the selected pair kept; back to the plan order.
TEST(CompareWindow, SortsByTheLargestChangeInSelfTime) {
    auto dialog = HashJoinOff();
    dialog->SelectRow(3);
    CompareWindowTestAccess::SortCombo(*dialog)->setCurrentIndex(1);
    const CompareTableModel &model = *CompareWindowTestAccess::Model(*dialog);
    double previous = 1e300;
    for (int r = 0; r < model.rowCount(); ++r) {
        const MatchRow &row = model.RowAt(r);
        const double b = row.before >= 0 ? model.Before().nodes[row.before].selfTimeMs : 0.0;
        const double a = row.after >= 0 ? model.After().nodes[row.after].selfTimeMs : 0.0;
        EXPECT_LE(std::fabs(a - b), previous) << r;
        previous = std::fabs(a - b);
    }
    // The Hash is gone with its 21.8 ms of self time; the Hash Join's fell by 17.9 ms.
    EXPECT_EQ(model.RowAt(0).before, 3);
    EXPECT_EQ(model.RowAt(1).before, 1);
    EXPECT_EQ(model.RowAt(CompareWindowTestAccess::Table(*dialog)->currentIndex().row()).before, 3);
    CompareWindowTestAccess::SortCombo(*dialog)->setCurrentIndex(0);
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_EQ(model.RowAt(r).before, r);
    EXPECT_EQ(model.RowAt(CompareWindowTestAccess::Table(*dialog)->currentIndex().row()).before, 3);
}

// Swapping makes the after plan the before plan: removed rows become added ones, the
// ratios turn over, and the selected pair stays selected.
TEST(CompareWindow, SwapTurnsTheComparisonAround) {
    auto dialog = HashJoinOff();
    dialog->SelectRow(1);
    QTest::mouseClick(CompareWindowTestAccess::SwapButton(*dialog), Qt::LeftButton);
    const CompareTableModel &model = *CompareWindowTestAccess::Model(*dialog);
    EXPECT_EQ(Cell(*dialog, 0, 0), u"HashAggregate");
    EXPECT_EQ(Cell(*dialog, 1, 0), u"  Merge Join");
    EXPECT_EQ(Cell(*dialog, 1, 1), u"  Hash Join");
    EXPECT_EQ(Cell(*dialog, 1, 3), u"86.326");
    EXPECT_EQ(Cell(*dialog, 1, 5), u"1.43");
    bool added = false;
    for (int r = 0; r < model.rowCount(); ++r)
        added |= Cell(*dialog, r, 2) == u"追加" && Cell(*dialog, r, 1) == u"    Hash";
    EXPECT_TRUE(added);
    EXPECT_TRUE(dialog->TotalsText().startsWith(QStringLiteral("実行時間: 127.466 → 164.093 ms")));
    EXPECT_EQ(CompareWindowTestAccess::BeforeCaption(*dialog)->text(),
              QStringLiteral("前: after.txt"));
    EXPECT_EQ(CompareWindowTestAccess::AfterCaption(*dialog)->text(),
              QStringLiteral("後: before.txt"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("after.txt ↔ before.txt - Vendrel - 比較"));
    EXPECT_TRUE(
        CompareWindowTestAccess::BeforeReport(*dialog)->GetWindowText().starts_with(u"Merge Join"));
    QTest::mouseClick(CompareWindowTestAccess::SwapButton(*dialog), Qt::LeftButton);
    EXPECT_EQ(Cell(*dialog, 1, 0), u"  Hash Join");
}

// The copy is the command line's table, rows in the order shown.
TEST(CompareWindow, CopyPutsTheTableInTheShownOrderOnTheClipboard) {
    auto dialog = HashJoinOff();
    QTest::mouseClick(CompareWindowTestAccess::CopyButton(*dialog), Qt::LeftButton);
    const std::u16string planOrder = QApplication::clipboard()->text().toStdU16String();
    EXPECT_EQ(planOrder, CompareTableText(CompareWindowTestAccess::Model(*dialog)->Before(),
                                          CompareWindowTestAccess::Model(*dialog)->After()));
    dialog->SetOrder(CompareOrder::SelfTimeChange);
    dialog->CopyTable();
    const QStringList lines = QApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("before\tafter\tmatch\ttotal_ms_before")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("3\t\tremoved\t34.720\t\t\t")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("1\t1\tchanged\t123.057\t86.326\t0.70\t")));
}

// Plans without ANALYZE compare cost and estimated rows.
TEST(CompareWindow, PlansWithoutAnalyzeShowCostAndEstimates) {
    CCompareDlg dialog({Parsed(u"Seq Scan on t  (cost=0.00..10.00 rows=5 width=4)\n"),
                        QStringLiteral("a"), std::nullopt},
                       {Parsed(u"Index Scan using t_pkey on t  (cost=0.29..8.30 rows=1 width=4)\n"),
                        QStringLiteral("b"), std::nullopt});
    ASSERT_EQ(CompareWindowTestAccess::Model(dialog)->columnCount(), 3 + 2 * 3);
    EXPECT_EQ(CompareWindowTestAccess::Model(dialog)->headerData(3, Qt::Horizontal).toString(),
              QStringLiteral("コスト(前)"));
    EXPECT_EQ(Cell(dialog, 0, 2), u"変更");
    EXPECT_EQ(Cell(dialog, 0, 5), u"0.83");
    EXPECT_EQ(dialog.TotalsText(), QStringLiteral("コスト: 10.00 → 8.30 (0.83)"));
}

// File > 比較(&C)... with a file: the loaded plan before, the file's after; two
// comparisons stay open side by side, and the main window keeps its plan.
TEST(CompareWindow, TheMenuComparesTheLoadedPlanWithAFileOrAPastedText) {
    auto window = MakeShownWindow();
    window->OnSample();
    QMenu *file = MainWindowTestAccess::MenuBar(*window)->findChildren<QMenu *>().front();
    const QList<QAction *> items = file->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[1]->text(), QStringLiteral("比較(&C)..."));

    QTemporaryDir dir;
    const std::u16string changed = Fixture("hashjoin_off.pg15.after.txt");
    const QString path = WriteFile(dir, QStringLiteral("after.plan"), changed);
    {
        ModalCatcher catcher(Choose(QStringLiteral("ファイル(&F)..."), [&](QWidget *modal) {
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                dialog->selectFile(path);
                static_cast<QDialog *>(dialog)->accept();
            } else {
                ModalCatcher::CloseWithDefault(modal);
            }
        }));
        items[1]->trigger();
        ASSERT_EQ(catcher.Seen().size(), 2u);
        EXPECT_EQ(catcher.Seen()[0].text,
                  QStringLiteral("読み込んだプランと比較するプランを選んでください。"));
    }
    ASSERT_EQ(Comparisons(*window).size(), 1u);
    CCompareDlg *first = Comparisons(*window).front();
    EXPECT_EQ(CompareWindowTestAccess::Model(*first)->SharedBefore(), window->Plan());
    EXPECT_EQ(CompareWindowTestAccess::Model(*first)->After().nodes.size(), 4u);
    EXPECT_EQ(CompareWindowTestAccess::BeforeCaption(*first)->text(),
              QStringLiteral("前: サンプル"));
    EXPECT_EQ(CompareWindowTestAccess::AfterCaption(*first)->text(),
              QStringLiteral("後: after.plan"));

    {
        ModalCatcher catcher(Choose(QStringLiteral("貼り付け(&P)..."), [&](QWidget *modal) {
            if (auto *dialog = qobject_cast<CExplainInputDlg *>(modal)) {
                dialog->Edit()->SetWindowText(SamplePlanText);
                static_cast<QDialog *>(dialog)->accept();
            } else {
                ModalCatcher::CloseWithDefault(modal);
            }
        }));
        items[1]->trigger();
    }
    ASSERT_EQ(Comparisons(*window).size(), 2u);
    for (CCompareDlg *dialog : Comparisons(*window))
        if (dialog != first) {
            EXPECT_EQ(CompareWindowTestAccess::AfterCaption(*dialog)->text(),
                      QStringLiteral("後: 貼り付けたプラン"));
            EXPECT_EQ(dialog->windowTitle(),
                      QStringLiteral("サンプル ↔ 貼り付けたプラン - Vendrel - 比較"));
            for (int r = 0; r < CompareWindowTestAccess::Model(*dialog)->rowCount(); ++r)
                EXPECT_EQ(Cell(*dialog, r, 2), u"同じ");
        }
    EXPECT_EQ(window->Plan()->nodes.size(), 10u);
}

// Each side goes by where its plan came from, in the captions and the title: the file the
// main window opened, 「貼り付けたプラン」 for a pasted text, 「サンプル」 for the sample.
// A load that failed names nothing: the plan still shown keeps its name.
TEST(CompareWindow, EachSideGoesByTheNameOfItsPlansSource) {
    QTemporaryDir dir;
    const QString before =
        WriteFile(dir, QStringLiteral("before.plan"), Fixture("hashjoin_off.pg15.before.txt"));
    const QString after =
        WriteFile(dir, QStringLiteral("after.plan"), Fixture("hashjoin_off.pg15.after.txt"));
    const QString broken = WriteFile(dir, QStringLiteral("broken.plan"), u"no plan here");
    struct Case {
        std::function<void(COrvantaDlg &)> load;
        QString beforeName;
    };
    const std::vector<Case> cases = {
        {[&](COrvantaDlg &window) { window.OpenPlanFile(before); }, QStringLiteral("before.plan")},
        {[](COrvantaDlg &window) {
             window.LoadPastedText(Fixture("hashjoin_off.pg15.before.txt"));
         },
         QStringLiteral("貼り付けたプラン")},
        {[](COrvantaDlg &window) { window.OnSample(); }, QStringLiteral("サンプル")},
        {[&](COrvantaDlg &window) {
             window.OpenPlanFile(before);
             ModalCatcher catcher; // the parse failure's warning
             window.OpenPlanFile(broken);
         },
         QStringLiteral("before.plan")},
        {[&](COrvantaDlg &window) {
             window.OpenPlanFile(before);
             window.LoadPastedText(Fixture("hashjoin_off.pg15.before.txt"));
         },
         QStringLiteral("貼り付けたプラン")},
    };
    for (const Case &c : cases) {
        auto window = MakeShownWindow();
        c.load(*window);
        ASSERT_TRUE(window->Plan()->HasRoot()) << c.beforeName.toStdString();
        CCompareDlg *dialog = CompareWithFile(*window, after);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(CompareWindowTestAccess::BeforeCaption(*dialog)->text(),
                  QStringLiteral("前: ") + c.beforeName);
        EXPECT_EQ(CompareWindowTestAccess::AfterCaption(*dialog)->text(),
                  QStringLiteral("後: after.plan"));
        EXPECT_EQ(dialog->windowTitle(),
                  c.beforeName + QStringLiteral(" ↔ after.plan - Vendrel - 比較"));
    }
}

// An auto_explain entry has no "Execution Time" line: the duration its log line gives is
// its execution time, on either side. The main window's entry is the one it shows (the
// last after a load, or the one chosen from the list); a log compared with it is compared
// by its last entry.
TEST(CompareWindow, ALogEntrysDurationIsItsExecutionTime) {
    QTemporaryDir dir;
    // Three entries, of 0.265, 21.313 and 0.796 ms; the first alone is a log of one entry.
    const std::u16string log = FromUtf8([] {
        std::ifstream file(std::string(VENDREL_FIXTURES_DIR) + "/e2e_formats/pg15_auto_explain.log",
                           std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }());
    const size_t second = log.find(u"LOG:  duration: 21.313 ms");
    ASSERT_NE(second, std::u16string::npos);
    const QString three = WriteFile(dir, QStringLiteral("three.log"), log);
    const QString one =
        WriteFile(dir, QStringLiteral("one.log"), log.substr(0, log.rfind(u'\n', second) + 1));
    const QString measured =
        WriteFile(dir, QStringLiteral("measured.plan"), Fixture("hashjoin_off.pg15.before.txt"));
    struct Case {
        QString shown;
        int chosen; // the entry chosen from the list, or -1
        QString compared;
        QString beforeMs, afterMs, ratio;
    };
    const std::vector<Case> cases = {
        {three, -1, one, QStringLiteral("0.796"), QStringLiteral("0.265"), QStringLiteral("0.33")},
        {three, 1, measured, QStringLiteral("21.313"), QStringLiteral("164.093"),
         QStringLiteral("7.70")},
        {one, -1, three, QStringLiteral("0.265"), QStringLiteral("0.796"), QStringLiteral("3.00")},
        {measured, -1, one, QStringLiteral("164.093"), QStringLiteral("0.265"),
         QStringLiteral("0.00")},
    };
    const auto executionTime = [](const QString &before, const QString &after) {
        return QStringLiteral("実行時間: ") + before + QStringLiteral(" → ") + after +
               QStringLiteral(" ms");
    };
    for (const Case &c : cases) {
        auto window = MakeShownWindow();
        OpenFileAndWait(*window, c.shown);
        if (c.chosen >= 0) {
            ASSERT_TRUE(window->ChooseLogEntry(c.chosen));
        }
        CCompareDlg *dialog = CompareWithFile(*window, c.compared);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->TotalsText().startsWith(executionTime(c.beforeMs, c.afterMs) +
                                                    QStringLiteral(" (") + c.ratio +
                                                    QStringLiteral(")   計画時間: ")))
            << dialog->TotalsText().toStdString();
        // Swapped, each duration stays with its plan.
        dialog->SwapPlans();
        EXPECT_TRUE(dialog->TotalsText().startsWith(executionTime(c.afterMs, c.beforeMs)))
            << dialog->TotalsText().toStdString();
    }
    // A log has no planning time either.
    auto window = MakeShownWindow();
    OpenFileAndWait(*window, three);
    CCompareDlg *dialog = CompareWithFile(*window, one);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->TotalsText(),
              QStringLiteral("実行時間: 0.796 → 0.265 ms (0.33)   計画時間: - → - ms   "
                             "共有ヒット: 0 → 0 (1.00)   共有読込: 0 → 0 (1.00)"));
}

// A text that is no plan gets the load's message, in a box and in the status line; with
// no plan loaded there is nothing to compare with. No comparison opens either way.
TEST(CompareWindow, UnreadableInputGetsTheLoadsMessage) {
    auto window = MakeShownWindow();
    {
        ModalCatcher catcher;
        EXPECT_EQ(CompareWithText(*window, std::u16string(SamplePlanText), QString()), nullptr);
        ASSERT_EQ(catcher.Seen().size(), 1u);
        EXPECT_EQ(catcher.Seen()[0].text,
                  QStringLiteral("比較するには、先にプランを読み込んでください。"));
    }
    window->OnSample();
    ModalCatcher catcher;
    EXPECT_EQ(CompareWithText(*window, u"hello", QString()), nullptr);
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(catcher.Seen()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(catcher.Seen()[0].text.toStdU16String(), kParseFailedMessage);
    EXPECT_EQ(MainWindowTestAccess::StatusText(*window)->text().toStdU16String(),
              kParseFailedMessage);
    EXPECT_TRUE(Comparisons(*window).empty());
    EXPECT_EQ(window->Plan()->nodes.size(), 10u);
}

// A plan file dropped with Shift held opens a comparison; the loaded plan stays.
TEST(CompareWindow, AFileDroppedWithShiftIsCompared) {
    auto window = MakeShownWindow();
    window->OnSample();
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("other.plan"), SamplePlanText);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = MainWindowTestAccess::Canvas(*window)->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
    QTest::qWait(20);
    ASSERT_EQ(Comparisons(*window).size(), 1u);
    const CCompareDlg &dialog = *Comparisons(*window).front();
    EXPECT_EQ(CompareWindowTestAccess::AfterCaption(dialog)->text(),
              QStringLiteral("後: other.plan"));
    EXPECT_EQ(CompareWindowTestAccess::Model(dialog)->rowCount(), 10);
}

} // namespace
