// Inputs with very long lines and big texts: every node still has its tree item, labels
// are cut for showing, the report pane holds the whole text, the raw-text carrier gives
// memory back, and a load shows that it is working and cannot be started inside itself.
#include "analysis/node_report.h"
#include "bench/big_input_plans.h"
#include "bench/plan_generator.h"
#include "mainwindow/CReportEdit.h"
#include "plan/plan_assembler.h"
#include "window_test_support.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

using namespace vendrel;
using namespace vendrel::test;

namespace {

constexpr size_t kTenMegabytes = 10'000'000;

size_t LongestLine(const CReportEdit &pane) {
    size_t longest = 0;
    for (size_t line = 1; line < pane.LineCount(); ++line)
        if (pane.LineText(line).size() > pane.LineText(longest).size())
            longest = line;
    return longest;
}

} // namespace

TEST(LongInputs, TreeLabelsAreCutOnlyWhenTooLongToShow) {
    struct Case {
        size_t nameChars;
        bool cut;
    };
    const Case cases[] = {{1, false}, {kMaxShownNameChars, false}, {kMaxShownNameChars + 1, true}};
    for (const Case &c : cases) {
        PlanNode node = MakeNode(std::u16string(c.nameChars, u'x'));
        node.planRows = 7;
        const std::u16string shown = FormatShownTreeLabel(node);
        if (!c.cut) {
            EXPECT_EQ(shown, FormatTreeLabel(node));
            continue;
        }
        EXPECT_EQ(shown, std::u16string(kMaxShownNameChars, u'x') + u"\u2026  [推定rows=7]");
    }
    // A surrogate pair at the cut stays whole: it goes entirely.
    const PlanNode node =
        MakeNode(std::u16string(kMaxShownNameChars - 1, u'x') + u"\U0001F600tail");
    EXPECT_EQ(FormatShownTreeLabel(node),
              std::u16string(kMaxShownNameChars - 1, u'x') + u"\u2026  [推定rows=0]");
}

TEST(LongInputs, TenMegabyteNodeNameLoadsAndSelects) {
    auto window = MakeShownWindow();
    LoadText(*window, GenerateLongNamePlan(kTenMegabytes));
    ASSERT_EQ(window->m_plan.nodes.size(), 3u);
    ASSERT_EQ(window->m_plan.nodes[1].name().size(), 12 + kTenMegabytes);

    // Every node has its item; the long label is cut, the short ones are exact.
    const std::u16string tree = TreeAsText(*window->m_tree->model());
    EXPECT_EQ(std::count(tree.begin(), tree.end(), u'\n'), 3);
    const QModelIndex longItem = window->m_treeModel->IndexOfNode(1);
    const QString label = window->m_treeModel->data(longItem).toString();
    EXPECT_LT(label.size(), static_cast<qsizetype>(kMaxShownNameChars + 64));
    EXPECT_TRUE(label.endsWith(QStringLiteral("\u2026  [0.0 ms / rows=1]")));
    EXPECT_EQ(window->m_treeModel->data(window->m_treeModel->IndexOfNode(2)).toString(),
              QStringLiteral("Seq Scan on t2  [0.0 ms / rows=1]"));

    ClickTreeItem(*window, 1);
    EXPECT_EQ(window->m_canvas->SelectedIndex(), 1);
    EXPECT_EQ(window->m_detailEdit->GetWindowText(), BuildNodeReport(window->m_plan, 1));
    window->m_tree->viewport()->repaint();
    window->m_detailEdit->viewport()->repaint();
}

TEST(LongInputs, TenMegabyteFilterLineIsReachableInTheReportPane) {
    auto window = MakeShownWindow();
    LoadText(*window, GenerateLongFilterPlan(kTenMegabytes));
    ASSERT_EQ(window->m_plan.nodes.size(), 2u);
    ClickTreeItem(*window, 1);
    CReportEdit &pane = *window->m_detailEdit;
    ASSERT_EQ(pane.GetWindowText(), BuildNodeReport(window->m_plan, 1));

    EXPECT_EQ(pane.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(pane.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(window->m_assessmentEdit->horizontalScrollBar()->isVisible());

    // The Filter line is whole in the pane, and the caret walks to its end.
    const size_t filter = LongestLine(pane);
    const std::u16string_view line = pane.LineText(filter);
    ASSERT_GT(line.size(), kTenMegabytes);
    EXPECT_TRUE(line.ends_with(u"}'::integer[]))"));
    pane.setFocus();
    pane.SetCaretPos({filter, 0});
    QTest::keyClick(&pane, Qt::Key_End);
    EXPECT_EQ(pane.CaretPos().column, line.size());
    EXPECT_GT(pane.ScrollX(), 0);
    pane.viewport()->repaint();
}

TEST(LongInputs, BusyCursorIsRestoredAfterSuccessAndFailure) {
    auto window = MakeShownWindow();
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    LoadText(*window, GenerateLongNamePlan(10));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        ModalCatcher catcher;
        LoadText(*window, u"no plan here");
        EXPECT_EQ(catcher.Seen().size(), 1u);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A big load shows a wait cursor and a progress window while it runs, and a load started
// from inside it (here from a timer, the only thing that runs between its steps) is
// refused rather than run halfway through the first one.
TEST(LongInputs, BigLoadShowsProgressAndCannotBeReentered) {
    auto window = MakeShownWindow();
    const std::u16string big = GenerateLargePlan(5u * 1024 * 1024);
    window->m_rawEdit->SetWindowText(big);

    bool sawBusyCursor = false;
    int bestProgress = -1;
    std::set<int> valuesWhileParsing; // before the plan reaches the window
    bool reentered = false;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        sawBusyCursor |= cursor && cursor->shape() == Qt::WaitCursor;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *progress = qobject_cast<QProgressDialog *>(top);
                progress && progress->isVisible()) {
                bestProgress = std::max(bestProgress, progress->value());
                if (window->m_plan.nodes.empty())
                    valuesWhileParsing.insert(progress->value());
            }
        if (bestProgress >= 1 && !reentered) {
            reentered = true;
            window->LoadPlanFromRawText(); // must return at once
        }
    });
    probe.start();
    ModalCatcher catcher;
    window->LoadPlanFromRawText();
    probe.stop();

    EXPECT_TRUE(sawBusyCursor);
    EXPECT_GE(bestProgress, 3);
    // The bar moves, and the window is painted, during the parse itself.
    EXPECT_GE(valuesWhileParsing.size(), 3u);
    EXPECT_TRUE(reentered);
    EXPECT_TRUE(catcher.Seen().empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window->m_canvas->SelectedIndex(), 0);
    EXPECT_TRUE(window->m_statusText->text().contains(QStringLiteral("nodes parsed.")));
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QProgressDialog *>(top), nullptr);
}

TEST(LongInputs, RawTextCarrierSharesItsTextAndGivesMemoryBack) {
    CRawTextCarrier carrier;
    std::u16string big(20'000'000, u'x');
    carrier.SetWindowText(std::move(big));
    ASSERT_EQ(carrier.GetWindowText().size(), 20'000'000u);

    // A small text replaces the big one without keeping its room.
    carrier.SetWindowText(std::u16string_view(u"Result  (cost=0.00..0.01 rows=1 width=4)\n"));
    EXPECT_LT(carrier.GetWindowText().capacity(), 64u);
    std::u16string roomy = u"abc";
    roomy.reserve(1'000'000);
    carrier.SetWindowText(std::move(roomy));
    EXPECT_EQ(carrier.GetWindowText(), u"abc");
    EXPECT_LT(carrier.GetWindowText().capacity(), 64u);

    // A shared text is held, not copied; the old one is let go.
    const auto shared = std::make_shared<const std::u16string>(u"Limit\r\n");
    carrier.SetSharedText(shared);
    EXPECT_EQ(carrier.SharedText().get(), shared.get());
    EXPECT_EQ(&carrier.GetWindowText(), shared.get());
    const std::weak_ptr<const std::u16string> held = carrier.SharedText();
    carrier.SetWindowText(std::u16string_view(u"next"));
    EXPECT_EQ(held.use_count(), 1); // only `shared` keeps it now

    // Like the other setters it stops at a zero character.
    using namespace std::string_literals;
    carrier.SetSharedText(std::make_shared<const std::u16string>(u"ab\0cd"s));
    EXPECT_EQ(carrier.GetWindowText(), u"ab");
    carrier.SetSharedText(nullptr);
    EXPECT_TRUE(carrier.GetWindowText().empty());
}
