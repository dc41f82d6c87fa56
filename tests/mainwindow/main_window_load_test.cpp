// The load flow and the selection that the tree, the canvas and the report pane share.
#include "mainwindow/COrvantaDlg.h"

#include "analysis/node_report.h"
#include "analysis/root_assessment.h"
#include "bench/plan_generator.h"
#include "canvas/canvas_select_event.h"
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"
#include "textpane/CReportEdit.h"
#include "window_test_support.h"
#include "windowcore/scroll_model.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// The node count comes first, then the two timing lines, joined by a space. Both tests that load
// the sample to the end compare against this text, so a leftover from an earlier load shows up
// here.
constexpr char16_t kSampleStatus[] =
    u"10 nodes parsed. Planning Time: 3.333 ms Execution Time: 160.063 ms";

// Indices into the sample plan's node list, which holds ten nodes. 9 is therefore the last valid
// index and 10 the first one outside the plan.
constexpr NodeIndex kHashNode = 8;
constexpr NodeIndex kBookScanNode = 9;

std::u16string Status(const COrvantaDlg &window) {
    return MainWindowTestAccess::StatusText(window)->text().toStdU16String();
}

// Flattens the model into one line per item, indented by two spaces for each level, so a whole
// tree can be compared with one string.
std::u16string TreeText(const COrvantaDlg &window) {
    return TreeAsText(*MainWindowTestAccess::Tree(window)->model());
}

// Reads the tree's current item, not its set of selected rows, and maps it back to the plan's node
// index. That makes the result directly comparable with the canvas's SelectedIndex.
NodeIndex TreeSelection(const COrvantaDlg &window) {
    return MainWindowTestAccess::TreeModel(window)->NodeOfIndex(
        MainWindowTestAccess::Tree(window)->currentIndex());
}

// The state a failed load must leave alone.
struct Snapshot {
    // Counted from the window's own plan. The canvas's plan is counted separately in canvasNodes,
    // so a load that replaced just one of the two is noticed.
    size_t nodes;
    std::u16string tree;
    std::u16string detail;
    std::u16string assessment;
    // The two selections are kept apart because the canvas and the tree each hold their own, and a
    // partial reset could move one without the other.
    NodeIndex canvasSelection;
    NodeIndex treeSelection;
    int32_t scrollX;
    int32_t scrollY;
    // The bar's position is stored beside scrollY, since a bar that was reset while the view
    // stayed put would not show in the offsets alone.
    int vBarValue;
    size_t canvasNodes;

    // Copies texts and numbers out of the window, so later changes to it do not reach an existing
    // snapshot. The status line and the raw text are left out because a failed load does change
    // those two.
    explicit Snapshot(const COrvantaDlg &w)
        : nodes(w.Plan()->nodes.size()), tree(TreeText(w)),
          detail(MainWindowTestAccess::DetailEdit(w)->GetWindowText()),
          assessment(MainWindowTestAccess::AssessmentEdit(w)->GetWindowText()),
          canvasSelection(MainWindowTestAccess::Canvas(w)->SelectedIndex()),
          treeSelection(TreeSelection(w)), scrollX(MainWindowTestAccess::Canvas(w)->ScrollX()),
          scrollY(MainWindowTestAccess::Canvas(w)->ScrollY()),
          vBarValue(MainWindowTestAccess::VScrollBar(w)->value()),
          canvasNodes(MainWindowTestAccess::Canvas(w)->Plan().nodes.size()) {}

    // Uses EXPECT rather than ASSERT throughout, so one run reports every field that differs and
    // not just the first.
    void ExpectSame(const Snapshot &o) const {
        EXPECT_EQ(nodes, o.nodes);
        EXPECT_EQ(tree, o.tree);
        EXPECT_EQ(detail, o.detail);
        EXPECT_EQ(assessment, o.assessment);
        EXPECT_EQ(canvasSelection, o.canvasSelection);
        EXPECT_EQ(treeSelection, o.treeSelection);
        EXPECT_EQ(scrollX, o.scrollX);
        EXPECT_EQ(scrollY, o.scrollY);
        EXPECT_EQ(vBarValue, o.vBarValue);
        EXPECT_EQ(canvasNodes, o.canvasNodes);
    }
};

// The window point inside a node's card, from the canvas's own layout and mapping.
QPoint CardPoint(const COrvantaDlg &window, NodeIndex index) {
    // Aims 40 units right of and below the card's top left corner. The scroll offset is subtracted
    // in plan units before scaling, and the client area's corner is added afterwards in pixels.
    // With a card at left 280, no scrolling and a scale of 0.5, x is (280 + 40) * 0.5 = 160 from
    // the client's left edge.
    const CPlanCanvasCtrl &canvas = *MainWindowTestAccess::Canvas(window);
    const CardRect &card = canvas.Plan().nodes[index].cardRect;
    return canvas.ClientRect().topLeft() +
           QPoint(static_cast<int>((card.left + 40 - canvas.ScrollX()) * canvas.Scale()),
                  static_cast<int>((card.top + 40 - canvas.ScrollY()) * canvas.Scale()));
}

// True when the item's row is within the tree's visible rows.
bool ItemInView(const COrvantaDlg &window, NodeIndex index) {
    // Qt gives an invalid rectangle for an item that is not visible, for example one under a
    // collapsed parent. The isEmpty check below turns that into false.
    const QRect item = MainWindowTestAccess::Tree(window)->visualRect(
        MainWindowTestAccess::TreeModel(window)->IndexOfNode(index));
    const QRect view = MainWindowTestAccess::Tree(window)->viewport()->rect();
    // Vertically the whole row must fit, but horizontally only its left edge has to be in view,
    // because a deeply indented or long label may run past the right side.
    return !item.isEmpty() && item.top() >= view.top() && item.bottom() <= view.bottom() &&
           item.left() >= view.left() && item.left() < view.right();
}

} // namespace

TEST(PlanLoading, SampleFillsEveryView) {
    auto window = MakeShownWindow();
    // Attached before the load, so the model's change signals are checked while the plan is being
    // put in. Fatal mode ends the program at the first inconsistency.
    QAbstractItemModelTester tester(MainWindowTestAccess::TreeModel(*window),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Must exist before the load, so that a message box opened during it would be recorded.
    ModalCatcher catcher;
    LoadText(*window, SamplePlanText);
    EXPECT_TRUE(catcher.Seen().empty());

    EXPECT_EQ(Status(*window), kSampleStatus);
    EXPECT_EQ(TreeText(*window), kSampleTree);
    EXPECT_TRUE(FullyExpanded(*MainWindowTestAccess::Tree(*window)));
    // Asserted rather than expected, because the checks below read node 0 and are meaningless on
    // an empty plan.
    ASSERT_EQ(window->Plan()->nodes.size(), 10u);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->Plan().nodes.size(), 10u);

    // The root is selected everywhere.
    EXPECT_EQ(TreeSelection(*window), 0);
    // In Qt the current item and the selected rows are separate states, so a current root could
    // still be drawn without a highlight. Both are checked.
    EXPECT_TRUE(MainWindowTestAccess::Tree(*window)->selectionModel()->isSelected(
        MainWindowTestAccess::TreeModel(*window)->IndexOfNode(0)));
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), 0);
    // The flag must be down again once the load has returned.
    EXPECT_FALSE(MainWindowTestAccess::SyncingTree(*window));

    // The root's report, shown as lines, and the plan's assessment.
    const std::u16string report = BuildNodeReport(*window->Plan(), 0);
    // Without this, two empty texts would compare equal below and the check would prove nothing.
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(MainWindowTestAccess::DetailEdit(*window)->GetWindowText(), report);
    // GetWindowText keeps the report's \r\n line ends, while the widget's own text has plain \n.
    // The expected text is converted before it is compared with what the user sees.
    QString shown = QString::fromStdU16String(report);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(MainWindowTestAccess::DetailEdit(*window)->toPlainText(), shown);
    EXPECT_FALSE(
        MainWindowTestAccess::DetailEdit(*window)->toPlainText().contains(QLatin1Char('\r')));
    EXPECT_GT(MainWindowTestAccess::DetailEdit(*window)->LineCount(), 3u);
    EXPECT_EQ(MainWindowTestAccess::AssessmentEdit(*window)->GetWindowText(),
              BuildRootAssessment(*window->Plan()));
    // Again rules out that the comparison above matched two empty texts.
    EXPECT_FALSE(MainWindowTestAccess::AssessmentEdit(*window)->GetWindowText().empty());

    // The whole sample fits the canvas's 856 x 498 client area once shrunk: no scrolling.
    EXPECT_FALSE(MainWindowTestAccess::HScrollBar(*window)->isEnabled());
    EXPECT_FALSE(MainWindowTestAccess::VScrollBar(*window)->isEnabled());
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollX(), 0);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollY(), 0);
}

// Without ANALYZE figures there are no actual times or rows, so each label falls back to the
// planner's estimate: rows=10 on the Hash line becomes [推定rows=10]. The Hash Cond line belongs to
// its join and makes no item, which is why five input lines give four nodes.
TEST(PlanLoading, PlainExplainGivesEstimateLabels) {
    auto window = MakeShownWindow();
    LoadText(*window, u"Hash Join  (cost=1.25..50.00 rows=1000 width=8)\n"
                      u"  Hash Cond: (t.id = u.id)\n"
                      u"  ->  Seq Scan on t  (cost=0.00..15.00 rows=1000 width=4)\n"
                      u"  ->  Hash  (cost=1.10..1.10 rows=10 width=4)\n"
                      u"        ->  Seq Scan on u  (cost=0.00..1.10 rows=10 width=4)\n");
    EXPECT_EQ(TreeText(*window), u"Hash Join  [推定rows=1000]\n"
                                 u"  Seq Scan on t  [推定rows=1000]\n"
                                 u"  Hash  [推定rows=10]\n"
                                 u"    Seq Scan on u  [推定rows=10]\n");
    // Without timing lines the status ends in the two separating spaces.
    EXPECT_EQ(Status(*window), u"4 nodes parsed.  ");
}

// Two plans in one input share a single node list: Result gets index 0, Sort 1 and Seq Scan 2. The
// tree's root is the last top-level node, so the load selects index 1 and not 0.
TEST(PlanLoading, OnlyTheLastTopLevelPlanIsInTheTree) {
    auto window = MakeShownWindow();
    LoadText(*window, u"Result  (cost=0.00..0.01 rows=1 width=4)\n"
                      u"Sort  (cost=1.00..2.00 rows=5 width=4)\n"
                      u"  ->  Seq Scan on t  (cost=0.00..1.00 rows=5 width=4)\n");
    EXPECT_EQ(TreeText(*window), u"Sort  [推定rows=5]\n  Seq Scan on t  [推定rows=5]\n");
    EXPECT_EQ(TreeSelection(*window), 1);
    // The earlier plan's node can still be reported by index; the tree is left alone.
    window->SelectNode(0, true);
    EXPECT_EQ(MainWindowTestAccess::DetailEdit(*window)->GetWindowText(),
              BuildNodeReport(*window->Plan(), 0));
    // The canvas and the report follow to node 0, which has no item in this tree, so the tree
    // keeps Sort as its current item.
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), 0);
    EXPECT_EQ(TreeSelection(*window), 1);
}

TEST(PlanLoading, FailedParseChangesOnlyTheStatusLine) {
    auto window = MakeShownWindow();
    {
        // At the first attempt everything stays empty.
        ModalCatcher catcher;
        LoadText(*window, u"");
        // Asserted because the next line indexes the first entry.
        ASSERT_EQ(catcher.Seen().size(), 1u);
        const SeenModal &box = catcher.Seen()[0];
        EXPECT_EQ(box.title, QStringLiteral("Vendrel"));
        EXPECT_EQ(box.text.toStdU16String(), kParseFailedMessage);
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        EXPECT_EQ(Status(*window), kParseFailedMessage);
        EXPECT_EQ(MainWindowTestAccess::Tree(*window)->model()->rowCount(), 0);
        EXPECT_TRUE(MainWindowTestAccess::DetailEdit(*window)->GetWindowText().empty());
        EXPECT_TRUE(MainWindowTestAccess::Canvas(*window)->Plan().nodes.empty());
        // Plan() can be dereferenced before any load has succeeded. It then gives a plan without
        // nodes, whose rootIndex of -1 means that there is no root.
        EXPECT_EQ(window->Plan()->rootIndex, -1);
    }

    ResizeClient(*window, 700, 500); // small enough for the canvas to scroll
    LoadText(*window, SamplePlanText);
    // Moves the selection and the offset away from their starting values of 0. A failed load that
    // reset them would otherwise look the same as one that left them alone.
    ClickTreeItem(*window, kHashNode);
    window->ScrollCanvas(false, SB_PAGEDOWN);
    const Snapshot before(*window);
    // Confirms that the state really is away from its defaults before the failing load runs.
    ASSERT_EQ(before.treeSelection, kHashNode);
    ASSERT_GT(before.scrollY, 0);

    ModalCatcher catcher;
    LoadText(*window, u"this is no plan\r\n  at all\r\n");
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(catcher.Seen()[0].text.toStdU16String(), kParseFailedMessage);
    EXPECT_EQ(Status(*window), kParseFailedMessage);
    // Takes a second snapshot after the failure and compares it field by field with the first.
    Snapshot(*window).ExpectSame(before);
    // The carrier keeps the text that failed, so the paste dialog can offer it again.
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(),
              u"this is no plan\r\n  at all\r\n");
}

TEST(PlanLoading, CardClickSelectsAndRevealsTheTreeItem) {
    auto window = MakeShownWindow();
    LoadText(*window, SamplePlanText);
    // A real mouse click, so the canvas's hit test and its message to the window are covered along
    // with the selection itself.
    QTest::mouseClick(MainWindowTestAccess::Canvas(*window), Qt::LeftButton, {},
                      CardPoint(*window, kHashNode));
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), kHashNode);
    EXPECT_EQ(TreeSelection(*window), kHashNode);
    EXPECT_EQ(MainWindowTestAccess::DetailEdit(*window)->GetWindowText(),
              BuildNodeReport(*window->Plan(), kHashNode));
    EXPECT_FALSE(MainWindowTestAccess::SyncingTree(*window));

    // A node far down a large plan: its tree item is scrolled into view.
    LoadText(*window, GenerateLargePlan(400000));
    const auto last = static_cast<NodeIndex>(window->Plan()->nodes.size() - 1);
    // The plan has to be far longer than the tree is tall, so that its last item cannot be in view
    // by chance.
    ASSERT_GT(last, 500);
    // This has to be false beforehand, or the same check after the event would not show that the
    // tree scrolled.
    ASSERT_FALSE(ItemInView(*window, last));
    // The window gets the canvas's selection event directly, since the last card may lie outside
    // the visible canvas and could not be clicked. sendEvent delivers at once and does not take
    // ownership, so the event can live on the stack and the results can be checked straight away.
    CCanvasSelectEvent select(last);
    EXPECT_TRUE(QCoreApplication::sendEvent(window.get(), &select));
    EXPECT_EQ(TreeSelection(*window), last);
    EXPECT_TRUE(ItemInView(*window, last));
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), last);
    EXPECT_EQ(MainWindowTestAccess::DetailEdit(*window)->GetWindowText(),
              BuildNodeReport(*window->Plan(), last));
}

TEST(PlanLoading, TreeClickHighlightsTheCardWithoutScrollingTheCanvas) {
    auto window = MakeShownWindow(700, 500);
    LoadText(*window, SamplePlanText);
    ASSERT_TRUE(MainWindowTestAccess::VScrollBar(*window)->isEnabled());
    // Scrolls down first, so that revealing card 1 would need a visible jump back up.
    window->ScrollCanvas(false, SB_PAGEDOWN);
    const int32_t scrollY = MainWindowTestAccess::Canvas(*window)->ScrollY();
    ASSERT_GT(scrollY, 0);

    // The first card is now above the visible part of the canvas.
    ClickTreeItem(*window, 1);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), 1);
    EXPECT_EQ(MainWindowTestAccess::DetailEdit(*window)->GetWindowText(),
              BuildNodeReport(*window->Plan(), 1));
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollX(), 0);
    // The offset and the bar must both stay where the page step left them. Only a selection made
    // in the canvas scrolls the other view.
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollY(), scrollY);
    EXPECT_EQ(MainWindowTestAccess::VScrollBar(*window)->value(), scrollY);

    // Choosing the selected item again changes nothing.
    MainWindowTestAccess::DetailEdit(*window)->SetWindowText(u"untouched");
    ClickTreeItem(*window, 1);
    EXPECT_EQ(MainWindowTestAccess::DetailEdit(*window)->GetWindowText(), u"untouched");

    // The keyboard moves the selection like a click.
    MainWindowTestAccess::Tree(*window)->setFocus();
    // Down goes from node 1 to the next visible row, which is node 2 here, and the canvas and the
    // report must follow without a click.
    QTest::keyClick(MainWindowTestAccess::Tree(*window), Qt::Key_Down);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), 2);
    EXPECT_EQ(MainWindowTestAccess::DetailEdit(*window)->GetWindowText(),
              BuildNodeReport(*window->Plan(), 2));
}

TEST(PlanLoading, SelectNodeIgnoresIndicesOutsideThePlan) {
    auto window = MakeShownWindow();
    LoadText(*window, SamplePlanText);
    // Starts from node 9, so that clearing the selection or falling back to the root would both be
    // seen.
    window->SelectNode(kBookScanNode, true);
    // One index below the range, the first one past the ten nodes, and one very far beyond them.
    for (NodeIndex bad : {-1, 10, 1 << 30}) {
        window->SelectNode(bad, true);
        EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), kBookScanNode);
        EXPECT_EQ(TreeSelection(*window), kBookScanNode);
        EXPECT_EQ(MainWindowTestAccess::DetailEdit(*window)->GetWindowText(),
                  BuildNodeReport(*window->Plan(), kBookScanNode));
    }
    // The report alone empties its pane for such an index.
    window->ShowNodeReport(-1);
    EXPECT_TRUE(MainWindowTestAccess::DetailEdit(*window)->GetWindowText().empty());
    window->ShowNodeReport(10);
    EXPECT_TRUE(MainWindowTestAccess::DetailEdit(*window)->GetWindowText().empty());
    EXPECT_TRUE(MainWindowTestAccess::DetailEdit(*window)->toPlainText().isEmpty());
}

TEST(PlanLoading, SecondLoadResetsSelectionAndScrolling) {
    auto window = MakeShownWindow(700, 500);
    // Stays attached over both loads, so replacing a filled model is checked as well as filling an
    // empty one.
    QAbstractItemModelTester tester(MainWindowTestAccess::TreeModel(*window),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    LoadText(*window, GenerateLargePlan(100000));
    window->ScrollCanvas(false, SB_PAGEDOWN);
    window->ScrollCanvas(true, SB_PAGERIGHT);
    ClickTreeItem(*window, 5);
    // Both offsets must be above 0 here, otherwise the zeros expected after the second load would
    // prove nothing.
    ASSERT_GT(MainWindowTestAccess::Canvas(*window)->ScrollY(), 0);
    ASSERT_GT(MainWindowTestAccess::Canvas(*window)->ScrollX(), 0);

    LoadText(*window, SamplePlanText);
    EXPECT_EQ(TreeText(*window), kSampleTree); // nothing of the first plan survives
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollX(), 0);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollY(), 0);
    // The bars are checked besides the canvas, because each keeps its own position and they could
    // part company in a reset.
    EXPECT_EQ(MainWindowTestAccess::HScrollBar(*window)->value(), 0);
    EXPECT_EQ(MainWindowTestAccess::VScrollBar(*window)->value(), 0);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), 0);
    EXPECT_EQ(TreeSelection(*window), 0);
    EXPECT_EQ(MainWindowTestAccess::DetailEdit(*window)->GetWindowText(),
              BuildNodeReport(*window->Plan(), 0));
    EXPECT_EQ(Status(*window), kSampleStatus);
}

TEST(PlanLoading, ElevenThousandLevelChainLoadsWithoutOverflow) {
    // One node per level. At this depth, code that recursed once per level could run out of stack
    // in parsing, layout, expansion or painting.
    constexpr int kLevels = 11000;
    auto window = MakeShownWindow();
    LoadText(*window, GenerateDeepChain(kLevels));
    EXPECT_EQ(Status(*window), u"11000 nodes parsed.  ");

    const PlanTreeModel &model = *MainWindowTestAccess::TreeModel(*window);
    QModelIndex item = model.index(0, 0);
    int depth = 0;
    // Walks down the first children in a loop rather than by recursion. The depth counts steps
    // between items, so 11000 nodes give 10999.
    while (model.rowCount(item) > 0) {
        EXPECT_TRUE(MainWindowTestAccess::Tree(*window)->isExpanded(item)) << depth;
        // Stops at the first collapsed item, so that one fault does not print thousands of
        // failures.
        if (!MainWindowTestAccess::Tree(*window)->isExpanded(item))
            break;
        item = model.index(0, 0, item);
        ++depth;
    }
    EXPECT_EQ(depth, kLevels - 1);
    EXPECT_EQ(model.data(item).toString(), QStringLiteral("Nested Loop  [0.0 ms / rows=1]"));

    // A top margin of 24, then 10999 steps of 146 units from one card's top to the next, then the
    // last card's height of 92 and a bottom margin of 24: 1605994 units in all.
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ContentHeight(),
              24 + (kLevels - 1) * 146 + 92 + 24);
    // A single column: one card of 230 units between two margins of 24.
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ContentWidth(), 278);

    // The deepest node, selected from its card, is revealed in the tree; the canvas scrolls
    // through its full height.
    CCanvasSelectEvent select(kLevels - 1);
    QCoreApplication::sendEvent(window.get(), &select);
    EXPECT_EQ(TreeSelection(*window), kLevels - 1);
    EXPECT_TRUE(ItemInView(*window, kLevels - 1));
    MainWindowTestAccess::VScrollBar(*window)->setSliderPosition(
        MainWindowTestAccess::VScrollBar(*window)->maximum());
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollY(),
              MainWindowTestAccess::VScrollBar(*window)->maximum());
    // The content is about 1.6 million units high, so even without the last page the offset stays
    // above a million. It must come through the bar and the canvas unshortened.
    EXPECT_GT(MainWindowTestAccess::Canvas(*window)->ScrollY(), 1000000);
    // repaint draws immediately, so painting the deep tree and the far end of the canvas happens
    // inside this test. There is no result to compare; the point is that both calls return.
    MainWindowTestAccess::Tree(*window)->viewport()->repaint();
    MainWindowTestAccess::Canvas(*window)->repaint();
}
