// The statistics window beside the main window, over real plans: groups by node type,
// relation, index and function or CTE with the analysis's figures, sorted by any column,
// opening to their nodes, which select in every view; and the plan's summary.
#include "mainwindow/COrvantaDlg.h"

#include "analysis/node_figures.h"
#include "analysis/plan_statistics.h"
#include "figurewindows/CStatisticsWnd.h"
#include "figurewindows/statistics_model.h"
#include "plan/text_util.h"
#include "tests/mainwindow/window_test_support.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// Takes the file as raw bytes and decodes it as UTF-8 in one piece, so the parser sees the line
// ends as they are stored.
std::u16string Figures(const char *name) {
    std::ifstream file(std::string(VENDREL_FIXTURES_DIR) + "/figures/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return FromUtf8(text.str());
}

// Triggers the menu entry and so both opens the window and shows it again after Esc. The shortcut
// is checked at every opening; with Shift it stays apart from the node table's Ctrl+T.
CStatisticsWnd *OpenStatistics(COrvantaDlg &window) {
    for (QAction *menu : MainWindowTestAccess::MenuBar(window)->actions())
        if (menu->menu())
            for (QAction *action : menu->menu()->actions())
                if (action->text().startsWith(QStringLiteral("統計と概要(&S)"))) {
                    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
                    action->trigger();
                }
    return MainWindowTestAccess::Statistics(window);
}

// Dereferences the statistics window without a check, so it is for use after OpenStatistics().
StatisticsModel &Model(const COrvantaDlg &window) {
    return *StatisticsTestAccess::Model(*MainWindowTestAccess::Statistics(window));
}

// Goes through sibling(), which keeps the parent, so it reads a group's row and a node's row under
// a group alike. Any cell of the row may be passed.
QString Cell(const QModelIndex &row, int column) {
    return row.sibling(row.row(), column).data().toString();
}

} // namespace

// Checks one group of each kind against fixed figures, then the number and order of all groups
// against the analysis, and last that closing empties the model and reopening fills it from the
// plan loaded in between.
TEST(StatisticsWindow, GroupsTheTimeByTypeRelationIndexAndFunction) {
    auto window = MakeShownWindow();
    LoadText(*window, Figures("triggers.pg18.txt"));
    CStatisticsWnd *statistics = OpenStatistics(*window);
    ASSERT_NE(statistics, nullptr);
    EXPECT_TRUE(statistics->isVisible());
    StatisticsModel &model = Model(*window);
    // Watches the model through the closing and reopening below as well, logging inconsistencies
    // as warnings. It is destroyed before the window that owns the model.
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);

    // The figures are kept as text because the cells are compared as shown, with three decimals
    // for the time.
    struct Group {
        GroupKind kind;
        const char16_t *name;
        const char16_t *kindText;
        int count;
        const char16_t *exclusiveMs;
        const char16_t *sharedHit;
    };
    const Group groups[] = {
        {GroupKind::NodeType, u"Insert", u"ノード種別", 1, u"1.029", u"147"},
        {GroupKind::Relation, u"accounts", u"テーブル", 2, u"0.163", u"154"},
        {GroupKind::Index, u"accounts_pkey", u"インデックス", 1, u"0.051", u"3"},
        {GroupKind::Function, u"CTE moved", u"関数/CTE", 1, u"0.013", u"0"},
    };
    const ParsedPlan &plan = *window->Plan();
    for (const Group &g : groups) {
        // Looked up by kind and name together, so the test does not depend on where the group
        // stands in the current order.
        const QModelIndex row = model.GroupRow(g.kind, QString::fromUtf16(g.name));
        ASSERT_TRUE(row.isValid()) << ToUtf8(g.name);
        EXPECT_EQ(Cell(row, StatisticsModel::kKind), QString::fromUtf16(g.kindText));
        EXPECT_EQ(Cell(row, StatisticsModel::kCount), QString::number(g.count));
        EXPECT_EQ(Cell(row, StatisticsModel::kExclusiveMs), QString::fromUtf16(g.exclusiveMs));
        EXPECT_EQ(Cell(row, StatisticsModel::kSharedHit), QString::fromUtf16(g.sharedHit));
        // The group opens to its nodes, each named as the tree names it.
        ASSERT_EQ(model.rowCount(row), g.count);
        // The count is both the figure in the cell and the number of child rows, which the fatal
        // check above makes sure of before the children are read.
        for (int k = 0; k < g.count; ++k) {
            const NodeIndex node = model.NodeOf(model.index(k, 0, row));
            // A child row stands for a node, so its index is 0 or more; fatal because it indexes
            // plan.nodes next.
            ASSERT_GE(node, 0);
            EXPECT_EQ(model.index(k, StatisticsModel::kName, row).data().toString(),
                      QString::fromStdU16String(
                          std::u16string(plan.nodes[static_cast<size_t>(node)].name())));
        }
    }
    // Largest exclusive time first, as the analysis orders them.
    const PlanStatistics expected = BuildPlanStatistics(plan, ComputePlanFigures(plan));
    // Only the number of groups is compared here. The first row is Insert, whose 1.029 ms is the
    // largest time among the groups listed above.
    ASSERT_EQ(model.rowCount(), static_cast<int>(expected.groups.size()));
    EXPECT_EQ(Cell(model.index(0, 0), StatisticsModel::kName), QStringLiteral("Insert"));
    // A group's row stands for several nodes or one, but never for a node itself, and answers -1.
    EXPECT_EQ(model.NodeOf(model.index(0, 0)), -1);

    QTest::keyClick(statistics, Qt::Key_Escape);
    EXPECT_FALSE(statistics->isVisible());
    EXPECT_EQ(model.rowCount(), 0) << "closed, it holds no figures";
    // Loaded while the window is closed, so "orders" can only be found if reopening reads the
    // current plan.
    LoadText(*window, Figures("jit.pg18.txt"));
    OpenStatistics(*window);
    EXPECT_TRUE(model.GroupRow(GroupKind::Relation, "orders").isValid());
}

// Every column sorts the groups in the analysis's order, both ways; open groups stay open
// under their group.
TEST(StatisticsWindow, SortsByEveryColumn) {
    auto window = MakeShownWindow();
    LoadText(*window, Figures("parallel_hash_join.pg18.txt"));
    OpenStatistics(*window);
    QTreeView *view = StatisticsTestAccess::Groups(*MainWindowTestAccess::Statistics(*window));
    StatisticsModel &model = Model(*window);
    const ParsedPlan &plan = *window->Plan();
    const PlanFigures figures = ComputePlanFigures(plan);
    const PlanStatistics statistics = BuildPlanStatistics(plan, figures);
    // A plain QModelIndex is only good until the model changes, so the group is looked up again
    // after every sort instead of keeping this one.
    const QModelIndex customers = model.GroupRow(GroupKind::Relation, "public.customers");
    ASSERT_TRUE(customers.isValid());
    view->expand(customers);

    // The column number is cast to GroupColumn below, so the model's columns and that enumeration
    // have to keep the same order.
    for (int column = 0; column < StatisticsModel::kColumnCount; ++column) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            view->sortByColumn(column, order);
            // Holds positions in statistics.groups: expected[row] is the group that belongs on
            // that row.
            const std::vector<size_t> expected =
                SortGroups(plan, figures, statistics, static_cast<GroupColumn>(column),
                           order == Qt::DescendingOrder);
            for (int row = 0; row < model.rowCount(); ++row) {
                const StatisticsGroup &group =
                    statistics.groups[expected[static_cast<size_t>(row)]];
                ASSERT_EQ(Cell(model.index(row, 0), StatisticsModel::kName),
                          QString::fromStdU16String(GroupName(plan, statistics, group)))
                    << "column " << column << " row " << row;
            }
            const QModelIndex open = model.GroupRow(GroupKind::Relation, "public.customers");
            // The group may have moved to another row, and the view has to carry its open state
            // along rather than leave it at the old row.
            EXPECT_TRUE(view->isExpanded(open));
        }
    }
}

// Clicks a node under a group and expects the canvas and the tree to follow, then moves to the
// group's own row and expects nothing to change.
TEST(StatisticsWindow, ChoosingANodeSelectsItEverywhere) {
    auto window = MakeShownWindow();
    LoadText(*window, Figures("parallel_hash_join.pg18.txt"));
    OpenStatistics(*window);
    QTreeView *view = StatisticsTestAccess::Groups(*MainWindowTestAccess::Statistics(*window));
    StatisticsModel &model = Model(*window);
    const QModelIndex scans = model.GroupRow(GroupKind::NodeType, "Parallel Seq Scan");
    // Fatal, since the second child is used below. Taking the second rather than the first tells a
    // node's place in its group from the group's first node.
    ASSERT_EQ(model.rowCount(scans), 2);
    view->expand(scans);
    const QModelIndex second = model.index(1, 0, scans);
    const NodeIndex node = model.NodeOf(second);
    // visualRect() only gives a place that can be clicked while the row is in view, so the view
    // scrolls first. The rectangle is in viewport coordinates, hence the click on the viewport.
    view->scrollTo(second);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(second).center());
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), node);
    EXPECT_EQ(MainWindowTestAccess::TreeModel(*window)->NodeOfIndex(
                  MainWindowTestAccess::Tree(*window)->currentIndex()),
              node);

    // A group's row chooses no node.
    view->setCurrentIndex(scans);
    // The canvas keeps the node chosen before; the group's -1 must not reach it and clear the
    // selection.
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), node);
}

// The summary tab shows what the plan printed of its whole, and follows each load.
TEST(StatisticsWindow, SummaryOfThePlan) {
    // Parts of the text that the summary must and must not contain. An empty list checks nothing
    // on its side.
    struct Case {
        const char *fixture;
        std::vector<QString> shown;
        std::vector<QString> absent;
    };
    const Case cases[] = {
        {"jit.pg15.txt",
         {"計画時間: ", "実行時間: 242.609 ms", "JIT:", "  関数: 6",
          "  オプション: Inlining true, Optimization true", "  Total: 134.397 ms"},
         {"トリガー:", "警告:"}},
        {"jit.pg18.txt",
         {"計画時間: 0.518 ms", "計画時のバッファ: 共有 ヒット=183",
          "設定:", "  max_parallel_workers_per_gather = '0'"},
         {"JIT:"}},
        {"triggers.pg18.txt", {"トリガー:", "  accounts_audit (accounts): "}, {"JIT:"}},
        {"workers_not_launched.pg18.txt",
         {"ワーカー (計画 / 起動):", "  Gather: 2 / 0", "警告:"},
         {}},
        {"serialize.pg18.txt", {"シリアライズ: "}, {}},
        {"plain.pg18.txt", {}, {"実行時間", "警告:"}},
    };
    // All cases share one window, opened before any plan is loaded, so each load has to replace
    // the summary of the one before: "JIT:" is there after jit.pg15 and must be gone after
    // jit.pg18.
    auto window = MakeShownWindow();
    CStatisticsWnd *statistics = OpenStatistics(*window);
    ASSERT_NE(statistics, nullptr);
    QPlainTextEdit *summary = StatisticsTestAccess::Summary(*statistics);
    EXPECT_EQ(StatisticsTestAccess::Tabs(*statistics)->tabText(1), QStringLiteral("概要"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        LoadText(*window, Figures(c.fixture));
        // Read again after each load; the edit itself is fetched only once and must stay the same
        // object.
        const QString text = summary->toPlainText();
        for (const QString &line : c.shown)
            EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
        for (const QString &line : c.absent)
            EXPECT_FALSE(text.contains(line)) << line.toStdString();
        // The groups have to follow the load together with the summary, even though this test
        // never turns to their tab.
        EXPECT_EQ(Model(*window).rowCount(),
                  static_cast<int>(
                      BuildPlanStatistics(*window->Plan(), ComputePlanFigures(*window->Plan()))
                          .groups.size()));
    }
}
