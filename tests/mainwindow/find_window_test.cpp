// Find in the main window: the floating box, going to matches as a card click does, the
// outlines of the matches, the status line, and the canvas scrolled to the match.
#include "mainwindow/COrvantaDlg.h"

#include "analysis/node_report.h"
#include "bench/big_input_plans.h"
#include "mainwindow/CFindBox.h"
#include "mainwindow/control_ids.h"
#include "textpane/CReportEdit.h"
#include "window_test_support.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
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
    return MainWindowTestAccess::StatusText(window)->text().toStdU16String();
}

std::vector<NodeIndex> Outlined(const COrvantaDlg &window) {
    std::vector<NodeIndex> outlined;
    for (NodeIndex i = 0; i < static_cast<NodeIndex>(window.Plan()->nodes.size()); ++i)
        if (MainWindowTestAccess::Canvas(window)->IsFindMatch(i))
            outlined.push_back(i);
    return outlined;
}

// Selected in every view: the canvas, the tree and the report pane.
void ExpectSelected(const COrvantaDlg &window, NodeIndex index) {
    EXPECT_EQ(MainWindowTestAccess::Canvas(window)->SelectedIndex(), index);
    EXPECT_EQ(MainWindowTestAccess::TreeModel(window)->NodeOfIndex(
                  MainWindowTestAccess::Tree(window)->currentIndex()),
              index);
    EXPECT_EQ(MainWindowTestAccess::DetailEdit(window)->GetWindowText(),
              BuildNodeReport(*window.Plan(), index));
}

std::unique_ptr<COrvantaDlg> SampleWindow() {
    auto window = MakeShownWindow();
    window->OnSample();
    return window;
}

void Type(COrvantaDlg &window, const QString &text) {
    MainWindowTestAccess::FindBox(window)->clear();
    QTest::keyClicks(MainWindowTestAccess::FindBox(window), text);
}

TEST(Find, OpensAFloatingBoxOverTheCanvasCornerThatMovesNoControl) {
    auto window = SampleWindow();
    std::map<QWidget *, QRect> before;
    for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        before[child] = child->geometry();

    window->OnFind();
    ASSERT_NE(MainWindowTestAccess::FindBox(*window), nullptr);
    EXPECT_TRUE(MainWindowTestAccess::FindBox(*window)->isVisible());
    EXPECT_TRUE(MainWindowTestAccess::FindBox(*window)->hasFocus() || !window->isActiveWindow());
    for (const auto &[child, rect] : before)
        EXPECT_EQ(child->geometry(), rect) << child->metaObject()->className();
    const QRect canvas = MainWindowTestAccess::Canvas(*window)->geometry();
    const QRect box = MainWindowTestAccess::FindBox(*window)->geometry();
    EXPECT_TRUE(canvas.contains(box));
    EXPECT_EQ(box.right(), canvas.right() - CFindBox::kInset);
    EXPECT_EQ(box.top(), canvas.top() + CFindBox::kInset);

    // It follows the canvas when the window is resized.
    ResizeClient(*window, 1000, 700);
    EXPECT_EQ(MainWindowTestAccess::FindBox(*window)->geometry().right(),
              MainWindowTestAccess::Canvas(*window)->geometry().right() - CFindBox::kInset);
}

TEST(Find, ReturnAndShiftReturnGoThroughTheMatchesInPlanOrderWrapping) {
    auto window = SampleWindow();
    window->OnFind();
    Type(*window, QStringLiteral("book"));
    EXPECT_EQ(MainWindowTestAccess::FindBox(*window)->Matches(), kBookMatches);
    EXPECT_EQ(Status(*window), u"検索: 6 件"); // the root is no match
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
        QTest::keyClick(MainWindowTestAccess::FindBox(*window), Qt::Key_Return, step.modifiers);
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

    QTest::keyClick(MainWindowTestAccess::FindBox(*window), Qt::Key_Escape);
    EXPECT_FALSE(MainWindowTestAccess::FindBox(*window)->isVisible());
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
    ASSERT_NE(MainWindowTestAccess::FindBox(*window), nullptr);
    ASSERT_TRUE(MainWindowTestAccess::FindBox(*window)->isVisible());
    QTest::keyClicks(MainWindowTestAccess::FindBox(*window), QStringLiteral("book"));
    QTest::keyClick(MainWindowTestAccess::FindBox(*window), Qt::Key_F3);
    ExpectSelected(*window, 1);
    QTest::keyClick(MainWindowTestAccess::FindBox(*window), Qt::Key_F3, Qt::ShiftModifier);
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
    const CPlanCanvasCtrl &canvas = *MainWindowTestAccess::Canvas(*window);
    ASSERT_EQ(canvas.Scale(), 0.25);
    window->OnFind();

    for (const QString &text : {QStringLiteral("Deep 19"), QStringLiteral("Leaf 0"),
                                QStringLiteral("Deep 10"), QStringLiteral("Leaf 20")}) {
        Type(*window, text);
        window->OnFindNext();
        const NodeIndex index = canvas.SelectedIndex();
        ASSERT_EQ(MainWindowTestAccess::FindBox(*window)->Matches(), std::vector<NodeIndex>{index})
            << text.toStdString();
        const CardRect &card = canvas.Plan().nodes[static_cast<size_t>(index)].cardRect;
        const QRect view = canvas.contentsRect();
        // The card's corners map inside the canvas window.
        const auto mapX = [&](int x) {
            return static_cast<int>((x - canvas.ScrollX()) * canvas.Scale());
        };
        const auto mapY = [&](int y) {
            return static_cast<int>((y - canvas.ScrollY()) * canvas.Scale());
        };
        EXPECT_GE(mapX(card.left), 0) << text.toStdString();
        EXPECT_LE(mapX(card.right), view.width()) << text.toStdString();
        EXPECT_GE(mapY(card.top), 0) << text.toStdString();
        EXPECT_LE(mapY(card.bottom), view.height()) << text.toStdString();
        EXPECT_EQ(MainWindowTestAccess::HScrollBar(*window)->value(), canvas.ScrollX());
        EXPECT_EQ(MainWindowTestAccess::VScrollBar(*window)->value(), canvas.ScrollY());
    }
    // The last jump went back up from the deep end of the plan.
    EXPECT_GT(MainWindowTestAccess::HScrollBar(*window)->value(), 0);
}

TEST(Find, ACardAlreadyInViewDoesNotScroll) {
    auto window = MakeShownWindow(1000, 700);
    LoadText(*window, WideAndDeepPlan());
    window->OnFind();
    Type(*window, QStringLiteral("Leaf 1"));
    window->OnFindNext(); // "Leaf 1", near the origin
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollX(), 0);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollY(), 0);
}

// The window point inside a node's card, from the canvas's own layout and mapping.
QPoint CardPoint(const COrvantaDlg &window, NodeIndex index) {
    const CPlanCanvasCtrl &canvas = *MainWindowTestAccess::Canvas(window);
    const CardRect &card = canvas.Plan().nodes[static_cast<size_t>(index)].cardRect;
    return canvas.ClientRect().topLeft() +
           QPoint(static_cast<int>((card.left + 40 - canvas.ScrollX()) * canvas.Scale()),
                  static_cast<int>((card.top + 40 - canvas.ScrollY()) * canvas.Scale()));
}

void ClickCard(COrvantaDlg &window, NodeIndex index) {
    const QPoint at = CardPoint(window, index);
    ASSERT_TRUE(MainWindowTestAccess::Canvas(window)->ClientRect().contains(at)) << index;
    QTest::mouseClick(MainWindowTestAccess::Canvas(window), Qt::LeftButton, {}, at);
}

void ChooseInTree(COrvantaDlg &window, NodeIndex index) {
    MainWindowTestAccess::Tree(window)->setCurrentIndex(
        MainWindowTestAccess::TreeModel(window)->IndexOfNode(index));
}

// After a jump to a match the count follows the selection, wherever it is made: the
// selected node's place among the matches, or only their number when it is none.
TEST(Find, TheCountFollowsTheSelectionMadeInAnyView) {
    auto window = SampleWindow();
    window->OnFind();
    Type(*window, QStringLiteral("book"));
    window->OnFindNext();
    ASSERT_EQ(Status(*window), u"検索: 1 / 6 件");

    const struct {
        bool onCanvas;
        NodeIndex node;
        const char16_t *status;
    } steps[] = {
        {true, 7, u"検索: 6 件"},     {false, 4, u"検索: 3 / 6 件"}, {false, 8, u"検索: 6 件"},
        {true, 9, u"検索: 6 / 6 件"}, {true, 3, u"検索: 6 件"},      {true, 2, u"検索: 2 / 6 件"},
        {false, 0, u"検索: 6 件"},
    };
    for (const auto &step : steps) {
        if (step.onCanvas)
            ClickCard(*window, step.node);
        else
            ChooseInTree(*window, step.node);
        ExpectSelected(*window, step.node);
        EXPECT_EQ(Status(*window), step.status) << step.node;
    }
    // Next goes on from the node chosen last.
    window->OnFindNext();
    ExpectSelected(*window, 1);
    EXPECT_EQ(Status(*window), u"検索: 1 / 6 件");
    window->CloseFind();
    EXPECT_EQ(Status(*window), kSampleStatus);
}

// A line written since the find's (here a load's) is not overwritten by a click; the
// next jump brings the count back, and it follows the selection again.
TEST(Find, ALineWrittenSinceStaysUntilTheNextJump) {
    auto window = SampleWindow();
    window->OnFind();
    Type(*window, QStringLiteral("scan"));
    window->OnFindNext();
    ASSERT_EQ(Status(*window), u"検索: 1 / 2 件");
    LoadText(*window, u"Hash Join  (cost=0.00..2.00 rows=1 width=4)\n"
                      u"  ->  Seq Scan on a  (cost=0.00..1.00 rows=1 width=4)\n"
                      u"  ->  Seq Scan on b  (cost=0.00..1.00 rows=1 width=4)\n");
    EXPECT_EQ(MainWindowTestAccess::FindBox(*window)->Matches(), (std::vector<NodeIndex>{1, 2}));
    ChooseInTree(*window, 2);
    EXPECT_EQ(Status(*window), u"3 nodes parsed.  ");
    window->OnFindNext();
    ExpectSelected(*window, 1); // the next match after the tree's choice, wrapping
    EXPECT_EQ(Status(*window), u"検索: 1 / 2 件");
    ChooseInTree(*window, 0);
    EXPECT_EQ(Status(*window), u"検索: 2 件");
}

TEST(Find, WithNoPlanLoadedNothingIsFound) {
    auto window = MakeShownWindow();
    window->OnFind();
    Type(*window, QStringLiteral("Limit"));
    EXPECT_EQ(Status(*window), u"見つかりません: Limit");
    EXPECT_TRUE(MainWindowTestAccess::FindBox(*window)->Matches().empty());
    window->OnFindNext();
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), -1);
    // A plan loaded while the box is open is searched at once.
    window->OnSample();
    EXPECT_EQ(MainWindowTestAccess::FindBox(*window)->Matches(), std::vector<NodeIndex>{0});
}

// Esc gives the focus back where Ctrl+F took it from, so that a key pressed next goes
// where the user left off, not to the first button.
TEST(Find, EscGivesTheFocusBackToTheControlThatHadIt) {
    auto window = SampleWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QWidget *const controls[] = {MainWindowTestAccess::Tree(*window),
                                 MainWindowTestAccess::DetailEdit(*window),
                                 MainWindowTestAccess::AssessmentEdit(*window)};
    for (QWidget *control : controls) {
        const char *name = control->metaObject()->className();
        control->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(control->hasFocus()) << name;
        QTest::keyClick(control, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(MainWindowTestAccess::FindBox(*window)->hasFocus()) << name;
        Type(*window, QStringLiteral("book"));
        // Going through the matches keeps the control to go back to.
        QTest::keyClick(MainWindowTestAccess::FindBox(*window), Qt::Key_Return);
        QTest::keyClick(MainWindowTestAccess::FindBox(*window), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(MainWindowTestAccess::FindBox(*window), Qt::Key_Escape);
        EXPECT_FALSE(MainWindowTestAccess::FindBox(*window)->isVisible()) << name;
        EXPECT_TRUE(control->hasFocus()) << name;
        EXPECT_EQ(QApplication::focusWidget(), control) << name;
    }

    // Chosen while the box stays open, another control is the one to go back to.
    MainWindowTestAccess::Tree(*window)->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(MainWindowTestAccess::Tree(*window), Qt::Key_F, Qt::ControlModifier);
    MainWindowTestAccess::DetailEdit(*window)->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(MainWindowTestAccess::FindBox(*window)->isVisible());
    QTest::keyClick(MainWindowTestAccess::DetailEdit(*window), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(MainWindowTestAccess::FindBox(*window), Qt::Key_Escape);
    EXPECT_TRUE(MainWindowTestAccess::DetailEdit(*window)->hasFocus());
}

// When the control that had the focus is hidden or disabled meanwhile, the focus goes
// to the canvas under the box (which takes the keys) rather than to a button that a
// Space would press.
TEST(Find, EscWithTheControlGoneLeavesNoButtonFocused) {
    auto window = SampleWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const std::function<void(QWidget *)> takeAway[] = {
        [](QWidget *control) { control->hide(); },
        [](QWidget *control) { control->setEnabled(false); },
    };
    for (const auto &away : takeAway) {
        MainWindowTestAccess::AssessmentEdit(*window)->setEnabled(true);
        MainWindowTestAccess::AssessmentEdit(*window)->show();
        MainWindowTestAccess::AssessmentEdit(*window)->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(MainWindowTestAccess::AssessmentEdit(*window), Qt::Key_F,
                        Qt::ControlModifier);
        ASSERT_TRUE(MainWindowTestAccess::FindBox(*window)->hasFocus());
        away(MainWindowTestAccess::AssessmentEdit(*window));
        QTest::keyClick(MainWindowTestAccess::FindBox(*window), Qt::Key_Escape);
        EXPECT_FALSE(MainWindowTestAccess::FindBox(*window)->isVisible());
        QWidget *focused = QApplication::focusWidget();
        EXPECT_EQ(qobject_cast<QPushButton *>(focused), nullptr)
            << (focused ? focused->metaObject()->className() : "none");
        EXPECT_EQ(window->focusWidget(), MainWindowTestAccess::Canvas(*window));
    }
}

// The box takes up to kMaxLength characters, so that typing never lags; a paste beyond
// it is cut, the status line says so, and the cut text is what is searched.
TEST(Find, APasteBeyondTheLengthLimitIsCutAndTheStatusLineSaysSo) {
    constexpr int kLimit = CFindBox::kMaxLength;
    constexpr char16_t kCutNotice[] = u"検索文字列が長すぎるため、先頭の 32767 文字で検索します";
    auto window = MakeShownWindow();
    LoadText(*window, GenerateLongNamePlan(kLimit + 10000));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->OnFind();
    QGuiApplication::clipboard()->setText(QString(kLimit + 5000, u'N'));
    QTest::keyClick(MainWindowTestAccess::FindBox(*window), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(MainWindowTestAccess::FindBox(*window)->text().size(), kLimit);
    EXPECT_EQ(Status(*window), kCutNotice);
    EXPECT_EQ(MainWindowTestAccess::FindBox(*window)->Matches(), std::vector<NodeIndex>{1});
    EXPECT_EQ(Outlined(*window), std::vector<NodeIndex>{1});
    QTest::keyClick(MainWindowTestAccess::FindBox(*window), Qt::Key_Return);
    ExpectSelected(*window, 1);
    EXPECT_EQ(Status(*window), u"検索: 1 / 1 件");

    // A key at the limit adds nothing, and says why.
    QTest::keyClick(MainWindowTestAccess::FindBox(*window), Qt::Key_End);
    QTest::keyClick(MainWindowTestAccess::FindBox(*window), Qt::Key_X);
    EXPECT_EQ(MainWindowTestAccess::FindBox(*window)->text().size(), kLimit);
    EXPECT_EQ(Status(*window), kCutNotice);
    QTest::keyClick(MainWindowTestAccess::FindBox(*window), Qt::Key_Backspace);
    EXPECT_EQ(Status(*window), u"検索: 1 / 1 件");
    window->CloseFind();
    EXPECT_EQ(Status(*window), u"3 nodes parsed.  ");
}

} // namespace
