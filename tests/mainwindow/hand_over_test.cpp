// Files and texts handed over by another start of the program: taken at once when the
// window is idle, kept while a load runs (the status line says so, the last one wins) and
// taken when the load ends; one that cannot be read gets the window's message box.
#include "mainwindow/COrvantaDlg.h"

#include "bench/plan_generator.h"
#include "window_test_support.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// Each of the three texts is a plan with one root and a different number of nodes, so a node count
// of 1 or 2 is enough to tell which one the window took.
constexpr char16_t kOneNode[] = u"Seq Scan on a  (cost=0.00..1.00 rows=1 width=4)\n";
constexpr char16_t kTwoNodes[] = u"Limit  (cost=0.00..0.10 rows=1 width=4)\n"
                                 u"  ->  Seq Scan on b  (cost=0.00..1.00 rows=1 width=4)\n";
constexpr char16_t kThreeNodes[] = u"Sort  (cost=1.00..1.10 rows=1 width=4)\n"
                                   u"  ->  Limit  (cost=0.00..0.10 rows=1 width=4)\n"
                                   u"        ->  Seq Scan on c  (cost=0.00..1.00 rows=1 width=4)\n";

// Large enough for a load with a progress window, whose repaints run the event loop.
const std::u16string &BigPlan() {
    // Built on the first call and then shared, so the cases and tests that load it pay for the 4
    // MiB text once.
    static const std::u16string plan = GenerateOneLineNodes(4u * 1024 * 1024);
    return plan;
}

std::u16string Status(const COrvantaDlg &window) {
    return MainWindowTestAccess::StatusText(window)->text().toStdU16String();
}

// Gives the bytes for both routes, the file contents and the handed text, so the same plan can be
// compared whichever way it came.
QByteArray Utf8(std::u16string_view text) {
    return QString::fromStdU16String(std::u16string(text)).toUtf8();
}

class HandOverTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder to write to.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The file is closed when the local QFile goes out of scope, so the text is on disk before the
    // caller can hand the path over.
    QString Write(const QString &name, std::u16string_view text) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Utf8(text));
        return path;
    }

    // Loads the big plan, runs handOver from inside the load's event processing and notes
    // the status line right after it; returns once the load is over, before any later
    // event.
    void HandOverDuringLoad(COrvantaDlg &window, const std::function<void()> &handOver) {
        bool ran = false;
        // A zero timer fires only once an event loop runs. Nothing runs one between here and
        // LoadText, so the callback lands inside the load, which the Loading check confirms.
        QTimer::singleShot(0, &window, [&] {
            EXPECT_TRUE(MainWindowTestAccess::Loading(window));
            handOver();
            // Must be read here, because the status line can change again as the load goes on.
            m_statusDuringLoad = Status(window);
            ran = true;
        });
        LoadText(window, BigPlan());
        ASSERT_TRUE(ran) << "the load ran no event loop";
        // The count belongs to the size given in BigPlan; change one and the other must follow,
        // here and in the last test.
        EXPECT_EQ(window.Plan()->nodes.size(), 466034u) << "the big plan loads undisturbed";
    }

    QTemporaryDir m_dir;
    std::u16string m_statusDuringLoad;
};

TEST_F(HandOverTest, WhatComesDuringALoadWaitsForItsEndAndTheLastOneWins) {
    const QString one = Write(QStringLiteral("one.txt"), kOneNode);
    const QString two = Write(QStringLiteral("計画 2.txt"), kTwoNodes);
    struct Case {
        const char *name;
        // Takes the window as an argument because the table is built before the loop makes a
        // window for each case.
        std::function<void(COrvantaDlg &)> handOver;
        std::u16string_view statusDuringLoad;
        std::u16string_view shownAfter;
    };
    const Case cases[] = {
        {"one file", [&](COrvantaDlg &w) { w.OpenHandedFile(one); },
         u"読み込みが終わったら one.txt を開きます。", kOneNode},
        {"two files", [&](COrvantaDlg &w) { w.OpenHandedFile(one), w.OpenHandedFile(two); },
         u"読み込みが終わったら 計画 2.txt を開きます。", kTwoNodes},
        {"a text", [&](COrvantaDlg &w) { w.LoadHandedText(Utf8(kThreeNodes)); },
         u"読み込みが終わったら、渡されたテキストを読み込みます。", kThreeNodes},
        {"a file, then a text",
         [&](COrvantaDlg &w) {
             // File first, then text: the newer one must win even when it is of the other kind.
             // The next case turns the order round, so neither kind can be favoured.
             w.OpenHandedFile(two);
             w.LoadHandedText(Utf8(kThreeNodes));
         },
         u"読み込みが終わったら、渡されたテキストを読み込みます。", kThreeNodes},
        {"a text, then a file",
         [&](COrvantaDlg &w) {
             w.LoadHandedText(Utf8(kThreeNodes));
             w.OpenHandedFile(one);
         },
         u"読み込みが終わったら one.txt を開きます。", kOneNode},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so nothing kept or shown by the previous one can satisfy the
        // checks.
        auto window = MakeShownWindow();
        HandOverDuringLoad(*window, [&] { c.handOver(*window); });
        EXPECT_EQ(m_statusDuringLoad, c.statusDuringLoad);
        // The helper returns with the big plan still shown; the kept hand-over is taken only when
        // events run again, hence a wait and not a direct comparison.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return MainWindowTestAccess::RawEdit(*window)->GetWindowText() == c.shownAfter; },
            5000));
        EXPECT_FALSE(MainWindowTestAccess::Loading(*window));
        EXPECT_EQ(MainWindowTestAccess::Tree(*window)->model()->rowCount(), 1);
        // Gives a wrongly kept older hand-over time to appear. With two files, one.txt would
        // replace 計画 2.txt here if both had been queued.
        QTest::qWait(50);
        EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), c.shownAfter)
            << "nothing older follows";
    }
}

TEST_F(HandOverTest, AnIdleWindowTakesAHandOverAtOnce) {
    auto window = MakeShownWindow();
    window->OpenHandedFile(Write(QStringLiteral("one.txt"), kOneNode));
    // No event loop runs between the call and this check, so it passes only if the load is
    // finished when OpenHandedFile returns.
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), kOneNode);
    EXPECT_EQ(window->Plan()->nodes.size(), 1u);
    window->LoadHandedText(Utf8(kTwoNodes));
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), kTwoNodes);
    EXPECT_EQ(window->Plan()->nodes.size(), 2u);
}

TEST_F(HandOverTest, AHandOverRightAfterTheLoadWinsOverTheOneKeptDuringIt) {
    auto window = MakeShownWindow();
    HandOverDuringLoad(*window,
                       [&] { window->OpenHandedFile(Write(QStringLiteral("one.txt"), kOneNode)); });
    // The kept file waits for the event loop; this one comes first and is newer.
    window->OpenHandedFile(Write(QStringLiteral("two.txt"), kTwoNodes));
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), kTwoNodes);
    // Lets the event loop reach the point where one.txt would have been taken; the text staying
    // the same shows that the newer hand-over cancelled it.
    QTest::qWait(100);
    EXPECT_EQ(MainWindowTestAccess::RawEdit(*window)->GetWindowText(), kTwoNodes);
}

TEST_F(HandOverTest, AKeptFileThatCannotBeReadGetsTheWindowsMessage) {
    auto window = MakeShownWindow();
    HandOverDuringLoad(
        *window, [&] { window->OpenHandedFile(m_dir.filePath(QStringLiteral("missing.txt"))); });
    // The name is announced although no such file exists: reading is tried only after the load, so
    // the failure cannot show up yet.
    EXPECT_EQ(m_statusDuringLoad, u"読み込みが終わったら missing.txt を開きます。");
    // Has to exist before the wait below, since the box opens from the event loop that the wait
    // runs.
    ModalCatcher catcher;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !catcher.Seen().empty(); }, 5000));
    const SeenModal &box = catcher.Seen().front();
    EXPECT_EQ(box.title, QStringLiteral("Vendrel"));
    EXPECT_EQ(box.text.toStdU16String(), u"ファイルを開けませんでした。");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    // The failed read must come to light before anything is replaced, so the node count is still
    // the big plan's.
    EXPECT_EQ(window->Plan()->nodes.size(), 466034u) << "the loaded plan stays";
}

} // namespace
