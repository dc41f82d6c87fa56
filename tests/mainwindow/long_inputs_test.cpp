// Inputs with very long lines and big texts: every node still has its tree item, labels
// are cut for showing, the report pane holds the whole text, the raw-text carrier gives
// memory back, and a load shows that it is working and cannot be started inside itself.
#include "analysis/node_report.h"
#include "bench/big_input_plans.h"
#include "bench/plan_generator.h"
#include "plan/plan_assembler.h"
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"
#include "textpane/CReportEdit.h"
#include "window_test_support.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace vendrel;
using namespace vendrel::test;

namespace {

constexpr size_t kTenMegabytes = 10'000'000;

// Calls a function for every event sent to the objects it is installed on.
class EventProbe : public QObject {
public:
    explicit EventProbe(std::function<void(QObject *, QEvent *)> seen) : m_seen(std::move(seen)) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        m_seen(watched, event);
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> m_seen;
};

// The items of a model, all levels.
size_t ItemCount(const QAbstractItemModel &model) {
    size_t count = 0;
    std::vector<QModelIndex> pending{QModelIndex()};
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        for (int row = 0; row < model.rowCount(parent); ++row) {
            ++count;
            pending.push_back(model.index(row, 0, parent));
        }
    }
    return count;
}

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
    ASSERT_EQ(window->Plan()->nodes.size(), 3u);
    ASSERT_EQ(window->Plan()->nodes[1].name().size(), 12 + kTenMegabytes);

    // Every node has its item; the long label is cut, the short ones are exact.
    const std::u16string tree = TreeAsText(*MainWindowTestAccess::Tree(*window)->model());
    EXPECT_EQ(std::count(tree.begin(), tree.end(), u'\n'), 3);
    const QModelIndex longItem = MainWindowTestAccess::TreeModel(*window)->IndexOfNode(1);
    const QString label = MainWindowTestAccess::TreeModel(*window)->data(longItem).toString();
    EXPECT_LT(label.size(), static_cast<qsizetype>(kMaxShownNameChars + 64));
    EXPECT_TRUE(label.endsWith(QStringLiteral("\u2026  [0.0 ms / rows=1]")));
    EXPECT_EQ(MainWindowTestAccess::TreeModel(*window)
                  ->data(MainWindowTestAccess::TreeModel(*window)->IndexOfNode(2))
                  .toString(),
              QStringLiteral("Seq Scan on t2  [0.0 ms / rows=1]"));

    ClickTreeItem(*window, 1);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), 1);
    EXPECT_EQ(MainWindowTestAccess::DetailEdit(*window)->GetWindowText(),
              BuildNodeReport(*window->Plan(), 1));
    MainWindowTestAccess::Tree(*window)->viewport()->repaint();
    MainWindowTestAccess::DetailEdit(*window)->viewport()->repaint();
}

TEST(LongInputs, TenMegabyteFilterLineIsReachableInTheReportPane) {
    auto window = MakeShownWindow();
    LoadText(*window, GenerateLongFilterPlan(kTenMegabytes));
    ASSERT_EQ(window->Plan()->nodes.size(), 2u);
    ClickTreeItem(*window, 1);
    CReportEdit &pane = *MainWindowTestAccess::DetailEdit(*window);
    ASSERT_EQ(pane.GetWindowText(), BuildNodeReport(*window->Plan(), 1));

    EXPECT_EQ(pane.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(pane.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(MainWindowTestAccess::AssessmentEdit(*window)->horizontalScrollBar()->isVisible());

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
    MainWindowTestAccess::RawEdit(*window)->SetWindowText(big);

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
                if (window->Plan()->nodes.empty())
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
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), 0);
    EXPECT_TRUE(MainWindowTestAccess::StatusText(*window)->text().contains(
        QStringLiteral("nodes parsed.")));
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QProgressDialog *>(top), nullptr);
}

// The progress window says what it reads: the file's name, or nothing more for a text;
// and it has no title bar to offer a minimise, maximise or close.
TEST(LongInputs, ProgressWindowSaysWhatItReadsAndHasNoTitleBarButtons) {
    const std::u16string big = GenerateLargePlan(5u * 1024 * 1024);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big-plan.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString::fromStdU16String(big).toUtf8());
    }
    struct Case {
        std::function<void(COrvantaDlg &)> load;
        QString label;
    };
    const Case cases[] = {
        {[&](COrvantaDlg &w) { w.OpenPlanFile(path); },
         QStringLiteral("読み込み中... big-plan.txt")},
        {[&](COrvantaDlg &w) { w.LoadPastedText(big); }, QStringLiteral("読み込み中...")},
        {[&](COrvantaDlg &w) { LoadText(w, big); }, QStringLiteral("読み込み中...")},
    };
    for (const Case &c : cases) {
        auto window = MakeShownWindow();
        std::set<QString> labels;
        Qt::WindowFlags flags;
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *progress = qobject_cast<QProgressDialog *>(top);
                    progress && progress->isVisible()) {
                    labels.insert(progress->labelText());
                    flags = progress->windowFlags();
                }
        });
        probe.start();
        c.load(*window);
        probe.stop();
        EXPECT_EQ(labels, std::set<QString>{c.label});
        EXPECT_EQ(flags, Qt::SplashScreen | Qt::CustomizeWindowHint);
        EXPECT_TRUE(MainWindowTestAccess::StatusText(*window)->text().contains(
            QStringLiteral("nodes parsed.")));
    }
}

// The tree and the canvas change together: whenever either is painted during and after a
// big load, both show the same plan, the tree fully expanded. Meanwhile the progress
// window goes on moving while the tree is built.
TEST(LongInputs, TreeAndCanvasChangeTogether) {
    auto window = MakeShownWindow();
    window->OnSample();
    QTest::qWait(20);
    struct Painted {
        size_t canvasNodes;
        size_t treeItems;
        bool expanded;
    };
    std::vector<Painted> painted;
    EventProbe paints([&](QObject *, QEvent *event) {
        if (event->type() == QEvent::Paint)
            painted.push_back({MainWindowTestAccess::Canvas(*window)->Plan().nodes.size(),
                               ItemCount(*MainWindowTestAccess::Tree(*window)->model()),
                               FullyExpanded(*MainWindowTestAccess::Tree(*window))});
    });
    MainWindowTestAccess::Canvas(*window)->installEventFilter(&paints);
    MainWindowTestAccess::Tree(*window)->viewport()->installEventFilter(&paints);
    std::set<int> progressWhileBuilding; // after the canvas has the plan
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *progress = qobject_cast<QProgressDialog *>(top);
                progress && progress->isVisible() &&
                MainWindowTestAccess::Canvas(*window)->Plan().nodes.size() > 10)
                progressWhileBuilding.insert(progress->value());
    });
    probe.start();
    // A tree of many branches, so that building it takes several steps.
    std::u16string wide = u"Append  (cost=0.00..1.00 rows=1 width=4)\n";
    while (wide.size() < 5u * 1024 * 1024)
        wide += u"  ->  Hash  (cost=0.00..1.00 rows=1 width=4)\n"
                u"        ->  Seq Scan on t  (cost=0.00..1.00 rows=1 width=4)\n";
    LoadText(*window, wide);
    probe.stop();
    QTest::qWait(20);
    const size_t nodes = window->Plan()->nodes.size();
    ASSERT_GT(nodes, 50000u);
    EXPECT_GE(progressWhileBuilding.size(), 3u);
    ASSERT_FALSE(painted.empty());
    for (const Painted &p : painted) {
        EXPECT_EQ(p.canvasNodes, p.treeItems);
        EXPECT_TRUE(p.expanded);
    }
    EXPECT_EQ(painted.back().treeItems, nodes);
}

// While a big load runs, nothing replaces the text it reads: a file or a text dropped,
// a file handed over, the sample, the paste dialog and the Open dialog are all refused
// before they change anything, and the status line says why. This includes a drop taken
// just before the load, whose file would otherwise come in halfway through it.
TEST(LongInputs, NothingReplacesTheTextWhileALoadRuns) {
    QTemporaryDir dir;
    const QString samplePath = dir.filePath(QStringLiteral("sample.plan"));
    {
        QFile file(samplePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString::fromStdU16String(std::u16string(SamplePlanText)).toUtf8());
    }
    auto window = MakeShownWindow();
    const QPoint at = MainWindowTestAccess::Canvas(*window)->geometry().center();
    const auto drop = [&](QMimeData &data) {
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &dropped);
        return enter.isAccepted() || dropped.isAccepted();
    };
    QMimeData sampleFile;
    sampleFile.setUrls({QUrl::fromLocalFile(samplePath)});
    QMimeData someText;
    someText.setText(QStringLiteral("Seq Scan on t  (cost=0.00..1.00 rows=1 width=4)"));

    MainWindowTestAccess::RawEdit(*window)->SetWindowText(GenerateLargePlan(5u * 1024 * 1024));
    const std::shared_ptr<const std::u16string> big =
        MainWindowTestAccess::RawEdit(*window)->SharedText();
    // Taken now; its load waits for the event loop, which the big load runs.
    ASSERT_TRUE(drop(sampleFile));

    int tries = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!MainWindowTestAccess::Loading(*window) || tries > 0)
            return;
        ++tries;
        EXPECT_FALSE(drop(sampleFile));
        EXPECT_FALSE(drop(someText));
        window->OpenPlanFile(samplePath); // as a second start hands a file over
        window->LoadPastedText(u"Result  (cost=0.00..0.01 rows=1 width=4)");
        window->OnSample();
        window->OnParse();
        window->OnOpen();
        EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->SharedText(), big);
        EXPECT_EQ(MainWindowTestAccess::StatusText(*window)->text(),
                  QStringLiteral("読み込み中です。終わってから、もう一度お試しください。"));
    });
    probe.start();
    ModalCatcher catcher;
    window->LoadPlanFromRawText();
    probe.stop();
    QTest::qWait(20);

    EXPECT_EQ(tries, 1);
    EXPECT_TRUE(catcher.Seen().empty()); // no dialog was opened, no box shown
    // The raw text is still the one the plan was read from.
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->SharedText(), big);
    EXPECT_EQ(window->Plan()->sharedSourceText(), big);
    ParsedPlan direct;
    std::u16string error;
    ASSERT_TRUE(ParsePlanText(*big, direct, error));
    EXPECT_EQ(window->Plan()->nodes.size(), direct.nodes.size());
    EXPECT_TRUE(MainWindowTestAccess::StatusText(*window)->text().contains(
        QStringLiteral("nodes parsed.")));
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
