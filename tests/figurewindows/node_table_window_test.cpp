// The node table beside the main window: opened from the 表示 menu over real plans, one
// row per node in tree order, sorted by any column, selecting in both directions with
// the tree and the canvas, hiding columns no node fills and colouring the hot cells.
#include "mainwindow/COrvantaDlg.h"

#include "analysis/node_columns.h"
#include "canvas/card_style.h"
#include "figurewindows/CNodeTableWnd.h"
#include "figurewindows/node_table_model.h"
#include "formats/plan_input.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"
#include "tests/mainwindow/window_test_support.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// Reads the whole fixture in binary mode, so its bytes and line ends reach FromUtf8() unchanged.
// The offsets and sizes taken from the result count UTF-16 units, not bytes.
std::u16string Figures(const char *name) {
    std::ifstream file(std::string(VENDREL_FIXTURES_DIR) + "/figures/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return FromUtf8(text.str());
}

// 100 ms in all: the loop itself 73 ms (73 %), scan a 2 ms, scan b 0.5 ms x 50 loops
// (25 %). The loop's rows are 5000 times the estimate, a's 50 times, b's exactly 100 times.
constexpr char16_t kBands[] =
    u"Nested Loop  (cost=0.00..100.00 rows=1 width=4) (actual time=0.100..100.000 rows=5000 "
    u"loops=1)\n"
    u"  ->  Seq Scan on a  (cost=0.00..1.00 rows=1 width=4) (actual time=0.010..2.000 rows=50 "
    u"loops=1)\n"
    u"  ->  Seq Scan on b  (cost=0.00..1.00 rows=1 width=4) (actual time=0.010..0.500 rows=100 "
    u"loops=50)\n"
    u"Execution Time: 100.000 ms\n";

// Looks one level deep: through the entries of each top-level menu, skipping menu bar actions that
// have no menu. The first entry whose text begins with the prefix wins, so the prefix has to carry
// the mnemonic, as "(&N)" does. Returns nullptr when nothing matches.
QAction *MenuAction(const COrvantaDlg &window, const QString &prefix) {
    for (QAction *menu : MainWindowTestAccess::MenuBar(window)->actions())
        if (menu->menu())
            for (QAction *action : menu->menu()->actions())
                if (action->text().startsWith(prefix))
                    return action;
    return nullptr;
}

// Opens the table the way a user does, through the menu, and also brings it back after Esc. A
// missing entry is recorded with EXPECT because gtest's ASSERT macros return without a value and
// so only fit void functions; the trigger is then skipped and the callers go on with what the
// window returns.
CNodeTableWnd *OpenNodeTable(COrvantaDlg &window) {
    QAction *action = MenuAction(window, QStringLiteral("ノード一覧(&N)"));
    EXPECT_NE(action, nullptr);
    if (action)
        action->trigger();
    return MainWindowTestAccess::NodeTable(window);
}

// Dereferences the node table without a check, so a test calls OpenNodeTable() first.
QTableView *Table(const COrvantaDlg &window) {
    return NodeTableTestAccess::Table(*MainWindowTestAccess::NodeTable(window));
}

// Needs an opened table as Table() does. The tests keep the reference over loads, sorts and
// closing, so they count on the window filling one and the same model again instead of replacing
// it.
NodeTableModel &Model(const COrvantaDlg &window) {
    return *NodeTableTestAccess::Model(*MainWindowTestAccess::NodeTable(window));
}

// Reads the display text, data()'s default role, so the result includes whatever the cell shows
// beyond its value: the indent of a name or the " *" of an adjusted figure.
QString Cell(const NodeTableModel &model, int row, int column) {
    return model.data(model.index(row, column)).toString();
}

} // namespace

// Compares the rows with the plan itself, node by node, then closes and reopens the table. The
// fixture is a parallel plan, so its tree has several depths to indent.
TEST(NodeTableWindow, OpensFromTheViewMenuWithOneRowPerNodeInTreeOrder) {
    auto window = MakeShownWindow();
    LoadText(*window, Figures("parallel_hash_join.pg18.txt"));
    QAction *action = MenuAction(*window, QStringLiteral("ノード一覧(&N)"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    CNodeTableWnd *table = OpenNodeTable(*window);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(table->windowTitle(), QStringLiteral("ノード一覧"));

    const ParsedPlan &plan = *window->Plan();
    const NodeTableModel &model = Model(*window);
    // Checks the model's consistency when attached and again on the model's later signals, so it
    // also watches the closing and reopening below. In Warning mode it logs what it finds instead
    // of ending the program. Declared after the window, it is destroyed before it.
    QAbstractItemModelTester tester(NodeTableTestAccess::Model(*table),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    // Fatal, because the loop below uses each row number as an index into plan.nodes and
    // figures.nodes.
    ASSERT_EQ(model.rowCount(), static_cast<int>(plan.nodes.size()));
    const PlanFigures figures = ComputePlanFigures(plan);
    for (int row = 0; row < model.rowCount(); ++row) {
        const PlanNode &node = plan.nodes[static_cast<size_t>(row)];
        // Two spaces for each level: the root at depth 0 has none, a node at depth 2 has four.
        const QString indent(figures.nodes[static_cast<size_t>(row)].depth * 2, u' ');
        EXPECT_EQ(Cell(model, row, NodeTableModel::kNameColumn),
                  indent + QString::fromStdU16String(std::u16string(node.name())));
    }
    // The figures are the analysis's: the root's exclusive time as --nodes prints it.
    const int exclusive = model.ColumnOf(NodeColumn::ExclusiveMs);
    // ColumnOf() gives -1 for a column left out, and 0 is the name column, so a figure that is
    // shown stands at 1 or above.
    ASSERT_GT(exclusive, 0);
    EXPECT_EQ(Cell(model, 0, exclusive), QString::number(figures.nodes[0].exclusiveMs, 'f', 3));

    // Esc closes it; the menu shows it again.
    QTest::keyClick(table, Qt::Key_Escape);
    EXPECT_FALSE(table->isVisible());
    // The second opening goes through the same menu entry; the pointer taken from the first one
    // must still be the window that becomes visible.
    OpenNodeTable(*window);
    EXPECT_TRUE(table->isVisible());
}

// A column no node fills is left out; without ANALYZE the table shows cost and estimates.
TEST(NodeTableWindow, HidesTheColumnsNoNodeFills) {
    // The columns a fixture must fill and those it must leave out. Columns in neither list are not
    // checked.
    struct Case {
        const char *fixture;
        std::vector<NodeColumn> shown;
        std::vector<NodeColumn> hidden;
    };
    const Case cases[] = {
        {"parallel_hash_join.pg18.txt",
         {NodeColumn::InclusiveMs, NodeColumn::ExclusiveMs, NodeColumn::Percent, NodeColumn::Rows,
          NodeColumn::PlanRows, NodeColumn::Misestimate, NodeColumn::WorkersPlanned,
          NodeColumn::WorkersLaunched, NodeColumn::SharedHit, NodeColumn::ExclusiveCost},
         {NodeColumn::WalRecords, NodeColumn::WalBytes, NodeColumn::TempWritten}},
        {"plain.pg18.txt",
         {NodeColumn::PlanRows, NodeColumn::ExclusiveCost},
         {NodeColumn::InclusiveMs, NodeColumn::ExclusiveMs, NodeColumn::Percent, NodeColumn::Rows,
          NodeColumn::Misestimate, NodeColumn::Loops, NodeColumn::SharedHit}},
    };
    // One window serves both cases and is opened before any plan is loaded. The second load
    // therefore has to take away columns that the first one showed, such as InclusiveMs.
    auto window = MakeShownWindow();
    OpenNodeTable(*window);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        LoadText(*window, Figures(c.fixture));
        const NodeTableModel &model = Model(*window);
        for (NodeColumn column : c.shown) {
            const int at = model.ColumnOf(column);
            EXPECT_GT(at, 0) << std::string(NodeColumnName(column).begin(),
                                            NodeColumnName(column).end());
            // Being present is not enough: at least one row must have text in the column, or it
            // should have been left out. Single empty cells are allowed, since not every node has
            // every figure.
            bool filled = false;
            for (int row = 0; row < model.rowCount(); ++row)
                filled = filled || !Cell(model, row, at).isEmpty();
            EXPECT_TRUE(filled);
        }
        for (NodeColumn column : c.hidden)
            EXPECT_EQ(model.ColumnOf(column), -1)
                << std::string(NodeColumnName(column).begin(), NodeColumnName(column).end());
    }
}

// A click on a header sorts by the analysis's own order; the name column goes back to tree
// order. The selected node stays selected through every sort.
TEST(NodeTableWindow, SortsByEveryColumnKeepingTheSelection) {
    // The expected order comes from the analysis, not from fixed rows, so the table and the
    // analysis have to agree on ties and on empty values as well.
    auto window = MakeShownWindow();
    LoadText(*window, Figures("initplan_subplan.pg18.txt"));
    OpenNodeTable(*window);
    QTableView *view = Table(*window);
    NodeTableModel &model = Model(*window);
    const ParsedPlan &plan = *window->Plan();
    const PlanFigures figures = ComputePlanFigures(plan);
    // The last node in tree order starts on the last row, so a sort that moves it shows whether
    // the selection follows the node or stays with the row.
    const NodeIndex selected = static_cast<NodeIndex>(plan.nodes.size()) - 1;
    window->SelectNode(selected, true);

    // Starts at 1 because column 0 is the name column, which stands for tree order and is checked
    // after the loop.
    for (int column = 1; column < model.columnCount(); ++column) {
        for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
            view->sortByColumn(column, order);
            // Turns ColumnOf() around by trying each NodeColumn until one stands at this position.
            // Columns left out answer -1 and so cannot match, as the position is at least 1.
            NodeColumn shown = NodeColumn::Index;
            for (int c = 0; c < kNodeColumnCount; ++c)
                if (model.ColumnOf(static_cast<NodeColumn>(c)) == column)
                    shown = static_cast<NodeColumn>(c);
            // Entry r of the result is the node expected on row r.
            const std::vector<NodeIndex> expected =
                SortNodesBy(NodeColumnValues(plan, figures, shown), order == Qt::DescendingOrder);
            for (int row = 0; row < model.rowCount(); ++row)
                ASSERT_EQ(model.NodeOfRow(row), expected[static_cast<size_t>(row)])
                    << "column " << column << " row " << row;
            // The current row may differ after each sort, so it is turned back into a node before
            // the comparison.
            EXPECT_EQ(model.NodeOfRow(view->currentIndex().row()), selected);
            EXPECT_EQ(window->Plan()->nodes.size(), plan.nodes.size());
        }
    }
    // Set on the header instead of through sortByColumn(), so this step also depends on the view
    // following its header's sort indicator. Nodes are stored in tree order, so afterwards row and
    // node index must be equal.
    view->horizontalHeader()->setSortIndicator(NodeTableModel::kNameColumn, Qt::AscendingOrder);
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(model.NodeOfRow(row), row);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), selected);
}

// Follows a selection from the table to the canvas and the tree, then from the tree back to the
// table, with the rows sorted so that row and node numbers need not agree.
TEST(NodeTableWindow, SelectsInBothDirections) {
    auto window = MakeShownWindow();
    LoadText(*window, Figures("cte_two_scans.pg18.txt"));
    OpenNodeTable(*window);
    QTableView *view = Table(*window);
    NodeTableModel &model = Model(*window);
    // Row 2 is clicked below and node 1 or 3 is chosen after it, so nodes 0 to 3 have to exist.
    ASSERT_GE(model.rowCount(), 4);
    // Sorted by time, so code that took a row number for a node index could be caught; in tree
    // order the two are equal and the mistake would pass.
    view->sortByColumn(model.ColumnOf(NodeColumn::ExclusiveMs), Qt::DescendingOrder);

    // A click on a row selects its node in the canvas and the tree.
    const int row = 2;
    const NodeIndex node = model.NodeOfRow(row);
    // visualRect() answers in viewport coordinates, which is why the click goes to the viewport
    // and not to the view, whose origin lies outside the headers.
    const QRect cell = view->visualRect(model.index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), node);
    EXPECT_EQ(MainWindowTestAccess::TreeModel(*window)->NodeOfIndex(
                  MainWindowTestAccess::Tree(*window)->currentIndex()),
              node);

    // A click on a tree item marks its row.
    const NodeIndex other = node == 1 ? 3 : 1;
    ClickTreeItem(*window, other);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), other);
    EXPECT_EQ(view->currentIndex().row(), model.RowOfNode(other));
    // Exactly one row, so marking the new one has to clear the row clicked before.
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 1);
}

// The table follows every load and the plan chosen in the plan list.
TEST(NodeTableWindow, FollowsLoadsAndThePlanList) {
    // Opens the table once and never again: each new row count has to come from the load or the
    // plan choice alone.
    auto window = MakeShownWindow();
    LoadText(*window, Figures("plain.pg18.txt"));
    OpenNodeTable(*window);
    EXPECT_EQ(Model(*window).rowCount(), static_cast<int>(window->Plan()->nodes.size()));

    const std::u16string first = Figures("jit.pg18.txt");
    const std::u16string second = kBands;
    // Both plans live in one text, and each entry of input.plans marks its part by begin and end.
    // The first plan ends where the second begins, at first.size(), so end is one past the last
    // character.
    auto text = std::make_shared<std::u16string>(first + second);
    PlanInput input;
    input.plans.push_back({});
    input.plans.back().begin = 0;
    input.plans.back().end = first.size();
    input.plans.push_back({});
    input.plans.back().begin = first.size();
    input.plans.back().end = text->size();
    // The raw edit gets the same text that the ranges count in, before the input is moved into the
    // window.
    MainWindowTestAccess::RawEdit(*window)->SetWindowText(*text);
    input.text = text;
    window->LoadPlanInput(std::move(input));
    EXPECT_EQ(Model(*window).rowCount(), static_cast<int>(window->Plan()->nodes.size()));

    // Index 1 is the second plan, kBands, with its loop and two scans: three rows. The root's name
    // has no indent, so it can be compared whole.
    ASSERT_TRUE(window->ChoosePlan(1));
    EXPECT_EQ(Model(*window).rowCount(), 3);
    EXPECT_EQ(Cell(Model(*window), 0, 0), QStringLiteral("Nested Loop"));
    ASSERT_TRUE(window->ChoosePlan(0));
    EXPECT_EQ(Model(*window).rowCount(), static_cast<int>(window->Plan()->nodes.size()));
    // Only the first 13 characters, the length of "HashAggregate", are compared, so anything that
    // follows in the name does not matter.
    EXPECT_EQ(Cell(Model(*window), 0, 0).left(13), QStringLiteral("HashAggregate"));
    // A newly chosen plan starts with its first row current, whatever was current in the plan
    // before.
    EXPECT_EQ(Table(*window)->currentIndex().row(), 0);
}

// Tests the band limits on bare numbers first, then the colours of the cells over a plan whose
// figures fall into different bands.
TEST(NodeTableWindow, ColoursHotCellsInFourBands) {
    struct Band {
        double value;
        int share;
        int misestimate;
    };
    // A limit belongs to the band below it. Shares change band above 10, 50 and 90, misestimates
    // above 10, 100 and 1000: 50 is share band 1 and 50.1 is band 2, while both are misestimate
    // band 1. NAN, a value that compares false with everything, must end in band 0.
    const Band bands[] = {{0, 0, 0},     {10, 0, 0},   {10.5, 1, 1}, {50, 1, 1},
                          {50.1, 2, 1},  {90, 2, 1},   {90.1, 3, 1}, {100, 3, 1},
                          {100.1, 3, 2}, {1000, 3, 2}, {1001, 3, 3}, {NAN, 0, 0}};
    for (const Band &band : bands) {
        EXPECT_EQ(ShareBand(band.value), band.share) << band.value;
        EXPECT_EQ(MisestimateBand(band.value), band.misestimate) << band.value;
    }

    auto window = MakeShownWindow();
    LoadText(*window, kBands);
    OpenNodeTable(*window);
    const NodeTableModel &model = Model(*window);
    // A cell without a background gives an invalid QColor, so comparing with QColor() below means
    // "not coloured".
    const auto colour = [&](int row, NodeColumn column) {
        const QVariant brush =
            model.data(model.index(row, model.ColumnOf(column)), Qt::BackgroundRole);
        return brush.isValid() ? brush.value<QBrush>().color() : QColor();
    };
    const auto heat = [](int band) { return HeatColor(band, 3); };
    // Rows in tree order: the loop (73 %, 5000 x), a (2 %, 50 x), b (25 %, 100 x).
    EXPECT_EQ(colour(0, NodeColumn::Percent), heat(2));
    // The time takes the colour of the share: 73 is above 50 but not above 90, so both cells are
    // in band 2.
    EXPECT_EQ(colour(0, NodeColumn::ExclusiveMs), heat(2));
    // 5000 is above 1000, the last limit, so band 3.
    EXPECT_EQ(colour(0, NodeColumn::Misestimate), heat(3));
    // 2 % is not above 10, so band 0, and band 0 sets no background at all.
    EXPECT_EQ(colour(1, NodeColumn::Percent), QColor());
    EXPECT_EQ(colour(1, NodeColumn::Misestimate), heat(1));
    EXPECT_EQ(colour(2, NodeColumn::Percent), heat(1));
    // Exactly 100 times the estimate is still band 1, the limit itself being part of the lower
    // band.
    EXPECT_EQ(colour(2, NodeColumn::Misestimate), heat(1));
    // The loop's row count is what makes its estimate so wrong, yet only the misestimate cell is
    // coloured, not the count.
    EXPECT_EQ(colour(0, NodeColumn::Rows), QColor());
    // 5000 rows against an estimate of 1, printed with one decimal and a word for the direction.
    EXPECT_EQ(Cell(model, 0, model.ColumnOf(NodeColumn::Misestimate)),
              QStringLiteral("5000.0 過小"));
}

// A figure that had to be adjusted is marked and its tip says how; where the exclusive
// times add up to more than the execution time, the table says why above its rows.
TEST(NodeTableWindow, MarksAdjustedFiguresAndSaysWhyTheyExceedTheExecutionTime) {
    auto window = MakeShownWindow();
    // The scan's 5 ms exceed its parent's 1 ms: the loop's exclusive time is clamped to 0.
    LoadText(*window,
             u"Nested Loop  (cost=0.00..2.00 rows=1 width=4) (actual time=0.100..1.000 rows=1 "
             u"loops=1)\n"
             u"  ->  Seq Scan on a  (cost=0.00..1.00 rows=1 width=4) (actual time=0.100..5.000 "
             u"rows=1 loops=1)\n"
             u"Execution Time: 1.000 ms\n");
    CNodeTableWnd *table = OpenNodeTable(*window);
    const NodeTableModel &model = Model(*window);
    const int exclusive = model.ColumnOf(NodeColumn::ExclusiveMs);
    // 1 ms less the child's 5 ms would be -4 ms; the cell shows the clamped 0 with the mark.
    EXPECT_EQ(Cell(model, 0, exclusive), QStringLiteral("0.000 *"));
    EXPECT_TRUE(model.data(model.index(0, exclusive), Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("0 ms としました")));
    // The scan has no children to subtract, so it keeps its 5 ms, without a mark or a tip.
    EXPECT_EQ(Cell(model, 1, exclusive), QStringLiteral("5.000"));
    EXPECT_TRUE(model.data(model.index(1, exclusive), Qt::ToolTipRole).toString().isEmpty());
    QLabel *why = NodeTableTestAccess::Unreconciled(*table);
    EXPECT_TRUE(why->isVisible());
    // 0 ms for the loop and 5 ms for the scan make 5 ms, more than the 1 ms of execution time.
    EXPECT_TRUE(why->text().startsWith(QStringLiteral("各ノードの排他時間の合計 5.000 ms が")));

    // A plan whose times add up says nothing.
    LoadText(*window, kBands);
    // Here 73, 2 and 25 ms add up to exactly the 100 ms of execution time, so the label kept from
    // the first plan has to hide again.
    EXPECT_FALSE(why->isVisible());
    // The position was looked up for the first plan, so this counts on the exclusive time standing
    // at the same place for both.
    EXPECT_FALSE(Cell(model, 0, exclusive).endsWith(u'*'));
}

// Parallel nodes show a wall-clock estimate, marked, with the processes it was shared by.
TEST(NodeTableWindow, ParallelEstimatesAreMarked) {
    auto window = MakeShownWindow();
    LoadText(*window, Figures("parallel_hash_join.pg18.txt"));
    OpenNodeTable(*window);
    const NodeTableModel &model = Model(*window);
    const int exclusive = model.ColumnOf(NodeColumn::ExclusiveMs);
    // Taken from the model, so the marks and process counts compared are those the cells were made
    // from. They are stored by node, hence NodeOfRow() for each row.
    const PlanFigures &figures = model.Figures();
    int marked = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const NodeFigures &figure = figures.nodes[static_cast<size_t>(model.NodeOfRow(row))];
        if (!figure.Marked(kParallelEstimate))
            continue;
        ++marked;
        EXPECT_TRUE(Cell(model, row, exclusive).endsWith(QStringLiteral(" *")));
        EXPECT_TRUE(
            model.data(model.index(row, exclusive), Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("%1 プロセスで割っています").arg(figure.processes)));
    }
    // Without this the test would pass on a plan where no node is marked, as the loop would then
    // check nothing.
    EXPECT_GT(marked, 0);
}

// Closed, the table holds nothing; shown again, it has the plan loaded meanwhile and the
// selection made meanwhile.
TEST(NodeTableWindow, ClosedItHoldsNoFiguresAndShowsTheCurrentPlanAgain) {
    auto window = MakeShownWindow();
    LoadText(*window, Figures("plain.pg18.txt"));
    CNodeTableWnd *table = OpenNodeTable(*window);
    QTest::keyClick(table, Qt::Key_Escape);
    // The model itself outlives the closing, only its rows go.
    EXPECT_EQ(Model(*window).rowCount(), 0);

    LoadText(*window, kBands);
    window->SelectNode(2, true);
    // Neither the load nor the selection may fill a closed table; both are picked up by the
    // opening that follows.
    EXPECT_EQ(Model(*window).rowCount(), 0);
    OpenNodeTable(*window);
    EXPECT_EQ(Model(*window).rowCount(), 3);
    // Node 2 was selected while the table had no rows, so the row can only come from the main
    // window's current selection.
    EXPECT_EQ(Table(*window)->currentIndex().row(), Model(*window).RowOfNode(2));
}
