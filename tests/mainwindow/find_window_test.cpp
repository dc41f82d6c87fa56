// Find in the main window: the floating box, going to matches as a card click does, the
// outlines of the matches, the status line, and the canvas scrolled to the match.
#include "mainwindow/COrvantaDlg.h"

#include "analysis/node_report.h"
#include "mainwindow/CFindBox.h"
#include "mainwindow/CReportEdit.h"
#include "mainwindow/control_ids.h"
#include "window_test_support.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace vendrel;
using namespace vendrel::test;

namespace {

constexpr char16_t kSampleStatus[] =
    u"10 nodes parsed. Planning Time: 3.333 ms Execution Time: 160.063 ms";
const std::vector<NodeIndex> kBookMatches = {1, 2, 4, 5, 6, 9};

std::u16string Status(const COrvantaDlg &window) {
    return window.m_statusText->text().toStdU16String();
}

std::vector<NodeIndex> Outlined(const COrvantaDlg &window) {
    std::vector<NodeIndex> outlined;
    for (NodeIndex i = 0; i < static_cast<NodeIndex>(window.m_plan->nodes.size()); ++i)
        if (window.m_canvas->IsFindMatch(i))
            outlined.push_back(i);
    return outlined;
}

// Selected in every view: the canvas, the tree and the report pane.
void ExpectSelected(const COrvantaDlg &window, NodeIndex index) {
    EXPECT_EQ(window.m_canvas->m_selectedIndex, index);
    EXPECT_EQ(window.m_treeModel->NodeOfIndex(window.m_tree->currentIndex()), index);
    EXPECT_EQ(window.m_detailEdit->GetWindowText(), BuildNodeReport(*window.m_plan, index));
}

std::unique_ptr<COrvantaDlg> SampleWindow() {
    auto window = MakeShownWindow();
    window->OnSample();
    return window;
}

void Type(COrvantaDlg &window, const QString &text) {
    window.m_findBox->clear();
    QTest::keyClicks(window.m_findBox, text);
}

TEST(Find, OpensAFloatingBoxOverTheCanvasCornerThatMovesNoControl) {
    auto window = SampleWindow();
    std::map<QWidget *, QRect> before;
    for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        before[child] = child->geometry();

    window->OnFind();
    ASSERT_NE(window->m_findBox, nullptr);
    EXPECT_TRUE(window->m_findBox->isVisible());
    EXPECT_TRUE(window->m_findBox->hasFocus() || !window->isActiveWindow());
    for (const auto &[child, rect] : before)
        EXPECT_EQ(child->geometry(), rect) << child->metaObject()->className();
    const QRect canvas = window->m_canvas->geometry();
    const QRect box = window->m_findBox->geometry();
    EXPECT_TRUE(canvas.contains(box));
    EXPECT_EQ(box.right(), canvas.right() - CFindBox::kInset);
    EXPECT_EQ(box.top(), canvas.top() + CFindBox::kInset);

    // It follows the canvas when the window is resized.
    ResizeClient(*window, 1000, 700);
    EXPECT_EQ(window->m_findBox->geometry().right(),
              window->m_canvas->geometry().right() - CFindBox::kInset);
}

TEST(Find, ReturnAndShiftReturnGoThroughTheMatchesInPlanOrderWrapping) {
    auto window = SampleWindow();
    window->OnFind();
    Type(*window, QStringLiteral("book"));
    EXPECT_EQ(window->m_findMatches, kBookMatches);
    EXPECT_EQ(Status(*window), u"検索: 0 / 6 件"); // the root is no match
    ExpectSelected(*window, 0);

    const struct {
        Qt::KeyboardModifiers modifiers;
        NodeIndex selected;
        const char16_t *status;
    } steps[] = {
        {Qt::NoModifier, 1, u"検索: 1 / 6 件"},    {Qt::NoModifier, 2, u"検索: 2 / 6 件"},
        {Qt::ShiftModifier, 1, u"検索: 1 / 6 件"}, {Qt::ShiftModifier, 9, u"検索: 6 / 6 件"},
        {Qt::NoModifier, 1, u"検索: 1 / 6 件"},
    };
    for (const auto &step : steps) {
        QTest::keyClick(window->m_findBox, Qt::Key_Return, step.modifiers);
        ExpectSelected(*window, step.selected);
        EXPECT_EQ(Status(*window), step.status);
    }
    EXPECT_TRUE(window->isVisible()); // Return never reaches the dialog
}

TEST(Find, NextAndPreviousStartFromTheSelectedNodeWhereverItWasChosen) {
    auto window = SampleWindow();
    window->OnFind();
    Type(*window, QStringLiteral("BOOK"));
    window->SelectNode(7, true); // as a tree choice or a card click would
    window->OnFindNext();
    ExpectSelected(*window, 9);
    window->OnFindNext();
    ExpectSelected(*window, 1);
    window->SelectNode(3, true);
    window->OnFindPrevious();
    ExpectSelected(*window, 2);
    EXPECT_EQ(Status(*window), u"検索: 2 / 6 件");
}

TEST(Find, NoMatchSaysSoAndChangesNothing) {
    auto window = SampleWindow();
    window->SelectNode(4, true);
    window->OnFind();
    Type(*window, QStringLiteral("zzz"));
    EXPECT_EQ(Status(*window), u"見つかりません: zzz");
    EXPECT_TRUE(Outlined(*window).empty());
    window->OnFindNext();
    window->OnFindPrevious();
    ExpectSelected(*window, 4);
    EXPECT_EQ(Status(*window), u"見つかりません: zzz");
}

TEST(Find, OutlinesFollowTheTextAndGoWithTheBox) {
    auto window = SampleWindow();
    window->OnFind();
    Type(*window, QStringLiteral("seq scan"));
    EXPECT_EQ(Outlined(*window), (std::vector<NodeIndex>{7, 9}));
    Type(*window, QStringLiteral("hash"));
    EXPECT_EQ(Outlined(*window), (std::vector<NodeIndex>{5, 6, 8}));
    window->OnFindNext();
    EXPECT_EQ(Status(*window), u"検索: 1 / 3 件");

    QTest::keyClick(window->m_findBox, Qt::Key_Escape);
    EXPECT_FALSE(window->m_findBox->isVisible());
    EXPECT_TRUE(Outlined(*window).empty());
    EXPECT_EQ(Status(*window), kSampleStatus);
    ExpectSelected(*window, 5); // closing keeps the selection
    EXPECT_TRUE(window->isVisible());

    // Opening again searches the text still in the box.
    window->OnFind();
    EXPECT_EQ(Outlined(*window), (std::vector<NodeIndex>{5, 6, 8}));
}

TEST(Find, ANewPlanIsSearchedAndItsStatusComesBackOnClose) {
    auto window = SampleWindow();
    window->OnFind();
    Type(*window, QStringLiteral("scan"));
    EXPECT_EQ(Outlined(*window), (std::vector<NodeIndex>{7, 9}));
    LoadText(*window, u"Seq Scan on t  (cost=0.00..1.00 rows=1 width=4)\n");
    EXPECT_EQ(Outlined(*window), std::vector<NodeIndex>{0});
    EXPECT_EQ(Status(*window), u"1 nodes parsed.  ");
    window->OnFindNext();
    EXPECT_EQ(Status(*window), u"検索: 1 / 1 件");
    window->CloseFind();
    EXPECT_EQ(Status(*window), u"1 nodes parsed.  ");
}

TEST(Find, MenuShortcutsReachTheFind) {
    auto window = SampleWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(window->m_findBox, nullptr);
    ASSERT_TRUE(window->m_findBox->isVisible());
    QTest::keyClicks(window->m_findBox, QStringLiteral("book"));
    QTest::keyClick(window->m_findBox, Qt::Key_F3);
    ExpectSelected(*window, 1);
    QTest::keyClick(window->m_findBox, Qt::Key_F3, Qt::ShiftModifier);
    ExpectSelected(*window, 9);
}

// A root over 40 leaves, the last of them over a chain of 20: far wider and deeper than
// the canvas shows at its smallest scale.
std::u16string WideAndDeepPlan() {
    std::u16string outline = u"Append\n";
    for (int i = 0; i < 40; ++i)
        outline += u"  Leaf " + QString::number(i).toStdU16String() + u"\n";
    for (int depth = 0; depth < 20; ++depth)
        outline += std::u16string(4 + 2 * static_cast<size_t>(depth), u' ') + u"Deep " +
                   QString::number(depth).toStdU16String() + u"\n";
    std::u16string text;
    size_t at = 0;
    while (at < outline.size()) {
        const size_t end = outline.find(u'\n', at);
        std::u16string_view line(outline.data() + at, end - at);
        at = end + 1;
        size_t spaces = line.find_first_not_of(u' ');
        const size_t depth = spaces / 2;
        line.remove_prefix(spaces);
        if (depth > 0)
            text += std::u16string(depth * 6 - 4, u' ') + u"->  ";
        text += std::u16string(line) + u"  (cost=0.00..1.00 rows=1 width=4)\n";
    }
    return text;
}

TEST(Find, GoingToAMatchScrollsTheCanvasSoTheCardIsWhollyInViewAndTheBarsAgree) {
    auto window = MakeShownWindow(1000, 700);
    LoadText(*window, WideAndDeepPlan());
    const CPlanCanvasCtrl &canvas = *window->m_canvas;
    ASSERT_EQ(canvas.m_scale, 0.25);
    window->OnFind();

    for (const QString &text : {QStringLiteral("Deep 19"), QStringLiteral("Leaf 0"),
                                QStringLiteral("Deep 10"), QStringLiteral("Leaf 20")}) {
        Type(*window, text);
        window->OnFindNext();
        const NodeIndex index = canvas.m_selectedIndex;
        ASSERT_EQ(window->m_findMatches, std::vector<NodeIndex>{index}) << text.toStdString();
        const CardRect &card = canvas.m_plan.nodes[static_cast<size_t>(index)].cardRect;
        const QRect view = canvas.contentsRect();
        // The card's corners map inside the canvas window.
        const auto mapX = [&](int x) {
            return static_cast<int>((x - canvas.m_scrollX) * canvas.m_scale);
        };
        const auto mapY = [&](int y) {
            return static_cast<int>((y - canvas.m_scrollY) * canvas.m_scale);
        };
        EXPECT_GE(mapX(card.left), 0) << text.toStdString();
        EXPECT_LE(mapX(card.right), view.width()) << text.toStdString();
        EXPECT_GE(mapY(card.top), 0) << text.toStdString();
        EXPECT_LE(mapY(card.bottom), view.height()) << text.toStdString();
        EXPECT_EQ(window->m_hScrollBar->value(), canvas.m_scrollX);
        EXPECT_EQ(window->m_vScrollBar->value(), canvas.m_scrollY);
    }
    // The last jump went back up from the deep end of the plan.
    EXPECT_GT(window->m_hScrollBar->value(), 0);
}

TEST(Find, ACardAlreadyInViewDoesNotScroll) {
    auto window = MakeShownWindow(1000, 700);
    LoadText(*window, WideAndDeepPlan());
    window->OnFind();
    Type(*window, QStringLiteral("Leaf 1"));
    window->OnFindNext(); // "Leaf 1", near the origin
    EXPECT_EQ(window->m_canvas->m_scrollX, 0);
    EXPECT_EQ(window->m_canvas->m_scrollY, 0);
}

} // namespace
