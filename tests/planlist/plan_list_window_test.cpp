// Inputs of many plans in the window: the whole input is loaded as one text is, a plan
// list beside the window names every plan, and choosing, sorting and stepping show one
// plan alone in every view. The inputs are built as the reader hands them over, so the
// tests hold for whatever form the reader recognised.
#include "mainwindow/COrvantaDlg.h"

#include "analysis/node_report.h"
#include "analysis/root_assessment.h"
#include "formats/plan_input.h"
#include "mainwindow/CFindBox.h"
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"
#include "planlist/CPlanListWnd.h"
#include "planlist/plan_list_model.h"
#include "tests/mainwindow/window_test_support.h"
#include "tests/planlist/plan_list_test_access.h"
#include "textpane/CReportEdit.h"
#include "toolwindow/beside_owner.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// Three plans: the sample (10 nodes, 160.063 ms), one node in 9.5 ms, two in 1200.25 ms.
// Their times and counts sort differently as numbers than as texts.
constexpr char16_t kOneNode[] =
    u"Seq Scan on t  (cost=0.00..1.00 rows=1 width=4) (actual time=0.010..0.020 rows=1 loops=1)\r\n"
    u"Planning Time: 0.100 ms\r\n"
    u"Execution Time: 9.500 ms\r\n";
constexpr char16_t kTwoNodes[] =
    u"Hash  (cost=1.00..1.00 rows=5 width=4) (actual time=1.000..1200.000 rows=5 loops=1)\r\n"
    u"  ->  Seq Scan on u  (cost=0.00..1.00 rows=5 width=4) (actual time=0.010..0.500 rows=5 "
    u"loops=1)\r\n"
    u"Planning Time: 0.200 ms\r\n"
    u"Execution Time: 1200.250 ms\r\n";

struct Part {
    std::u16string_view text;
    std::u16string query;
};

std::vector<Part> ThreePlans() {
    return {
        {SamplePlanText, u"SELECT b.book_id, count(*)\nFROM rental r JOIN book b USING (book_id)"},
        {kOneNode, u"SELECT * FROM t"},
        {kTwoNodes, u""}};
}

// Puts `raw` into the carrier, as a command does, and loads the plans one after the other
// as the reader hands them over: their texts joined, each with its range.
void LoadPlans(COrvantaDlg &window, std::u16string_view raw, const std::vector<Part> &parts) {
    auto text = std::make_shared<std::u16string>();
    PlanInput input;
    for (const Part &part : parts) {
        PlanInputEntry entry;
        entry.begin = text->size();
        *text += part.text;
        entry.end = text->size();
        entry.queryText = part.query;
        input.plans.push_back(entry);
    }
    MainWindowTestAccess::RawEdit(window)->SetWindowText(raw.empty() ? std::u16string_view(*text)
                                                                     : raw);
    input.text =
        raw.empty() ? MainWindowTestAccess::RawEdit(window)->SharedText() : std::move(text);
    window.LoadPlanInput(std::move(input));
}

std::u16string Joined(const std::vector<Part> &parts) {
    std::u16string all;
    for (const Part &part : parts)
        all += part.text;
    return all;
}

std::u16string Status(const COrvantaDlg &window) {
    return MainWindowTestAccess::StatusText(window)->text().toStdU16String();
}

// The plan list's table and its rows, once the list is made.
QTableView *ListTable(const COrvantaDlg &window) {
    return PlanListTestAccess::Table(*MainWindowTestAccess::PlanList(window));
}

PlanListModel *ListModel(const COrvantaDlg &window) {
    return PlanListTestAccess::Model(*MainWindowTestAccess::PlanList(window));
}

std::u16string Cell(const COrvantaDlg &window, int row, int column) {
    const PlanListModel &model = *ListModel(window);
    return model.data(model.index(row, column)).toString().toStdU16String();
}

// The plan numbers in the list's order.
std::vector<int> ListedNumbers(const COrvantaDlg &window) {
    std::vector<int> numbers;
    for (int row = 0; row < ListModel(window)->rowCount(); ++row)
        numbers.push_back(
            std::stoi(std::string(QString::fromStdU16String(Cell(window, row, 0)).toStdString())));
    return numbers;
}

int CurrentListedNumber(const COrvantaDlg &window) {
    const QModelIndex current = ListTable(window)->currentIndex();
    return current.isValid() ? ListModel(window)->PlanOfRow(current.row()) + 1 : 0;
}

bool PlanEntriesInMenu(const COrvantaDlg &window) {
    for (QAction *menu : MainWindowTestAccess::MenuBar(window)->actions())
        for (QAction *item : menu->menu()->actions())
            if (item->text().startsWith(QStringLiteral("次のプラン")))
                return true;
    return false;
}

// The menu bar and the buttons, in the window's coordinates and on the screen.
QRect TopControls(const COrvantaDlg &window) {
    return MainWindowTestAccess::MenuBar(window)->geometry() |
           MainWindowTestAccess::OpenButton(window)->geometry() |
           MainWindowTestAccess::SampleButton(window)->geometry() |
           MainWindowTestAccess::ParseButton(window)->geometry();
}

QRect TopControlsOnScreen(const COrvantaDlg &window) {
    const QRect controls = TopControls(window);
    return QRect(window.mapToGlobal(controls.topLeft()), controls.size());
}

// The tip the list shows over the cell, or nothing.
QString TipOverCell(const COrvantaDlg &window, int row, int column) {
    QTableView *table = ListTable(window);
    QToolTip::hideText();
    (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000);
    const QPoint at = table->visualRect(table->model()->index(row, column)).center();
    QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(table->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

void ClickHeader(COrvantaDlg &window, int column) {
    QHeaderView *header = ListTable(window)->horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// What a plan alone looks like in a window of its own: the reference for a chosen plan.
struct Alone {
    std::u16string tree, status, assessment, report;
    size_t nodes;
};

Alone ShownAlone(std::u16string_view text) {
    auto window = MakeShownWindow();
    LoadText(*window, text);
    return {TreeAsText(*MainWindowTestAccess::Tree(*window)->model()), Status(*window),
            MainWindowTestAccess::AssessmentEdit(*window)->GetWindowText(),
            MainWindowTestAccess::DetailEdit(*window)->GetWindowText(),
            window->Plan()->nodes.size()};
}

void ExpectShowsAlone(const COrvantaDlg &window, std::u16string_view text) {
    const Alone alone = ShownAlone(text);
    EXPECT_EQ(TreeAsText(*MainWindowTestAccess::Tree(window)->model()), alone.tree);
    EXPECT_EQ(Status(window), alone.status);
    EXPECT_EQ(MainWindowTestAccess::AssessmentEdit(window)->GetWindowText(), alone.assessment);
    EXPECT_EQ(MainWindowTestAccess::DetailEdit(window)->GetWindowText(), alone.report);
    EXPECT_EQ(window.Plan()->nodes.size(), alone.nodes);
    EXPECT_EQ(MainWindowTestAccess::Canvas(window)->Plan().nodes.size(), alone.nodes);
    EXPECT_EQ(MainWindowTestAccess::Canvas(window)->SelectedIndex(), window.Plan()->rootIndex);
    EXPECT_EQ(MainWindowTestAccess::Canvas(window)->ScrollX(), 0);
    EXPECT_EQ(MainWindowTestAccess::Canvas(window)->ScrollY(), 0);
}

} // namespace

TEST(PlanList, ManyPlansLoadWholeAndAreListedBesideTheWindow) {
    auto window = MakeShownWindow();
    ModalCatcher catcher;
    const std::vector<Part> parts = ThreePlans();
    LoadPlans(*window, {}, parts);
    EXPECT_TRUE(catcher.Seen().empty());

    // The views show the whole input as a text load shows it: the last plan is the root.
    const Alone whole = ShownAlone(Joined(parts));
    EXPECT_EQ(TreeAsText(*MainWindowTestAccess::Tree(*window)->model()), whole.tree);
    EXPECT_EQ(Status(*window), whole.status);
    EXPECT_EQ(Status(*window),
              u"13 nodes parsed. Planning Time: 0.200 ms Execution Time: 1200.250 ms");

    ASSERT_NE(MainWindowTestAccess::PlanList(*window), nullptr);
    EXPECT_TRUE(MainWindowTestAccess::PlanList(*window)->isVisible());
    EXPECT_EQ(MainWindowTestAccess::PlanList(*window)->windowTitle(), QStringLiteral("プラン一覧"));
    // Beside the window, as far as the screen lets it be, and never off the screen.
    EXPECT_TRUE(MainWindowTestAccess::PlanList(*window)->screen()->availableGeometry().contains(
        MainWindowTestAccess::PlanList(*window)->frameGeometry()));
    EXPECT_FALSE(MainWindowTestAccess::PlanList(*window)->frameGeometry().intersects(
        TopControlsOnScreen(*window)));
    QAbstractItemModelTester tester(ListModel(*window),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::vector<std::vector<std::u16string>> expected = {
        {u"1", u"160.063", u"10", u"Limit", u"SELECT b.book_id, count(*)"},
        {u"2", u"9.500", u"1", u"Seq Scan on t", u"SELECT * FROM t"},
        {u"3", u"1200.250", u"2", u"Hash", u""}};
    ASSERT_EQ(ListModel(*window)->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < PlanListModel::kColumnCount; ++column)
            EXPECT_EQ(Cell(*window, row, column), expected[row][column]) << row << "," << column;
    EXPECT_EQ(CurrentListedNumber(*window), 3);
    EXPECT_TRUE(PlanEntriesInMenu(*window));

    // A single plan after that: nothing of the list is left, the menu is as it was.
    LoadText(*window, SamplePlanText);
    EXPECT_FALSE(MainWindowTestAccess::PlanList(*window)->isVisible());
    EXPECT_FALSE(PlanEntriesInMenu(*window));
    EXPECT_EQ(MainWindowTestAccess::MenuBar(*window)->actions()[1]->menu()->actions().size(), 3);
}

TEST(PlanList, SinglePlanShowsNothingOfTheList) {
    auto window = MakeShownWindow();
    LoadText(*window, SamplePlanText);
    EXPECT_EQ(MainWindowTestAccess::PlanList(*window), nullptr);
    EXPECT_FALSE(PlanEntriesInMenu(*window));
    // One plan handed over as a list of one is the same.
    LoadPlans(*window, {}, {{kTwoNodes, u"SELECT 1"}});
    EXPECT_EQ(MainWindowTestAccess::PlanList(*window), nullptr);
    EXPECT_EQ(Status(*window),
              u"2 nodes parsed. Planning Time: 0.200 ms Execution Time: 1200.250 ms");
}

TEST(PlanList, ChoosingAPlanShowsItAloneInEveryView) {
    auto window = MakeShownWindow();
    const std::vector<Part> parts = ThreePlans();
    LoadPlans(*window, {}, parts);
    ASSERT_NE(MainWindowTestAccess::PlanList(*window), nullptr);

    // A click on the first row.
    QTableView *table = ListTable(*window);
    const QRect first = table->visualRect(ListModel(*window)->index(0, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, first.center());
    ExpectShowsAlone(*window, SamplePlanText);
    EXPECT_EQ(TreeAsText(*MainWindowTestAccess::Tree(*window)->model()), kSampleTree);
    EXPECT_EQ(CurrentListedNumber(*window), 1);

    // Choosing from code, then a node of that plan from the tree: the views stay on it.
    ASSERT_TRUE(window->ChoosePlan(1));
    ExpectShowsAlone(*window, kOneNode);
    ASSERT_TRUE(window->ChoosePlan(0));
    ClickTreeItem(*window, 8);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), 8);
    EXPECT_EQ(MainWindowTestAccess::DetailEdit(*window)->GetWindowText(),
              BuildNodeReport(*window->Plan(), 8));

    // Out of range: nothing changes.
    EXPECT_FALSE(window->ChoosePlan(3));
    EXPECT_FALSE(window->ChoosePlan(-1));
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), 8);
    // The carrier keeps the whole input as given.
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), Joined(parts));
}

TEST(PlanList, EveryColumnSortsNumbersAsNumbers) {
    auto window = MakeShownWindow();
    LoadPlans(*window, {}, ThreePlans());
    ASSERT_NE(MainWindowTestAccess::PlanList(*window), nullptr);
    struct Case {
        int column;
        std::vector<int> ascending;
    };
    // Times 160.063, 9.5, 1200.25; nodes 10, 1, 2; roots Limit, Seq Scan, Hash; queries
    // "SELECT b...", "SELECT *", "".
    const Case cases[] = {{PlanListModel::kDuration, {2, 1, 3}},
                          {PlanListModel::kNodes, {2, 3, 1}},
                          {PlanListModel::kRoot, {3, 1, 2}},
                          {PlanListModel::kQuery, {3, 2, 1}},
                          {PlanListModel::kNumber, {1, 2, 3}}};
    for (const Case &c : cases) {
        ClickHeader(*window, c.column);
        if (ListTable(*window)->horizontalHeader()->sortIndicatorOrder() != Qt::AscendingOrder)
            ClickHeader(*window, c.column);
        EXPECT_EQ(ListedNumbers(*window), c.ascending) << c.column;
        ClickHeader(*window, c.column);
        EXPECT_EQ(ListedNumbers(*window),
                  std::vector<int>(c.ascending.rbegin(), c.ascending.rend()))
            << c.column;
        // The current plan stays marked wherever its row went.
        EXPECT_EQ(CurrentListedNumber(*window), 3);
    }
    // Sorting chose nothing: the whole input is still shown.
    EXPECT_EQ(window->Plan()->nodes.size(), 13u);

    // The slowest first is one click away, and a new input keeps the list's order.
    ClickHeader(*window, PlanListModel::kDuration);
    if (ListTable(*window)->horizontalHeader()->sortIndicatorOrder() != Qt::DescendingOrder)
        ClickHeader(*window, PlanListModel::kDuration);
    EXPECT_EQ(ListedNumbers(*window), (std::vector<int>{3, 1, 2}));
    LoadPlans(*window, {}, ThreePlans());
    EXPECT_EQ(ListedNumbers(*window), (std::vector<int>{3, 1, 2}));
}

TEST(PlanList, KeysAndMenuStepThroughTheListInItsOrder) {
    auto window = MakeShownWindow();
    LoadPlans(*window, {}, ThreePlans());
    ASSERT_NE(MainWindowTestAccess::PlanList(*window), nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // From the last plan, which a load shows, back to the first; no step past the ends.
    QTest::keyClick(window.get(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window->Plan()->nodes.size(), 13u);
    QTest::keyClick(window.get(), Qt::Key_PageUp, Qt::ControlModifier);
    ExpectShowsAlone(*window, kOneNode);
    EXPECT_EQ(CurrentListedNumber(*window), 2);
    QTest::keyClick(window.get(), Qt::Key_PageUp, Qt::ControlModifier);
    ExpectShowsAlone(*window, SamplePlanText);
    QTest::keyClick(window.get(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(CurrentListedNumber(*window), 1);
    QTest::keyClick(window.get(), Qt::Key_PageDown, Qt::ControlModifier);
    ExpectShowsAlone(*window, kOneNode);

    // In the list's order once sorted: by time, 2 (9.5) -> 1 (160) -> 3 (1200).
    ClickHeader(*window, PlanListModel::kDuration);
    if (ListTable(*window)->horizontalHeader()->sortIndicatorOrder() != Qt::AscendingOrder)
        ClickHeader(*window, PlanListModel::kDuration);
    window->OnNextPlan();
    EXPECT_EQ(CurrentListedNumber(*window), 1);
    window->OnNextPlan();
    EXPECT_EQ(CurrentListedNumber(*window), 3);
    ExpectShowsAlone(*window, kTwoNodes);

    // The keys work in the list window too.
    MainWindowTestAccess::PlanList(*window)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainWindowTestAccess::PlanList(*window)));
    QTest::keyClick(ListTable(*window), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(CurrentListedNumber(*window), 1);
    ExpectShowsAlone(*window, SamplePlanText);

    // The menu entries, and the list brought back after the user closed it.
    MainWindowTestAccess::PlanList(*window)->close();
    EXPECT_FALSE(MainWindowTestAccess::PlanList(*window)->isVisible());
    QList<QAction *> entries;
    for (QAction *item : MainWindowTestAccess::MenuBar(*window)->actions()[1]->menu()->actions())
        entries.push_back(item);
    ASSERT_EQ(entries.size(), 7);
    EXPECT_TRUE(entries[3]->isSeparator());
    EXPECT_EQ(entries[4]->text(), QStringLiteral("前のプラン(&R)\tCtrl+PgUp"));
    EXPECT_EQ(entries[5]->text(), QStringLiteral("次のプラン(&X)\tCtrl+PgDown"));
    EXPECT_EQ(entries[6]->text(), QStringLiteral("プラン一覧(&L)"));
    entries[5]->trigger();
    EXPECT_EQ(CurrentListedNumber(*window), 3);
    entries[6]->trigger();
    EXPECT_TRUE(MainWindowTestAccess::PlanList(*window)->isVisible());
}

// A structured input: the carrier keeps what the user gave, the views show the rendering.
TEST(PlanList, TheRawTextStaysTheInputAsGiven) {
    auto window = MakeShownWindow();
    const std::u16string given = u"[{\"Plan\": \"as the user pasted it\"}, {\"Plan\": \"...\"}]";
    LoadPlans(*window, given, {{kOneNode, u""}, {kTwoNodes, u""}});
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), given);
    EXPECT_EQ(window->Plan()->nodes.size(), 3u);
    ASSERT_TRUE(window->ChoosePlan(0));
    ExpectShowsAlone(*window, kOneNode);
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), given);
}

TEST(PlanList, InputTheReaderCannotReadKeepsTheLoadedPlan) {
    auto window = MakeShownWindow();
    LoadPlans(*window, {}, ThreePlans());
    ASSERT_TRUE(window->ChoosePlan(0));
    ClickTreeItem(*window, 8);
    const std::u16string tree = TreeAsText(*MainWindowTestAccess::Tree(*window)->model());

    ModalCatcher catcher;
    PlanInput bad;
    bad.error = u"JSON: 3 行 7 列で読み込みを止めました。";
    window->LoadPlanInput(bad);
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(catcher.Seen()[0].text.toStdU16String(), bad.error);
    EXPECT_EQ(catcher.Seen()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(catcher.Seen()[0].title, QStringLiteral("Vendrel"));
    EXPECT_EQ(Status(*window), bad.error);
    EXPECT_EQ(TreeAsText(*MainWindowTestAccess::Tree(*window)->model()), tree);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), 8);
    // The list of the loaded input stays and still works.
    EXPECT_TRUE(MainWindowTestAccess::PlanList(*window)->isVisible());
    ASSERT_TRUE(window->ChoosePlan(1));
    ExpectShowsAlone(*window, kOneNode);
}

// Malformed structured inputs through the reader, as 開く, a paste or a drop bring them:
// each gets a warning box (the reader's message, or the parser's for a text the reader
// passes on) and the loaded plan stays.
TEST(PlanList, MalformedStructuredInputsKeepTheLoadedPlan) {
    const std::u16string_view cases[] = {
        u"[{\"Plan\": {\"Node Type\": \"Seq Scan\", \"Total Cost\": 1.0",
        u"[{\"Plan\": {\"Node Type\": \"Seq Scan\",, }}]",
        u"{\"not\": \"an explain document\"}",
        u"                QUERY PLAN\n-----------------------------\n [                        +\n "
        u"  {                      +\n     \"Plan\": {           +\n(1 row)\n",
        u"- Plan:\n    Node Type: \"Seq Scan\"\n   Total Cost: [1.0\n",
        u"<explain xmlns=\"http://www.postgresql.org/2009/explain\">\n  <Query>\n    <Plan>\n",
        u"<explain "
        u"xmlns=\"http://www.postgresql.org/2009/explain\"><Query></Plan></Query></explain>",
    };
    auto window = MakeShownWindow();
    LoadText(*window, SamplePlanText);
    ClickTreeItem(*window, 8);
    for (const std::u16string_view text : cases) {
        SCOPED_TRACE(QString::fromStdU16String(std::u16string(text)).toStdString());
        const PlanInput read = ReadPlanInput(std::make_shared<const std::u16string>(text));
        ParsedPlan unused;
        std::u16string parseError;
        const std::u16string expected = !read.error.empty() ? read.error
                                        : ParsePlanText(read.text, unused, parseError)
                                            ? std::u16string()
                                            : parseError;
        ASSERT_FALSE(expected.empty());
        ModalCatcher catcher;
        LoadText(*window, text);
        ASSERT_EQ(catcher.Seen().size(), 1u);
        EXPECT_EQ(catcher.Seen()[0].text.toStdU16String(), expected);
        EXPECT_EQ(catcher.Seen()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(TreeAsText(*MainWindowTestAccess::Tree(*window)->model()), kSampleTree);
        EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), 8);
        EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), text);
    }
}

// A log of which some entries cannot be read shows the others and says how many it left out.
TEST(PlanList, ALogWithAnUnreadableEntryShowsTheOthersAndSaysSo) {
    const std::u16string log =
        u"2026-12-16 17:28:23 UTC [1] LOG:  duration: 1.000 ms  plan:\n"
        u"\tQuery Text: SELECT 1\n"
        u"\tResult  (cost=0.00..0.01 rows=1 width=4) (actual time=0.001..0.001 rows=1 "
        u"loops=1)\n"
        u"2026-12-16 17:28:24 UTC [1] LOG:  duration: 2.000 ms  plan:\n"
        u"\t{\n"
        u"\t  \"Query Text\": \"SELECT 2\",\n"
        u"\t  \"Plan\": {\n"
        u"\t    \"Node Type\": \"Res\n";
    auto window = MakeShownWindow();
    ModalCatcher catcher;
    LoadText(*window, log);
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_TRUE(catcher.Seen()[0].text.startsWith(
        QStringLiteral("ログの auto_explain 項目のうち 1 件を読めませんでした。")))
        << catcher.Seen()[0].text.toStdString();
    EXPECT_EQ(catcher.Seen()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(window->Plan()->nodes.size(), 1u);
    EXPECT_EQ(window->Plan()->nodes[0].name(), u"Result");
}

// Find follows the plan shown: its matches are the chosen plan's nodes only.
TEST(PlanList, FindSearchesThePlanShown) {
    auto window = MakeShownWindow();
    LoadPlans(*window, {}, ThreePlans());
    window->OnFind();
    ASSERT_NE(MainWindowTestAccess::FindBox(*window), nullptr);
    QTest::keyClicks(MainWindowTestAccess::FindBox(*window), QStringLiteral("seq scan"));
    const auto outlined = [&] {
        std::vector<NodeIndex> nodes;
        for (NodeIndex i = 0; i < static_cast<NodeIndex>(window->Plan()->nodes.size()); ++i)
            if (MainWindowTestAccess::Canvas(*window)->IsFindMatch(i))
                nodes.push_back(i);
        return nodes;
    };
    EXPECT_EQ(outlined(), (std::vector<NodeIndex>{7, 9, 10, 12}));
    ASSERT_TRUE(window->ChoosePlan(1));
    EXPECT_EQ(outlined(), (std::vector<NodeIndex>{0}));
    ASSERT_TRUE(window->ChoosePlan(0));
    EXPECT_EQ(outlined(), (std::vector<NodeIndex>{7, 9}));
    // As after a load, the status line gives the plan's figures, not the count.
    EXPECT_EQ(Status(*window),
              u"10 nodes parsed. Planning Time: 3.333 ms Execution Time: 160.063 ms");
}

// A JSON file is read from its bytes; the carrier still holds the text as the file gave it
// (its mark taken off), which the paste dialog shows. A file with a zero character is read
// the usual way: the carrier, and so the reading, stops there.
TEST(PlanList, AStructuredFileOpensWithItsTextAsGiven) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::u16string json =
        u"[{\"Query Text\": \"select '\u00e9'\", \"Plan\": {\"Node Type\": \"Result\", "
        u"\"Startup Cost\": 0.00, \"Total Cost\": 0.01, \"Plan Rows\": 1, \"Plan Width\": 4}},"
        u"\n {\"Plan\": {\"Node Type\": \"Limit\", \"Startup Cost\": 0.00, \"Total Cost\": 0.01, "
        u"\"Plan Rows\": 1, \"Plan Width\": 4, \"Plans\": [{\"Node Type\": \"Result\", "
        u"\"Parent Relationship\": \"Outer\", \"Startup Cost\": 0.00, \"Total Cost\": 0.01, "
        u"\"Plan Rows\": 1, \"Plan Width\": 4}]}}]\n";
    const auto write = [&dir](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray utf8 = QString::fromStdU16String(json).toUtf8();
    auto window = MakeShownWindow();
    window->OpenPlanFile(write(QStringLiteral("plans.json"), "\xEF\xBB\xBF" + utf8));
    EXPECT_EQ(window->Plan()->nodes.size(), 3u);
    ASSERT_NE(MainWindowTestAccess::PlanList(*window), nullptr);
    EXPECT_EQ(ListModel(*window)->rowCount(), 2);
    EXPECT_EQ(Status(*window), u"3 nodes parsed.  ");
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), json);

    window->OpenPlanFile(write(QStringLiteral("zero.json"), utf8 + '\0' + "[{\"Plan\": 5}]"));
    EXPECT_EQ(window->Plan()->nodes.size(), 3u);
    EXPECT_EQ(Status(*window), u"3 nodes parsed.    NUL 文字 (行 3) で読み込みを止めました。");
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), json);
}

// Where the list first opens on the screens the program is used on, without and with a
// window manager's frame (openbox's: a pixel at the sides, a 22-pixel title bar, 5 at the
// foot), for the main window as it opens there (centred, 1470 x 1050 at most) and for a
// smaller one: beside the window where the screen has room, else over it but below its
// menu bar and buttons; on the screen either way.
TEST(PlanList, OpensBesideTheWindowOrBelowItsButtons) {
    const QMargins openbox(1, 22, 1, 5);
    struct Case {
        QSize screen;
        QMargins frame;
        QSize client; // the main window's
        int beside;   // 1 right of it, -1 left of it, 0 over it
    };
    const Case cases[] = {
        {{1366, 768}, {}, {1366, 768}, 0},      {{1366, 768}, openbox, {1364, 741}, 0},
        {{1920, 1080}, {}, {1470, 1050}, 0},    {{1920, 1080}, openbox, {1470, 1050}, 0},
        {{1920, 1080}, openbox, {700, 500}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.width() << "x" << c.screen.height() << ", "
                                        << c.client.width() << "x" << c.client.height());
        auto window = MakeShownWindow();
        window->resize(c.client);
        ASSERT_EQ(window->size(), c.client);
        const QRect area(QPoint(0, 0), c.screen);
        QRect ownerFrame(QPoint(0, 0), c.client.grownBy(c.frame));
        ownerFrame.moveCenter(area.center());
        const QRect ownerClient = ownerFrame.marginsRemoved(c.frame);
        const QRect keepClear = TopControls(*window).translated(ownerClient.topLeft());

        const QRect client =
            BesideOwnerPlacement(ownerFrame, ownerClient, keepClear, c.frame, area);
        const QRect frame = client.marginsAdded(c.frame);
        EXPECT_TRUE(area.contains(frame));
        EXPECT_FALSE(frame.intersects(keepClear));
        EXPECT_EQ(client.width(), 560);
        if (c.beside != 0) {
            EXPECT_FALSE(frame.intersects(ownerFrame));
            EXPECT_EQ(c.beside > 0 ? frame.left() : frame.right(),
                      c.beside > 0 ? ownerFrame.right() + 1 : ownerFrame.left() - 1);
            EXPECT_EQ(client.top(), ownerClient.top());
            EXPECT_EQ(client.height(), ownerClient.height());
        } else {
            // At the window's right edge, 8 pixels below the buttons, down to its foot.
            EXPECT_EQ(frame.right(), ownerFrame.right());
            EXPECT_EQ(frame.top(), keepClear.bottom() + 9);
            EXPECT_EQ(client.bottom(), ownerClient.bottom());
        }
    }
    // Room on the left only: there.
    const QRect area(0, 0, 1920, 1080);
    const QRect ownerClient(1000, 100, 900, 700);
    const QRect client =
        BesideOwnerPlacement(ownerClient, ownerClient, QRect(1500, 100, 300, 40), {}, area);
    EXPECT_EQ(client, QRect(440, 100, 560, 700));
}

// Esc closes the list; the menu brings it back.
TEST(PlanList, EscClosesTheList) {
    auto window = MakeShownWindow();
    LoadPlans(*window, {}, ThreePlans());
    ASSERT_NE(MainWindowTestAccess::PlanList(*window), nullptr);
    MainWindowTestAccess::PlanList(*window)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainWindowTestAccess::PlanList(*window)));
    ListTable(*window)->setFocus();
    QTest::keyClick(ListTable(*window), Qt::Key_Escape);
    EXPECT_FALSE(MainWindowTestAccess::PlanList(*window)->isVisible());
    window->OnShowPlanList();
    EXPECT_TRUE(MainWindowTestAccess::PlanList(*window)->isVisible());
}

// A click on a header shows the new order from its first row, wherever the list was
// scrolled to (a load scrolls it to the last plan, which it shows).
TEST(PlanList, SortingShowsTheFirstRows) {
    auto window = MakeShownWindow();
    std::vector<Part> parts(200, Part{kOneNode, u"SELECT 1"});
    parts[150] = {kTwoNodes, u"SELECT 2"};
    LoadPlans(*window, {}, parts);
    ASSERT_NE(MainWindowTestAccess::PlanList(*window), nullptr);
    QTableView *table = ListTable(*window);
    for (const int column : {PlanListModel::kNodes, PlanListModel::kNodes, PlanListModel::kQuery}) {
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        ASSERT_GT(table->verticalScrollBar()->value(), 0);
        ClickHeader(*window, column);
        EXPECT_EQ(table->verticalScrollBar()->value(), 0) << column;
        EXPECT_EQ(table->rowAt(0), 0) << column;
    }
}

// A cell shows its text on one line, and the query column the query's first line; where
// that leaves something out, the whole shows as a tip: the query's first ten lines, each
// cut at 200 characters.
TEST(PlanList, CutOffCellsShowTheWholeAsATip) {
    const std::u16string longLine(300, u'x');
    std::u16string twelveLines;
    for (int line = 1; line <= 12; ++line)
        twelveLines += u"line " + std::u16string(1, u'a' + line - 1) + u"\n";
    struct Case {
        std::u16string query;
        QString tip; // empty: none
    };
    const Case cases[] = {
        {u"SELECT * FROM t", {}},
        {u"SELECT a,\n       b\r\nFROM t", QStringLiteral("SELECT a,\n       b\nFROM t")},
        {u"\n\n  SELECT 1\n\n", QStringLiteral("  SELECT 1")},
        {longLine, QString(200, u'x') + QChar(0x2026)},
        {twelveLines, QStringLiteral("line a\nline b\nline c\nline d\nline e\nline f\nline "
                                     "g\nline h\nline i\nline j\n\u2026")},
    };
    std::vector<Part> parts;
    for (const Case &c : cases)
        parts.push_back({kOneNode, c.query});
    auto window = MakeShownWindow(900, 600);
    LoadPlans(*window, {}, parts);
    ASSERT_NE(MainWindowTestAccess::PlanList(*window), nullptr);
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        SCOPED_TRACE(row);
        const QString tip = TipOverCell(*window, row, PlanListModel::kQuery);
        EXPECT_EQ(tip,
                  cases[row].tip.isEmpty() ? QString() : Qt::convertFromPlainText(cases[row].tip));
        // A number is never cut off.
        EXPECT_TRUE(TipOverCell(*window, row, PlanListModel::kNumber).isEmpty());
    }
    // A root name wider than its column.
    QTableView *table = ListTable(*window);
    table->setColumnWidth(PlanListModel::kRoot, 20);
    EXPECT_EQ(TipOverCell(*window, 0, PlanListModel::kRoot),
              Qt::convertFromPlainText(QStringLiteral("Seq Scan on t")));
}
