// Server logs in the window: a log opens as a log (every destination, gzip, a folder of a
// rotated set), is indexed on a thread that Cancel stops without touching what was shown,
// and its entries are listed, sorted, filtered and shown one at a time. The logs are the
// real fixture logs of PostgreSQL 15 (six entries: three queries, each as text and JSON).
#include "mainwindow/COrvantaDlg.h"

#include "loglist/CLogListWnd.h"
#include "loglist/log_index_loader.h"
#include "loglist/log_list_model.h"
#include "loglist/log_load_progress.h"
#include "loglist/query_group_model.h"
#include "logs/query_groups.h"
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"
#include "tests/loglist/log_list_test_access.h"
#include "tests/mainwindow/main_window_test_access.h"
#include "tests/mainwindow/window_test_support.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// Drives a real main window with fixture and generated logs and reads the results back through the
// test access classes. A load runs on its own thread: the tests either use OpenFileAndWait, or
// open the file, put a QSignalSpy on the loader's Finished signal and wait for it. Message boxes
// and dialogs are taken by a ModalCatcher, which has to exist before the step that raises them.
// Helpers that go through List need a loaded log, since the window has no list before that.
const QString kFixtures = QStringLiteral(VENDREL_LOG_FIXTURES);
const QString kServerLog = kFixtures + QStringLiteral("/captures/pg15_prefix_m/server.log");

std::u16string Status(const COrvantaDlg &window) {
    return MainWindowTestAccess::StatusText(window)->text().toStdU16String();
}

// LogList is null until a log has been loaded, so it must not be dereferenced earlier; a test that
// has to know compares the pointer itself.
CLogListWnd &List(const COrvantaDlg &window) {
    return *MainWindowTestAccess::LogList(window);
}

LogListModel &Model(const COrvantaDlg &window) {
    return *LogListTestAccess::Model(List(window));
}

QString Cell(const COrvantaDlg &window, int row, int column) {
    return Model(window).data(Model(window).index(row, column)).toString();
}

// The entries' numbers in the list's order.
std::vector<int> Listed(const COrvantaDlg &window) {
    // Rows are read in the model's current order, so the result shows sorting and filtering at
    // once: with a filter for customers it is 1, 2.
    std::vector<int> numbers;
    for (int row = 0; row < Model(window).rowCount(); ++row)
        numbers.push_back(Cell(window, row, LogListModel::kNumber).toInt());
    return numbers;
}

int CurrentNumber(const COrvantaDlg &window) {
    const QModelIndex current = LogListTestAccess::Table(List(window))->currentIndex();
    return current.isValid() ? Cell(window, current.row(), LogListModel::kNumber).toInt() : -1;
}

// The click goes to the viewport because that is the widget which receives a table's mouse events,
// and visualRect is in its coordinates. The row is a position in the list as sorted and filtered,
// not an entry number.
void ClickRow(const COrvantaDlg &window, int row) {
    QTableView *table = LogListTestAccess::Table(List(window));
    const QRect cell = table->visualRect(Model(window).index(row, LogListModel::kNumber));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

void ClickHeader(QTableView &table, int column) {
    QHeaderView *header = table.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
}

std::u16string RawText(const COrvantaDlg &window) {
    return std::u16string(MainWindowTestAccess::RawEdit(window)->GetWindowText());
}

// A stderr log of `copies` times the fixture log, for loads that must still run.
QString WriteBigLog(const QTemporaryDir &dir, int copies) {
    // 8000 copies come to about 90 MB, so one is about 11 KB. Both files are closed, and the
    // written one flushed, when the function returns, so callers can open the path at once.
    QFile source(kServerLog);
    EXPECT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const QString path = dir.filePath(QStringLiteral("big.log"));
    QFile big(path);
    EXPECT_TRUE(big.open(QIODevice::WriteOnly));
    for (int k = 0; k < copies; ++k)
        big.write(bytes);
    return path;
}

} // namespace

TEST(LogWindow, EveryDestinationAndGzipOpensAsALogWithItsEntriesListed) {
    const QStringList logs = {
        kServerLog,
        kFixtures + QStringLiteral("/captures/pg15_prefix_m/server.csv"),
        kFixtures + QStringLiteral("/captures/pg15_prefix_m/server.json"),
        kFixtures + QStringLiteral("/derived/pg15_prefix_m.log.gz"),
        kFixtures + QStringLiteral("/derived/pg15_prefix_m.csv.gz"),
        kFixtures + QStringLiteral("/derived/pg15_prefix_m.json.gz"),
    };
    for (const QString &log : logs) {
        SCOPED_TRACE(log.toStdString());
        auto window = MakeShownWindow();
        ModalCatcher catcher;
        OpenFileAndWait(*window, log);
        EXPECT_TRUE(catcher.Seen().empty());
        ASSERT_NE(MainWindowTestAccess::LogList(*window), nullptr);
        EXPECT_TRUE(List(*window).isVisible());
        // The tester stays attached until the iteration ends and watches the model's signals and
        // answers; in this mode inconsistencies go to the log as warnings.
        QAbstractItemModelTester tester(&Model(*window),
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        ASSERT_EQ(Model(*window).rowCount(), 6);
        ASSERT_EQ(Model(*window).columnCount(), 7);
        const QStringList headers = {QStringLiteral("番号"),       QStringLiteral("時間 (ms)"),
                                     QStringLiteral("ノード数"),   QStringLiteral("ルートノード"),
                                     QStringLiteral("クエリ"),     QStringLiteral("時刻"),
                                     QStringLiteral("プロセス ID")};
        for (int column = 0; column < 7; ++column)
            EXPECT_EQ(Model(*window).headerData(column, Qt::Horizontal).toString(),
                      headers[column]);
        const QStringList first = {
            QStringLiteral("1"),
            QStringLiteral("118.297"),
            QStringLiteral("5"),
            QStringLiteral("HashAggregate"),
            QStringLiteral("SELECT c.region, count(*) FROM orders o JOIN customers c ON c.id = "
                           "o.customer_id GROUP BY c.region"),
            QStringLiteral("2026-12-18 08:25:48.501 UTC"),
            QStringLiteral("7964")};
        for (int column = 0; column < 7; ++column)
            EXPECT_EQ(Cell(*window, 0, column), first[column]) << column;
        // The last entry is shown in every view, its text in the raw pane, and marked.
        EXPECT_EQ(window->Plan()->nodes.size(), 2u);
        EXPECT_EQ(CurrentNumber(*window), 6);
        EXPECT_NE(RawText(*window).find(u"Seq Scan on orders"), std::u16string::npos);
        EXPECT_EQ(window->ShownSource().logDurationMs, 44.503);
        EXPECT_TRUE(Status(*window).starts_with(u"2 nodes parsed."))
            << QString::fromStdU16String(Status(*window)).toStdString();
        EXPECT_FALSE(MainWindowTestAccess::Loading(*window));
    }
}

TEST(LogWindow, ChoosingSortingAndSteppingShowEachEntryAlone) {
    auto window = MakeShownWindow();
    OpenFileAndWait(*window, kServerLog);
    QTableView &table = *LogListTestAccess::Table(List(*window));

    // Freshly loaded, the list is in number order, so row 2, counted from 0, is entry 3.
    ClickRow(*window, 2); // the sort's text entry: Limit over Sort over Seq Scan
    EXPECT_EQ(window->Plan()->nodes.size(), 3u);
    EXPECT_NE(RawText(*window).find(u"Limit"), std::u16string::npos);
    EXPECT_EQ(window->ShownSource().logDurationMs, 70.190);
    EXPECT_TRUE(Status(*window).starts_with(u"3 nodes parsed."));

    struct Case {
        int column;
        std::vector<int> ascending;
    };
    // Both entries of a query have the same node count and root, and the lower number stays first,
    // as in 5, 6, 3, 4, 1, 2 by nodes.
    const std::vector<Case> cases = {
        {LogListModel::kDuration, {6, 5, 4, 3, 2, 1}}, {LogListModel::kNodes, {5, 6, 3, 4, 1, 2}},
        {LogListModel::kRoot, {1, 2, 5, 6, 3, 4}},     {LogListModel::kTime, {1, 2, 3, 4, 5, 6}},
        {LogListModel::kProcess, {1, 2, 3, 4, 5, 6}},  {LogListModel::kNumber, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case &c : cases) {
        ClickHeader(table, c.column);
        // Whichever way the first click on a column sorts, a second one turns it round, so the
        // order compared is the ascending one.
        if (table.horizontalHeader()->sortIndicatorOrder() != Qt::AscendingOrder)
            ClickHeader(table, c.column);
        EXPECT_EQ(Listed(*window), c.ascending) << c.column;
        EXPECT_EQ(CurrentNumber(*window), 3) << c.column; // the shown entry stays marked
    }
    // Stepping goes by the list's order: by duration, longest first.
    ClickHeader(table, LogListModel::kDuration);
    // The column sorted before was the number, so this is the second click on the duration and
    // gives longest first. Durations fall from entry 1 to entry 6, which makes that 1 to 6.
    ClickHeader(table, LogListModel::kDuration);
    ASSERT_EQ(Listed(*window), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // A third click turns the list to shortest first, 6 down to 1, and the steps below go by this
    // order.
    ClickHeader(table, LogListModel::kDuration);
    ASSERT_EQ(Listed(*window), (std::vector<int>{6, 5, 4, 3, 2, 1}));
    // Entry 3 is still the current one. Its successor in 6, 5, 4, 3, 2, 1 is 2, and two steps back
    // from there pass 3 and reach 4.
    window->OnNextPlan();
    EXPECT_EQ(CurrentNumber(*window), 2);
    EXPECT_EQ(window->ShownSource().logDurationMs, 115.931);
    window->OnPreviousPlan();
    window->OnPreviousPlan();
    EXPECT_EQ(CurrentNumber(*window), 4);
    EXPECT_EQ(window->ShownSource().logDurationMs, 64.556);
}

TEST(LogWindow, FilterRowNarrowsTheListAndSaysWhatItCannotRead) {
    auto window = MakeShownWindow();
    OpenFileAndWait(*window, kServerLog);
    const CLogListWnd &list = List(*window);
    EXPECT_EQ(LogListTestAccess::Count(list), QStringLiteral("6 / 6 件"));

    // The list is compared right after setText, so the filter has to take effect within that call,
    // without Enter or a wait.
    LogListTestAccess::QueryField(list)->setText(QStringLiteral("CUSTOMERS"));
    EXPECT_EQ(Listed(*window), (std::vector<int>{1, 2}));
    EXPECT_EQ(LogListTestAccess::Count(list), QStringLiteral("2 / 6 件"));
    // Fields combine: customers leaves entries 1 and 2, and 116 ms lies between their 118.297 and
    // 115.931.
    LogListTestAccess::MinMsField(list)->setText(QStringLiteral("116"));
    EXPECT_EQ(Listed(*window), (std::vector<int>{1}));
    LogListTestAccess::QueryField(list)->clear();
    LogListTestAccess::MinMsField(list)->clear();
    LogListTestAccess::NodeField(list)->setText(QStringLiteral("limit"));
    EXPECT_EQ(Listed(*window), (std::vector<int>{3, 4}));
    LogListTestAccess::NodeField(list)->clear();
    LogListTestAccess::FromField(list)->setText(QStringLiteral("2026-12-18 08:25:48"));
    // The same second at both ends is not an empty range, because the end time counts through its
    // last microsecond; entry 6, logged in the next second, is the one dropped.
    LogListTestAccess::ToField(list)->setText(QStringLiteral("2026-12-18 08:25:48"));
    EXPECT_EQ(Listed(*window), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(LogListTestAccess::Problem(list).isEmpty());

    // A field that cannot be read is named, and left out rather than emptying the list.
    LogListTestAccess::ToField(list)->setText(QStringLiteral("08:25"));
    // The start time still applies here, but the beginning of 08:25:48 lies before all six
    // entries, so the full list comes back.
    EXPECT_EQ(Listed(*window), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(LogListTestAccess::Problem(list).contains(QStringLiteral("終了時刻「08:25」")))
        << LogListTestAccess::Problem(list).toStdString();
    // The end time is still unreadable at this point, so this checks that a second bad field is
    // named too.
    LogListTestAccess::MinMsField(list)->setText(QStringLiteral("abc"));
    EXPECT_TRUE(LogListTestAccess::Problem(list).contains(QStringLiteral("最小時間「abc」")));
    LogListTestAccess::ToField(list)->clear();
    LogListTestAccess::MinMsField(list)->clear();
    EXPECT_TRUE(LogListTestAccess::Problem(list).isEmpty());

    // From a shown entry the filter hides, the next step goes to the list's first row.
    EXPECT_EQ(CurrentNumber(*window), 6);
    LogListTestAccess::QueryField(list)->setText(QStringLiteral("customers"));
    // The list holds just 1 and 2 now, and neither is the shown entry, so the step has no row to
    // start from.
    window->OnNextPlan();
    EXPECT_EQ(CurrentNumber(*window), 1);
    EXPECT_EQ(window->ShownSource().logDurationMs, 118.297);
}

TEST(LogWindow, AFolderIsOneLogInTimeOrderAndOneWithoutLogsIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The later part of the rotated set has the name that sorts first.
    for (const char *name : {"rotated-a.log", "rotated-b.log"})
        ASSERT_TRUE(QFile::copy(kFixtures + QStringLiteral("/derived/") + QString::fromLatin1(name),
                                dir.filePath(QString::fromLatin1(name))));
    {
        // A plan in a text file, not a log: among the logs it must neither add entries nor stop
        // the load, and alone in a folder it must not count as one. The braces close the stream,
        // so the file is complete before the folder is read.
        std::ofstream plan(dir.filePath(QStringLiteral("notes.txt")).toStdString());
        plan << QString::fromStdU16String(std::u16string(SamplePlanText)).toStdString();
    }
    auto window = MakeShownWindow();
    ModalCatcher catcher;
    OpenFileAndWait(*window, dir.path());
    EXPECT_TRUE(catcher.Seen().empty());
    ASSERT_EQ(Model(*window).rowCount(), 6);
    // The earlier process heads the list although its file sorts second by name; ordering by file
    // name would put the entries of rotated-a.log first.
    EXPECT_EQ(Cell(*window, 0, LogListModel::kProcess), QStringLiteral("8473"));
    EXPECT_EQ(Cell(*window, 5, LogListModel::kProcess), QStringLiteral("8489"));
    EXPECT_EQ(window->ShownSource().fileName, QStringLiteral("rotated-a.log"));

    QTemporaryDir empty;
    QFile::copy(dir.filePath(QStringLiteral("notes.txt")),
                empty.filePath(QStringLiteral("notes.txt")));
    OpenFileAndWait(*window, empty.path());
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_TRUE(catcher.Seen()[0].text.contains(QStringLiteral("サーバーログがありません")));
    EXPECT_EQ(catcher.Seen()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(Model(*window).rowCount(), 6); // the log loaded before stays
}

TEST(LogWindow, SeveralFilesChosenTogetherAreOneLog) {
    const QString derived = kFixtures + QStringLiteral("/derived");
    auto window = MakeShownWindow();
    // The callback fills in and accepts the file dialog. Other modal windows go to
    // CloseWithDefault, so that an unexpected message does not block the test and is caught by the
    // count below.
    ModalCatcher catcher([&derived](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            ModalCatcher::CloseWithDefault(modal);
            return;
        }
        dialog->setDirectory(derived);
        // Quoted names separated by a space are how QFileDialog's name field takes several files;
        // they are resolved against the directory set before.
        dialog->selectFile(QStringLiteral("\"rotated-a.log\" \"rotated-b.log\""));
        // accept is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    window->OnOpen();
    LogIndexLoader *loader = MainWindowTestAccess::LogLoader(*window);
    ASSERT_NE(loader, nullptr);
    // By now the indexing may already have ended. Finished is not sent again for a spy that
    // connects late, so waiting then would run into the 120-second timeout and fail.
    if (loader->Running()) {
        QSignalSpy finished(loader, &LogIndexLoader::Finished);
        ASSERT_TRUE(finished.wait(120000));
    }
    ASSERT_EQ(catcher.Seen().size(), 1u); // the dialog, and no message
    ASSERT_EQ(Model(*window).rowCount(), 6);
    EXPECT_EQ(Cell(*window, 0, LogListModel::kProcess), QStringLiteral("8473"));
    EXPECT_EQ(Cell(*window, 5, LogListModel::kProcess), QStringLiteral("8489"));
}

TEST(LogWindow, AHandOverDuringIndexingWaitsForItsEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Large enough that the indexing is still running at the checks below, which a log of six
    // entries could not promise.
    const QString big = WriteBigLog(dir, 4000);
    const QString plan = dir.filePath(QStringLiteral("plan.txt"));
    {
        std::ofstream out(plan.toStdString());
        out << QString::fromStdU16String(std::u16string(SamplePlanText)).toStdString();
    }
    auto window = MakeShownWindow();
    window->OpenPlanFile(big);
    LogIndexLoader *loader = MainWindowTestAccess::LogLoader(*window);
    ASSERT_TRUE(loader && loader->Running());
    QSignalSpy finished(loader, &LogIndexLoader::Finished);
    // While a log loads, a file handed over is neither refused nor opened over it: it is put off,
    // and the status line names it.
    window->OpenHandedFile(plan);
    EXPECT_EQ(Status(*window), u"読み込みが終わったら plan.txt を開きます。");
    ASSERT_TRUE(finished.wait(120000));
    // The log is shown first; the file handed over is opened once control is back.
    QTRY_COMPARE_WITH_TIMEOUT(window->Plan()->nodes.size(), size_t{10}, 10000);
    EXPECT_EQ(RawText(*window), SamplePlanText);
    EXPECT_FALSE(List(*window).isVisible());
}

TEST(LogWindow, ProgressSaysTheBytesReadOfTheWhole) {
    // The arguments are the bytes read and the whole, shown in units of 2^20 bytes with thousands
    // grouped.
    EXPECT_EQ(LogLoadProgress::BytesText(123ull << 20, 1024ull << 20),
              QStringLiteral("ログを読み込んでいます… 123 MB / 1,024 MB"));
    // A log still being written grows past the size it had at the start; the text never
    // says more than the whole.
    EXPECT_EQ(LogLoadProgress::BytesText(5ull << 20, 2ull << 20),
              QStringLiteral("ログを読み込んでいます… 2 MB / 2 MB"));
}

TEST(LogWindow, CancelStopsTheIndexingAndKeepsWhatWasShown) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString big = WriteBigLog(dir, 8000); // about 90 MB
    enum class Way { Button, Esc };
    for (const Way way : {Way::Button, Way::Esc}) {
        SCOPED_TRACE(way == Way::Button ? "button" : "Esc");
        auto window = MakeShownWindow();
        // Puts a plan of 10 nodes on show, which is what a cancelled load has to leave in place.
        window->OnSample();
        window->OpenPlanFile(big);
        LogIndexLoader *loader = MainWindowTestAccess::LogLoader(*window);
        ASSERT_TRUE(loader && loader->Running());
        QSignalSpy finished(loader, &LogIndexLoader::Finished);
        // Other loads wait their turn meanwhile.
        window->OnSample();
        // The second OnSample is turned away with this status rather than put off, unlike a file
        // handed over during a load.
        EXPECT_EQ(Status(*window), u"読み込み中です。終わってから、もう一度お試しください。");
        // The reference is good only while the load lasts: LogProgress is null at the end, so the
        // dialog must not be touched after the wait.
        QProgressDialog &progress = MainWindowTestAccess::LogProgress(*window)->Window();
        // The window shows after a second of loading; the test does not wait for that.
        progress.show();
        // A QProgressDialog has a cancel button of its own, which findChild returns; Esc is the
        // other way to cancel it, and both must end alike.
        if (way == Way::Button)
            QTest::mouseClick(progress.findChild<QPushButton *>(), Qt::LeftButton);
        else
            QTest::keyClick(&progress, Qt::Key_Escape);
        // The indexing thread needs time to notice the cancel. Finished arrives for a stopped run
        // too, and the checks below hold from then on.
        ASSERT_TRUE(finished.wait(120000));
        EXPECT_EQ(window->Plan()->nodes.size(), 10u);
        EXPECT_EQ(RawText(*window), SamplePlanText);
        EXPECT_EQ(MainWindowTestAccess::LogList(*window), nullptr);
        EXPECT_EQ(Status(*window), u"ログの読み込みを中止しました。");
        EXPECT_FALSE(MainWindowTestAccess::Loading(*window));
        EXPECT_EQ(MainWindowTestAccess::LogProgress(*window), nullptr);
    }
}

TEST(LogWindow, PlanFilesAndLogsWithoutPlansKeepTheirOwnWay) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plan named like a log is still a plan.
    const QString plan = dir.filePath(QStringLiteral("plan.log"));
    {
        std::ofstream out(plan.toStdString());
        out << QString::fromStdU16String(std::u16string(SamplePlanText)).toStdString();
    }
    // Connection lines only: a log, without an auto_explain entry.
    const QString quiet = dir.filePath(QStringLiteral("quiet.log"));
    {
        std::ifstream in(kServerLog.toStdString());
        std::ofstream out(quiet.toStdString());
        std::string line;
        // The first 13 lines of the fixture hold no plan. The count is tested before getline, so
        // no fourteenth line is read.
        for (int k = 0; k < 13 && std::getline(in, line); ++k)
            out << line << '\n';
    }
    auto window = MakeShownWindow();
    ModalCatcher catcher;
    OpenFileAndWait(*window, plan);
    EXPECT_EQ(window->Plan()->nodes.size(), 10u);
    // No loader exists, so the file was told from a log by its content, not by its extension, and
    // no indexing was begun.
    EXPECT_EQ(MainWindowTestAccess::LogLoader(*window), nullptr);
    EXPECT_TRUE(catcher.Seen().empty());

    OpenFileAndWait(*window, quiet);
    ParsedPlan none;
    std::u16string parserSays;
    // The parser is asked for its own message on empty text, and the box must show the same words,
    // so the expectation follows the parser's wording.
    ASSERT_FALSE(ParsePlanText(std::u16string_view(), none, parserSays));
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(catcher.Seen()[0].text.toStdU16String(), parserSays);
    EXPECT_EQ(window->Plan()->nodes.size(), 10u);
}

TEST(LogWindow, AGzipLogDamagedPartwayShowsTheEntriesBeforeTheDamage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile whole(kFixtures + QStringLiteral("/derived/pg15_prefix_m.log.gz"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // The first three quarters stay intact, so the unpacking gets some way, and yields entries,
    // before it meets the damage.
    QByteArray bytes = whole.readAll();
    // Three quarters in, the compressed data is overwritten.
    for (qsizetype k = bytes.size() * 3 / 4; k < bytes.size() * 3 / 4 + 64; ++k)
        bytes[k] = static_cast<char>(0xFF);
    const QString cut = dir.filePath(QStringLiteral("cut.log.gz"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    // QFile buffers its writes; without the close the window could read a file that is still
    // short.
    out.close();

    auto window = MakeShownWindow();
    ModalCatcher catcher;
    OpenFileAndWait(*window, cut);
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(catcher.Seen()[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(catcher.Seen()[0].text.startsWith(QStringLiteral("cut.log.gz\n")))
        << catcher.Seen()[0].text.toStdString();
    ASSERT_NE(MainWindowTestAccess::LogList(*window), nullptr);
    // How many entries survive depends on how the packed data falls, so the count is bounded, not
    // fixed: at least one, fewer than the six of the whole log.
    const int rows = Model(*window).rowCount();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 6);
    EXPECT_EQ(CurrentNumber(*window), rows); // the last entry read is shown
    EXPECT_FALSE(window->Plan()->nodes.empty());
}

TEST(LogWindow, AnEntryWhoseFileIsGoneIsSaidInABox) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("server.log"));
    ASSERT_TRUE(QFile::copy(kServerLog, copy));
    auto window = MakeShownWindow();
    OpenFileAndWait(*window, copy);
    // The list remains, but showing an entry needs the file again when the entry is chosen, so the
    // click below fails.
    ASSERT_TRUE(QFile::remove(copy));
    ModalCatcher catcher;
    ClickRow(*window, 0);
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(catcher.Seen()[0].icon, QMessageBox::Critical);
    // Two nodes is the plan of entry 6, shown since the load; entry 1, which was clicked, has
    // five.
    EXPECT_EQ(window->Plan()->nodes.size(), 2u); // the entry shown before stays
    EXPECT_FALSE(MainWindowTestAccess::Loading(*window));
}

TEST(LogWindow, QueryTabListsGroupsByTotalAndShowsAGroupsSlowestEntry) {
    auto window = MakeShownWindow();
    OpenFileAndWait(*window, kServerLog);
    const CLogListWnd &list = List(*window);
    EXPECT_EQ(LogListTestAccess::Tabs(list)->tabText(0), QStringLiteral("一覧"));
    EXPECT_EQ(LogListTestAccess::Tabs(list)->tabText(1), QStringLiteral("クエリ別"));
    QueryGroupModel &groups = *LogListTestAccess::GroupModel(list);
    const auto cell = [&groups](int row, int column, int role = Qt::DisplayRole) {
        return groups.data(groups.index(row, column), role).toString();
    };
    // Three queries, each logged once as text and once as JSON; largest total first.
    ASSERT_EQ(groups.rowCount(), 3);
    const QStringList headers = {QStringLiteral("クエリ"),    QStringLiteral("件数"),
                                 QStringLiteral("合計 (ms)"), QStringLiteral("平均 (ms)"),
                                 QStringLiteral("最大 (ms)"), QStringLiteral("最遅")};
    for (int column = 0; column < QueryGroupModel::kColumnCount; ++column)
        EXPECT_EQ(groups.headerData(column, Qt::Horizontal).toString(), headers[column]);
    struct Row {
        const char *query;
        const char *total, *mean, *max, *slowest;
    };
    // Traced for the first row: 118.297 + 115.931 = 234.228, half of it is 117.114, the larger is
    // 118.297, and that belongs to entry 1. In the last row half of 90.237 is 45.1185, shown as
    // 45.118.
    const std::vector<Row> rows = {{"SELECT c.region", "234.228", "117.114", "118.297", "1"},
                                   {"SELECT id, amount", "134.746", "67.373", "70.190", "3"},
                                   {"SELECT status", "90.237", "45.118", "45.734", "5"}};
    for (int row = 0; row < 3; ++row) {
        const Row &r = rows[static_cast<size_t>(row)];
        EXPECT_TRUE(cell(row, QueryGroupModel::kQuery).startsWith(QString::fromUtf8(r.query)))
            << cell(row, QueryGroupModel::kQuery).toStdString();
        EXPECT_EQ(cell(row, QueryGroupModel::kCount), QStringLiteral("2"));
        EXPECT_EQ(cell(row, QueryGroupModel::kTotal), QString::fromUtf8(r.total));
        EXPECT_EQ(cell(row, QueryGroupModel::kMean), QString::fromUtf8(r.mean)) << row;
        EXPECT_EQ(cell(row, QueryGroupModel::kMax), QString::fromUtf8(r.max));
        EXPECT_EQ(cell(row, QueryGroupModel::kSlowest), QString::fromUtf8(r.slowest));
        EXPECT_FALSE(cell(row, QueryGroupModel::kQuery, Qt::ToolTipRole)
                         .contains(QStringLiteral("解析できなかった")));
    }

    // Choosing a group shows its slowest entry.
    LogListTestAccess::Tabs(list)->setCurrentIndex(1);
    QTableView &table = *LogListTestAccess::GroupTable(list);
    // The tab was brought to the front first, as the click needs a table that is laid out and
    // visible. Row 1 is the group with the second largest total.
    const QRect second = table.visualRect(groups.index(1, QueryGroupModel::kCount));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(window->ShownSource().logDurationMs, 70.190);
    EXPECT_EQ(window->Plan()->nodes.size(), 3u);
    EXPECT_EQ(CurrentNumber(*window), 3);

    // A group whose statement did not parse is marked, and its tip says why.
    QueryGroup unparsed;
    // Cut off after GROUP BY, so it is no complete statement. The group is made by hand because
    // the fixture's three queries all parse; its other fields keep their defaults, which leaves it
    // unparsed and untimed.
    unparsed.queryLine = "SELECT status, count(*) FROM orders WHERE amount > $1 GROUP BY";
    unparsed.count = 1;
    groups.SetGroups({unparsed});
    EXPECT_TRUE(cell(0, QueryGroupModel::kQuery).startsWith(QStringLiteral("※ SELECT status")));
    EXPECT_TRUE(cell(0, QueryGroupModel::kQuery, Qt::ToolTipRole)
                    .startsWith(QStringLiteral(
                        "クエリを解析できなかったため、正規化したテキストでまとめています。")));
    // The total is left blank rather than shown as zero, although the count is 1.
    EXPECT_EQ(cell(0, QueryGroupModel::kTotal), QString()); // no entry was timed
}
