// The real Vendrel binary's command line, without a display: help and version, the
// commands that work without a window, and every usage error and unreadable input with
// its exit status and its message.
#include "app/COrvantaApp.h"
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The status stays -1 unless the program ended by itself, so a crash can't be mistaken for an
// expected exit status. The error output is kept twice because decoding it as UTF-8 loses bytes
// that are not UTF-8, and one test compares such bytes.
struct ProcessRun {
    int status = -1;
    QString out;
    QString err;
    QByteArray errBytes;
};

// Runs the program with no display and no platform choice of its own, with the given
// variables added.
ProcessRun RunProgram(const QString &program, const QStringList &arguments,
                      const QByteArray &input = {}, const QStringList &variables = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // On a desktop these would be inherited and the program could find a display, so the result
    // would depend on where the tests run. They are removed before the caller's variables go in,
    // which lets a case set QT_QPA_PLATFORM again.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
        environment.remove(QString::fromLatin1(name));
    // Splits at the first equals sign: section 0 is the name, and everything from section 1 on is
    // the value, further equals signs included.
    for (const QString &variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Checks in this function don't stop it, as it returns a value. After a failed start the run
    // comes back with what could be gathered.
    EXPECT_TRUE(process.waitForStarted(10000));
    process.write(input);
    // Closing the channel gives the program its end of input. Without it a command that reads "-"
    // would wait for more until the timeout below. With no input the program sees an empty
    // standard input at once.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000)) << arguments.join(u' ').toStdString();
    ProcessRun run;
    // The exit code has a meaning only after a normal exit; a program ended by a signal is
    // reported as -1.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.errBytes = process.readAllStandardError();
    run.err = QString::fromUtf8(run.errBytes);
    return run;
}

// Runs the binary under test, whose path the build passes in as VENDREL_BINARY. Arguments go in as
// a list without a shell, so names with spaces need no quoting.
ProcessRun RunVendrel(const QStringList &arguments, const QByteArray &input = {},
                      const QStringList &variables = {}) {
    return RunProgram(QStringLiteral(VENDREL_BINARY), arguments, input, variables);
}

// Runs the binary with `command` and a file name of any bytes: QProcess would pass a name
// as UTF-8, so the shell's printf makes the bytes.
ProcessRun RunVendrelOnBytes(const QString &command, const QByteArray &name) {
    QString escaped;
    // Each byte becomes a backslash, a zero and three octal digits, the form that printf's %b
    // turns back into a byte: 0xFF gives \0377 and 0xE9 gives \0351. The cast to unsigned char
    // matters, since a plain char may be signed and 0xFF would then be formatted as -1.
    for (const char c : name)
        escaped += QStringLiteral("\\0%1").arg(static_cast<unsigned char>(c), 3, 8, QChar(u'0'));
    // The three strings after the script become $0, $1 and $2: binary, command and escaped name.
    // They are not part of the script text, so the shell does not interpret their characters. With
    // exec the program replaces the shell, and the status seen is its own. Command substitution
    // drops line breaks at the end, so a name ending in one can't be passed this way.
    return RunProgram(QStringLiteral("/bin/sh"),
                      {"-c", "exec \"$0\" \"$1\" \"$(printf '%b' \"$2\")\"",
                       QStringLiteral(VENDREL_BINARY), command, escaped});
}

// Four nodes with all their times and both summary lines. The figures are the source of the
// expected node table and statistics further down, so changing one here changes those too. It ends
// with exactly one line break, which lets --to-text be compared with it byte for byte.
const char kJoinPlan[] =
    "Hash Join  (cost=30.50..2545.06 rows=1000 width=48) (actual time=0.512..25.318 rows=1000 "
    "loops=1)\n"
    "  Hash Cond: (o.customer_id = c.id)\n"
    "  ->  Seq Scan on orders o  (cost=0.00..2137.00 rows=100000 width=20) (actual "
    "time=0.010..10.125 rows=100000 loops=1)\n"
    "  ->  Hash  (cost=18.00..18.00 rows=1000 width=36) (actual time=0.480..0.481 rows=1000 "
    "loops=1)\n"
    "        ->  Seq Scan on customers c  (cost=0.00..18.00 rows=1000 width=36) (actual "
    "time=0.005..0.201 rows=1000 loops=1)\n"
    "Planning Time: 0.210 ms\n"
    "Execution Time: 25.501 ms\n";

// Follows the reason in every usage error below, and also has to be the start of the --help text.
const QString kUsageLine = QStringLiteral("Usage: vendrel [options] [FILE | -]\n");
const QString kNoPlan =
    QStringLiteral("Could not parse any nodes. Paste PostgreSQL text-format EXPLAIN output.\n");

class CommandLineTest : public ::testing::Test {
protected:
    // Runs anew for each test, with a new directory, so files left by one test are not seen by
    // another. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_plan = Write(QStringLiteral("join.txt"), kJoinPlan);
        m_empty = Write(QStringLiteral("empty.txt"), "");
        m_garbage = Write(QStringLiteral("garbage.txt"), "no plan here\n");
        m_large = m_dir.filePath(QStringLiteral("large.txt"));
        QFile large(m_large);
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        // One byte more than 64 MB, so the limit itself is tested and not just some huge size.
        // Setting the size avoids having to write that much data.
        ASSERT_TRUE(large.resize(64 * 1024 * 1024 + 1));
    }
    // Creates the file or replaces what it held, and returns its full path. The file object is
    // closed when the method returns, so the bytes have reached the file before a program is
    // started on it.
    QString Write(const QString &name, const QByteArray &bytes) {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // Removes the directory and what is in it when the test object goes away, so the tests need no
    // cleaning up of their own.
    QTemporaryDir m_dir;
    QString m_plan, m_empty, m_garbage, m_large;
};

TEST_F(CommandLineTest, UsageErrorsAndUnreadableInputEndWithTheirStatusAndOneMessage) {
    // This path is never created, and out must not exist at the end either: the export cases name
    // it as their target, and the last check looks for it.
    const QString missing = m_dir.filePath(QStringLiteral("missing.txt"));
    const QString out = m_dir.filePath(QStringLiteral("out.png"));
    const QString cannotOpen = QStringLiteral("ファイルを開けませんでした。");
    // The variables come last with a default, so just the rows that need one have to name it.
    struct Case {
        QStringList arguments;
        QByteArray input;
        int status;
        QString err;
        QStringList variables = {};
    };
    // Status 1 stands for input or output that can't be used, status 2 for a command line that is
    // wrong in itself and is answered with the usage line too. The row with a lone "-" would open
    // a window, so it needs the offscreen platform; without it the run would end with the message
    // about the missing display. Naming one plain plan file for --list is allowed, as a later test
    // shows, but two are taken for logs and refused.
    const Case cases[] = {
        // Unreadable input: status 1 and the window's own message where it has one.
        {{"--to-text", missing}, {}, 1, "vendrel: " + missing + ": " + cannotOpen + "\n"},
        {{"--list", m_dir.path()}, {}, 1, "vendrel: " + m_dir.path() + ": " + cannotOpen + "\n"},
        {{"--export-png", missing, out}, {}, 1, "vendrel: " + missing + ": " + cannotOpen + "\n"},
        {{"--compare", m_plan, missing}, {}, 1, "vendrel: " + missing + ": " + cannotOpen + "\n"},
        {{"--to-text", m_large},
         {},
         1,
         "vendrel: " + m_large + ": ファイルが大きすぎます(上限 64MB)。\n"},
        {{"--to-text", m_empty}, {}, 1, "vendrel: " + m_empty + ": 入力が空です。\n"},
        {{"--to-text", "-"}, {}, 1, "vendrel: -: 入力が空です。\n"},
        {{"-"}, {}, 1, "vendrel: -: 入力が空です。\n", {"QT_QPA_PLATFORM=offscreen"}},
        {{"--export-png", m_plan, m_dir.path()},
         {},
         1,
         "vendrel: " + m_dir.path() + ": 保存先が通常のファイルではありません\n"},
        // Usage errors: status 2, the reason and the usage line.
        {{"--bogus"}, {}, 2, "vendrel: 'bogus' というオプションはありません。\n" + kUsageLine},
        {{"-x", m_plan}, {}, 2, "vendrel: 'x' というオプションはありません。\n" + kUsageLine},
        {{"--version=2"}, {}, 2, "vendrel: '--version' は値をとりません。\n" + kUsageLine},
        {{"--export-png", m_plan},
         {},
         2,
         "vendrel: --export-png には FILE と OUT.png (または OUT.svg) を指定してください。\n" +
             kUsageLine},
        {{"--to-text"},
         {},
         2,
         "vendrel: --to-text には FILE を一つ指定してください。\n" + kUsageLine},
        {{"--list"},
         {},
         2,
         "vendrel: --list には FILE を一つ以上指定してください。\n" + kUsageLine},
        // Several files are read as one log: each must be one.
        {{"--list", m_plan, m_plan},
         {},
         1,
         "vendrel: " + m_plan +
             ": PostgreSQL のサーバーログ(stderr、csvlog、jsonlog)ではありません。\n"},
        {{"--queries"},
         {},
         2,
         "vendrel: --queries には FILE を一つ以上指定してください。\n" + kUsageLine},
        {{"--queries", m_plan},
         {},
         1,
         "vendrel: " + m_plan +
             ": PostgreSQL のサーバーログ(stderr、csvlog、jsonlog)ではありません。\n"},
        {{"--queries", "-"},
         kJoinPlan,
         1,
         "vendrel: -: --queries はサーバーログのファイルを読みます。標準入力は読めません。\n"},
        {{"--compare", m_plan},
         {},
         2,
         "vendrel: --compare には BEFORE と AFTER を指定してください。\n" + kUsageLine},
        // Standard input cannot be read twice.
        {{"--compare", "-", "-"},
         kJoinPlan,
         2,
         "vendrel: 標準入力は一度しか読めないため、- は一つだけ指定できます。\n" + kUsageLine},
        {{"--list", "--to-text", m_plan},
         {},
         2,
         "vendrel: --export-png、--to-text、--list、--compare、--nodes、--stats、--queries "
         "のうち一つだけを指定してください。\n" +
             kUsageLine},
        {{m_plan, m_plan}, {}, 2, "vendrel: FILE は一つまでです。\n" + kUsageLine},
        {{"--export-png", m_plan, out, "--scale"},
         {},
         2,
         "vendrel: '--scale' の後に値がありません。\n" + kUsageLine},
        {{"--scale", "2", m_plan},
         {},
         2,
         "vendrel: --scale は --export-png と共に使います。\n" + kUsageLine},
    };
    for (const Case &c : cases) {
        const ProcessRun run = RunVendrel(c.arguments, c.input, c.variables);
        EXPECT_EQ(run.status, c.status) << c.arguments.join(u' ').toStdString();
        // Compares the whole error output, so an additional line, for example a warning from the
        // toolkit, fails the case as well.
        EXPECT_EQ(run.err.toStdString(), c.err.toStdString())
            << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << c.arguments.join(u' ').toStdString();
    }
    // The first two lie just outside the range of 0.25 to 4. The rest are zero, a negative number
    // and texts that are no usable number. "nan" is worth its own try: it is neither below 0.25
    // nor above 4, so a check made of those two comparisons alone would let it through.
    for (const char *scale : {"0.24", "4.01", "0", "-1", "abc", "nan", "inf", ""}) {
        const ProcessRun run = RunVendrel({"--export-png", m_plan, out, "--scale", scale});
        EXPECT_EQ(run.status, 2) << scale;
        EXPECT_EQ(run.err.toStdString(),
                  ("vendrel: --scale には 0.25 から 4 までの数を指定してください。\n" + kUsageLine)
                      .toStdString())
            << scale;
    }
    // Checked once after all runs, which covers the rows of the table that name this target as
    // well as the refused scales.
    EXPECT_FALSE(QFile::exists(out)) << "nothing is written on an error";
}

// Text that is no EXPLAIN output holds no plan: every command refuses it with the parser's
// message, as the window does, and writes nothing.
TEST_F(CommandLineTest, InputThatHoldsNoPlanIsRefusedByEveryCommand) {
    const QString out = m_dir.filePath(QStringLiteral("out.png"));
    // The frame psql prints around a result without rows: it looks like the start of a plan but
    // holds none.
    const QString headerOnly =
        Write(QStringLiteral("header.txt"), "QUERY PLAN\n----------\n(0 rows)\n");
    // A well-formed server log line whose message is no plan. It must be refused like plain text.
    const QString otherLog = Write(QStringLiteral("other.log"),
                                   "2026-12-16 17:28:43 UTC [1] LOG:  checkpoint starting\n");
    // The input bytes matter only where the name is "-". Two line breaks count as text without a
    // plan and get the parser's message, whereas an input of no bytes at all is reported as empty
    // in the test above.
    const struct {
        QString name;
        QByteArray input;
    } inputs[] = {
        {m_garbage, {}}, {headerOnly, {}}, {otherLog, {}}, {"-", "hello\n"}, {"-", "\n\n"}};
    for (const auto &input : inputs) {
        // The comparison is tried with the bad input on either side. The message has to name that
        // input and not the valid plan next to it.
        const QStringList commands[] = {
            {"--to-text", input.name},         {"--list", input.name},
            {"--export-png", input.name, out}, {"--compare", input.name, m_plan},
            {"--compare", m_plan, input.name},
        };
        for (const QStringList &arguments : commands) {
            // Includes the standard input, as two of the inputs share the name "-" and could not
            // be told apart in a failure otherwise.
            SCOPED_TRACE((arguments.join(u' ') + u' ' + input.input).toStdString());
            const ProcessRun run = RunVendrel(arguments, input.input);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err.toStdString(),
                      ("vendrel: " + input.name + ": " + kNoPlan).toStdString());
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(out));

    // A structured plan is one even where the parser reads no node in its text (written
    // without costs): it is printed and listed.
    const QByteArray costsOffJson = "[{\"Plan\": {\"Node Type\": \"Seq Scan\", \"Relation Name\": "
                                    "\"t\", \"Alias\": \"t\"}}]\n";
    // The same JSON goes to --list as a file and to --to-text through standard input, so both ways
    // of reading are covered.
    const QString costsOff = Write(QStringLiteral("costs-off.json"), costsOffJson);
    const ProcessRun text = RunVendrel({"--to-text", "-"}, costsOffJson);
    EXPECT_EQ(text.status, 0) << text.err.toStdString();
    // The plan has no costs, so the printed line has no parentheses after the node either.
    EXPECT_EQ(text.out.toStdString(), "Seq Scan on t\n");
    const ProcessRun list = RunVendrel({"--list", costsOff});
    EXPECT_EQ(list.status, 0) << list.err.toStdString();
    // The duration is empty and the node count 0, because the parser finds no node in a line
    // without costs. The plan keeps its line in the list all the same.
    EXPECT_TRUE(list.out.startsWith(QStringLiteral("1\t\t0\t"))) << list.out.toStdString();
}

// 1,000 partitions and a default partition under one Append: 256,278 x 578 pixels, beyond
// a PNG even at 25%, but not beyond an SVG picture.
QByteArray PartitionedPlan() {
    // Three nodes on top and 1,001 scans beneath them, 1,004 in all. The scans are siblings, which
    // makes the picture very wide but only a few rows high.
    QByteArray text = "Limit  (cost=0.00..1.00 rows=1 width=4)\n"
                      "  ->  Aggregate  (cost=0.00..1.00 rows=1 width=4)\n"
                      "        ->  Append  (cost=0.00..1.00 rows=1 width=4)\n";
    // The bound is inclusive: 0 to 999 give m_p0 to m_p999, and the last round gives m_default.
    for (int i = 0; i <= 1000; ++i)
        text += "              ->  Seq Scan on " +
                (i < 1000 ? "m_p" + QByteArray::number(i) : QByteArray("m_default")) +
                "  (cost=0.00..1.00 rows=1 width=4)\n";
    return text;
}

TEST_F(CommandLineTest, AnSvgNameGetsAnSvgPictureWhateverTheSize) {
    const QString partitioned = Write(QStringLiteral("partitions.txt"), PartitionedPlan());
    const QString png = m_dir.filePath(QStringLiteral("partitions.png"));
    const ProcessRun refused = RunVendrel({"--export-png", partitioned, png});
    EXPECT_EQ(refused.status, 1);
    // It is the side that breaks the limit: 256278 / 4 is about 64070 pixels, above 32767, while
    // the area at that scale, about 9.3 million pixels, would fit. The message also points to
    // .svg, which the cases below then use on the same plan.
    EXPECT_EQ(
        refused.err.toStdString(),
        ("vendrel: " + png +
         ": プランが大きすぎるため PNG にできません。256278 × 578 ピクセルは 25% に縮小しても "
         "PNG の上限(一辺 32767 ピクセル、全体で 268435456 ピクセル)を超えます。出力先の名前を "
         ".svg で終えれば SVG で書き出せます。\n")
            .toStdString());
    // The refusal must come without leaving an empty or partial picture behind.
    EXPECT_FALSE(QFile::exists(png));

    // The whole plan at full size, or at the scale asked for; the suffix in any case.
    const struct {
        // The partitioned plan is the one just refused as a PNG. The small plan is tried with an
        // upper-case suffix, and at scale 2, where 534 x 432 becomes 1068 x 864.
        QString plan;
        const char *name;
        const char *scale;
        QSize size;
    } cases[] = {
        {partitioned, "partitions.svg", "1", QSize(256278, 578)},
        {m_plan, "join.SVG", "1", QSize(534, 432)},
        {m_plan, "join.svg", "2", QSize(1068, 864)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString svg = m_dir.filePath(QString::fromLatin1(c.name));
        const ProcessRun run = RunVendrel({"--export-png", c.plan, svg, "--scale", c.scale});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        QFile file(svg);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString document = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(document.startsWith(QStringLiteral("<?xml")))
            << document.left(40).toStdString();
        // The scale has to show in the viewBox itself, so the numbers looked for are the scaled
        // ones.
        EXPECT_TRUE(document.contains(
            QStringLiteral("viewBox=\"0 0 %1 %2\"").arg(c.size.width()).arg(c.size.height())))
            << document.left(600).toStdString();
        // The closing tag shows that the document was written to its end. Trimming allows for a
        // line break after it.
        EXPECT_TRUE(document.trimmed().endsWith(QStringLiteral("</svg>")));
    }
}

// The window cannot open without a display: said in words before the toolkit would abort.
TEST_F(CommandLineTest, NoDisplayIsSaidBeforeTheToolkitWouldAbort) {
    // A file, no argument and standard input are the three starts that would open a window.
    // RunProgram has removed the display variables and QT_QPA_PLATFORM, and none is added here.
    for (const QStringList &arguments : {QStringList{m_plan}, QStringList{}, QStringList{"-"}}) {
        const ProcessRun run = RunVendrel(arguments, kJoinPlan);
        // A toolkit that aborts ends the process by a signal, which RunProgram reports as -1.
        // Status 1 therefore shows that the program ended by itself.
        EXPECT_EQ(run.status, 1) << arguments.join(u' ').toStdString();
        EXPECT_EQ(run.err.toStdString(),
                  "vendrel: ウィンドウを表示するディスプレイがありません(DISPLAY も "
                  "WAYLAND_DISPLAY も設定されていません)。\n");
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// A log whose entries are read only in part: the result of what was read, and on stderr
// the window's sentence with how many were left out; status 3 says the result is short.
TEST_F(CommandLineTest, ALogsUnreadableEntriesAreCountedAndEndWithThree) {
    // Eight entries, one per second, with durations of 1.5 to 8.5 ms. An entry is cut in the
    // middle of its cost figures, so its line ends inside a JSON string and is no complete object.
    QByteArray log;
    for (int i = 1; i <= 8; ++i) {
        const QByteArray n = QByteArray::number(i);
        log += "{\"timestamp\":\"2026-12-16 17:28:4" + n +
               " UTC\",\"pid\":1,\"error_severity\":\"LOG\",\"message\":\"duration: " + n +
               ".500 ms  plan:\\nQuery Text: SELECT " + n + "\\nResult  (cost=0.00";
        // Three lines cut short, the 2nd, 5th and 8th.
        log += i % 3 == 2 ? QByteArray("\n")
                          : QByteArray("..0.01 rows=1 width=4)\",\"backend_type\":\"client "
                                       "backend\"}\n");
    }
    const QString jsonlog = Write(QStringLiteral("postgresql.json"), log);
    // The count of 3 stands for the entries 2, 5 and 8, and the sentence is printed once, not once
    // per entry.
    const QString warning =
        "vendrel: " + jsonlog +
        ": ログの auto_explain 項目のうち 3 件を読めませんでした。jsonlog の行が JSON "
        "オブジェクトとして完結していません。\n";

    const ProcessRun list = RunVendrel({"--list", jsonlog});
    EXPECT_EQ(list.status, 3);
    EXPECT_EQ(list.err.toStdString(), warning.toStdString());
    // The numbers in the first field run on without gaps over the entries that were read, so
    // number 2 is the query SELECT 3. Entries from a log have seven fields, where a plain plan
    // file has five; the sixth is the time of the entry.
    EXPECT_EQ(list.out.toStdString(), "1\t1.5\t1\tResult\tSELECT 1\t2026-12-16 17:28:41 UTC\t1\n"
                                      "2\t3.5\t1\tResult\tSELECT 3\t2026-12-16 17:28:43 UTC\t1\n"
                                      "3\t4.5\t1\tResult\tSELECT 4\t2026-12-16 17:28:44 UTC\t1\n"
                                      "4\t6.5\t1\tResult\tSELECT 6\t2026-12-16 17:28:46 UTC\t1\n"
                                      "5\t7.5\t1\tResult\tSELECT 7\t2026-12-16 17:28:47 UTC\t1\n");

    const QString png = m_dir.filePath(QStringLiteral("log.png"));
    // The other commands must give the same warning and status. In the comparison the log is the
    // second input, next to a plan that reads without loss.
    for (const QStringList &arguments :
         {QStringList{"--to-text", jsonlog}, QStringList{"--compare", m_plan, jsonlog},
          QStringList{"--export-png", jsonlog, png}}) {
        const ProcessRun run = RunVendrel(arguments);
        EXPECT_EQ(run.status, 3) << arguments.join(u' ').toStdString();
        EXPECT_EQ(run.err.toStdString(), warning.toStdString());
    }
    // Status 3 still means a result: a null image would show that no readable picture was written.
    EXPECT_FALSE(QImage(png).isNull());
    // Every entry read: no word, status 0.
    const QString whole =
        Write(QStringLiteral("whole.json"),
              log.replace("(cost=0.00\n", "(cost=0.00..0.01 rows=1 width=4)\"}\n"));
    // The replacement completes the three cut lines only, as the others have two dots and not a
    // line break after the first cost. They lack the backend_type field of the others and are read
    // all the same. It changes log in place, but the earlier file was already written and keeps
    // its cut lines.
    const ProcessRun read = RunVendrel({"--list", whole});
    EXPECT_EQ(read.status, 0);
    EXPECT_TRUE(read.err.isEmpty()) << read.err.toStdString();
    // One line for each of the eight entries, so none is lost silently.
    EXPECT_EQ(read.out.count(u'\n'), 8);
}

// A file name is bytes, UTF-8 or not: the commands open it, and their messages give it back
// as it was.
TEST_F(CommandLineTest, FileNamesThatAreNotUtf8) {
    // The bytes 0xFF and 0xE9 in this place are not valid UTF-8. A hex escape takes in all hex
    // digits that follow, so it matters that a backslash and a dot come next.
    const QByteArray name = QFile::encodeName(m_dir.path()) + "/plan\xFF\xE9.txt";
    // Opened through the system call, since a name held in a QString would be encoded again and
    // could not carry these bytes. O_EXCL makes the call fail if the name already exists.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // One less than the array's size, which leaves out the null byte that ends the literal.
    ASSERT_EQ(::write(fd, kJoinPlan, sizeof kJoinPlan - 1),
              static_cast<ssize_t>(sizeof kJoinPlan - 1));
    ::close(fd);

    const ProcessRun text = RunVendrelOnBytes(QStringLiteral("--to-text"), name);
    EXPECT_EQ(text.status, 0) << text.errBytes.toStdString();
    EXPECT_EQ(text.out.toStdString(), kJoinPlan);
    const ProcessRun list = RunVendrelOnBytes(QStringLiteral("--list"), name);
    EXPECT_EQ(list.status, 0) << list.errBytes.toStdString();
    EXPECT_TRUE(list.out.startsWith(QStringLiteral("1\t"))) << list.out.toStdString();

    // Never created, so the message has to repeat its name.
    const QByteArray missing = QFile::encodeName(m_dir.path()) + "/missing\xFF.txt";
    const ProcessRun refused = RunVendrelOnBytes(QStringLiteral("--list"), missing);
    EXPECT_EQ(refused.status, 1);
    // Compared as raw bytes: in the decoded text the 0xFF would have become a replacement
    // character, and a name that was altered on the way could look the same as a correct one.
    EXPECT_EQ(refused.errBytes, "vendrel: " + missing + ": " +
                                    QStringLiteral("ファイルを開けませんでした。\n").toUtf8());
}

TEST_F(CommandLineTest, HelpVersionAndTheToolkitsOwnOptions) {
    const ProcessRun help = RunVendrel({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(kUsageLine));
    for (const char *option : {"-h, --help", "-v, --version", "--export-png", "--scale <S>",
                               "--to-text", "--list", "--compare"})
        EXPECT_TRUE(help.out.contains(QString::fromLatin1(option))) << option;
    // The platform option is accepted below but is not listed, so the word must not occur in the
    // help at all.
    EXPECT_FALSE(help.out.contains(QStringLiteral("platform"))) << "the toolkit's own stay hidden";
    // The short form has to give the identical text.
    EXPECT_EQ(RunVendrel({"-h"}).out, help.out);

    for (const char *option : {"--version", "-v"}) {
        const ProcessRun version = RunVendrel({option});
        EXPECT_EQ(version.status, 0);
        // VENDREL_VERSION is a string literal from the build, joined to its neighbours by the
        // compiler. The output is this one line and nothing else.
        EXPECT_EQ(version.out.toStdString(), "Vendrel " VENDREL_VERSION "\n");
    }

    // Accepted and left to the toolkit, with or without a value after "=".
    const ProcessRun withToolkitOptions =
        RunVendrel({"-platform", "offscreen", "-style=fusion", "-reverse", "--to-text", m_plan});
    // "offscreen" is a separate argument and must be taken as the value of -platform. Counted as a
    // file it would be a second one next to the plan, and --to-text takes one. -style has its
    // value after the equals sign, and -reverse has none.
    EXPECT_EQ(withToolkitOptions.status, 0) << withToolkitOptions.err.toStdString();
    EXPECT_EQ(withToolkitOptions.out.toStdString(), kJoinPlan);
}

TEST_F(CommandLineTest, CommandsWithoutAWindowWriteTheirResult) {
    // Trailing line breaks trimmed, one line break kept; also from standard input.
    const QString padded = Write(QStringLiteral("padded.txt"), QByteArray(kJoinPlan) + "\r\n\n\n");
    for (const QStringList &arguments : {QStringList{"--to-text", padded}}) {
        const ProcessRun run = RunVendrel(arguments);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        // The padded file has the plan's own line break and then "\r\n\n\n". All of it is cut and
        // a single line break put back, which gives exactly the original plan.
        EXPECT_EQ(run.out.toStdString(), kJoinPlan);
    }
    const ProcessRun fromStdin = RunVendrel({"--to-text", "-"}, QByteArray(kJoinPlan));
    EXPECT_EQ(fromStdin.status, 0) << fromStdin.err.toStdString();
    EXPECT_EQ(fromStdin.out.toStdString(), kJoinPlan);

    // Number, duration, node count, root, query: five fields on one line.
    const ProcessRun list = RunVendrel({"--list", m_plan});
    EXPECT_EQ(list.status, 0) << list.err.toStdString();
    // The last line break is taken off first, so it does not end up in the last field. Empty
    // fields are kept by the split and still count, which the check for five relies on.
    const QStringList fields = list.out.chopped(1).split(u'\t');
    // Stops the test before the fields are read by index. The duration in fields[1] is left
    // unchecked.
    ASSERT_EQ(fields.size(), 5) << list.out.toStdString();
    EXPECT_EQ(fields[0], QStringLiteral("1"));
    EXPECT_EQ(fields[2], QStringLiteral("4"));
    EXPECT_EQ(fields[3], QStringLiteral("Hash Join"));
    EXPECT_TRUE(list.out.endsWith(u'\n'));

    // The plan against itself is a valid comparison and ends with 0. Just the presence of a report
    // is checked, not its wording.
    const ProcessRun compare = RunVendrel({"--compare", m_plan, m_plan});
    EXPECT_EQ(compare.status, 0) << compare.err.toStdString();
    EXPECT_FALSE(compare.out.isEmpty());

    // The picture at full size and at twice the size; the content of this plan is
    // 534 x 432 pixels with its margins.
    const QString png = m_dir.filePath(QStringLiteral("plan.png"));
    const ProcessRun exported = RunVendrel({"--export-png", m_plan, png});
    EXPECT_EQ(exported.status, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.err.isEmpty()) << exported.err.toStdString();
    // An image that could not be read would have an empty size, so this also shows that a valid
    // picture was written.
    EXPECT_EQ(QImage(png).size(), QSize(534, 432));
    const ProcessRun doubled = RunVendrel({"--export-png", m_plan, png, "--scale=2"});
    EXPECT_EQ(doubled.status, 0) << doubled.err.toStdString();
    // The second export goes to the same name, so the new size also proves that an existing
    // picture is replaced. The value is given with an equals sign here, where other tests pass it
    // as a separate argument.
    EXPECT_EQ(QImage(png).size(), QSize(1068, 864));
}

// A file in JSON, YAML or XML is read in place and each plan written as it is rendered;
// what comes out is what the same bytes give through standard input, read whole.
TEST_F(CommandLineTest, StructuredFilesGiveTheTextStandardInputGives) {
    const QByteArray json =
        "[{\"Plan\": {\"Node Type\": \"Result\", \"Startup Cost\": 0.00, \"Total Cost\": "
        "0.01, \"Plan Rows\": 1, \"Plan Width\": 4}}]";
    const QByteArray yaml = "- Plan: \n    Node Type: \"Limit\"\n    Startup Cost: 0.00\n"
                            "    Total Cost: 0.02\n    Plan Rows: 1\n    Plan Width: 4\n";
    const QByteArray xml = "<explain xmlns=\"http://www.postgresql.org/2009/explain\">\n"
                           "  <Query><Plan><Node-Type>Result</Node-Type></Plan></Query>\n"
                           "</explain>\n";
    // In turn: a byte order mark and two JSON documents in a row, two JSON results in the frame of
    // psql with a row count after each, two YAML plans, and an XML plan that has a node type but
    // no costs.
    const QByteArray inputs[] = {
        "\xEF\xBB\xBF" + json + "\n" + json + "\n",
        "   QUERY PLAN\n-------------\n " + json + "\n(1 row)\n\n   QUERY PLAN\n----\n " + json +
            "\n(1 row)\n",
        yaml + yaml,
        xml,
    };
    for (const QByteArray &input : inputs) {
        SCOPED_TRACE(input.toStdString());
        // The same name is reused and the file replaced on each round. YAML and XML get the .json
        // suffix too, so the suffix can't be what decides how the file is read.
        const QString file = Write(QStringLiteral("plans.json"), input);
        const ProcessRun streamed = RunVendrel({"--to-text", file});
        const ProcessRun whole = RunVendrel({"--to-text", "-"}, input);
        EXPECT_EQ(streamed.status, 0) << streamed.err.toStdString();
        EXPECT_EQ(whole.status, 0) << whole.err.toStdString();
        // Two empty outputs would be equal as well, so the comparison below proves something only
        // together with this check.
        EXPECT_FALSE(streamed.out.isEmpty());
        EXPECT_EQ(streamed.out.toStdString(), whole.out.toStdString());
    }
    // The plans before a fault are already out when the fault is found.
    const QString broken = Write(QStringLiteral("broken.json"), json + "\n[{\"Plan\": 5}]\n");
    // The first line is a whole plan, while in the second the value of "Plan" is a number.
    const ProcessRun run = RunVendrel({"--to-text", broken});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.toStdString(), "Result  (cost=0.00..0.01 rows=1 width=4)\n");
    EXPECT_EQ(run.err, QStringLiteral("vendrel: ") + broken +
                           QStringLiteral(": JSON を読めませんでした (行 2, 列 12): \"Plan\" "
                                          "がオブジェクトではありません\n"));
}

// A running instance that does not take the file (here: the lock is held, but nobody
// listens on the channel) makes the start end with 1 and say so, on one line.
TEST_F(CommandLineTest, AHandOverThatFailsEndsWithOneAndAMessage) {
    // Stands in for the user's own session directories, so an instance that is really running is
    // neither found nor disturbed.
    QTemporaryDir session;
    ASSERT_TRUE(session.isValid());
    const QString runtime = session.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkdir(runtime));
    // Access for the owner alone, as the XDG specification demands of a runtime directory. A plain
    // mkdir would leave this to the umask.
    ASSERT_TRUE(
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Held by the test process until the test ends, which makes each program started below the
    // second instance. It is declared after the directory and so released before the directory is
    // removed.
    vendrel::SingleInstanceLock lock;
    // The path must be the one the program works out from its XDG_RUNTIME_DIR, which is why the
    // file name comes from SingleInstanceFileName and the directory from the variable set below.
    // With another path the program would get the lock itself, go on to open its window and run
    // into the timeout.
    ASSERT_EQ(
        lock.Acquire(QFile::encodeName(runtime).toStdString() + '/' +
                     vendrel::SingleInstanceFileName(vendrel::kSingleInstanceMutexName, ".lock")),
        vendrel::SingleInstanceLock::Outcome::Acquired);
    // The platform entry has to stay last, because removeLast below takes it away for the run that
    // names the platform as an option. With offscreen set, the check for a display does not end
    // the run first.
    const QStringList variables = {"TMPDIR=" + session.path(), "XDG_RUNTIME_DIR=" + runtime,
                                   QStringLiteral("QT_QPA_PLATFORM=offscreen")};

    const ProcessRun file = RunVendrel({m_plan}, {}, variables);
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.err.toStdString(),
              "vendrel: 起動中の Vendrel のウィンドウにファイルを渡せませんでした。\n");
    // The message speaks of text and not of a file, as the plan came through standard input.
    const ProcessRun text = RunVendrel({"-"}, kJoinPlan, variables);
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err.toStdString(),
              "vendrel: 起動中の Vendrel のウィンドウにテキストを渡せませんでした。\n");
    // -platform chooses where the window goes, as QT_QPA_PLATFORM does: no display needed.
    QStringList withoutPlatform = variables;
    withoutPlatform.removeLast();
    // No display and no QT_QPA_PLATFORM here. The message about the hand-over, and not the one
    // about a missing display, shows that the option was taken into account early enough.
    const ProcessRun chosen = RunVendrel({"-platform", "offscreen", m_plan}, {}, withoutPlatform);
    EXPECT_EQ(chosen.status, 1);
    EXPECT_EQ(chosen.err.toStdString(),
              "vendrel: 起動中の Vendrel のウィンドウにファイルを渡せませんでした。\n");
    // A plain second start only asks for the window to come forward, as before.
    EXPECT_EQ(RunVendrel({}, {}, variables).status, 0);
}

// The node table and the statistics of the last plan of a file, as fixed columns with
// fixed decimals and a full stop whatever the locale.
TEST_F(CommandLineTest, NodesAndStatsPrintTheLastPlansFigures) {
    // Two plans: the second (the join) is the one printed, its nodes numbered from 0.
    const QString two =
        Write(QStringLiteral("two.txt"), "Result  (cost=0.00..0.01 rows=1 width=4) (actual "
                                         "time=0.001..0.002 rows=1 loops=1)\n"
                                         "Planning Time: 0.010 ms\n"
                                         "Execution Time: 0.020 ms\n\n" +
                                             QByteArray(kJoinPlan));
    // The first fourteen columns, whose content is checked. The real header goes on after them, so
    // further columns at the end do not disturb this test.
    const QString header =
        QStringLiteral("index\tparent\tdepth\tnode\tloops\tinclusive_ms\texclusive_ms\tpercent\t"
                       "rows\tplan_rows\tmisestimate\tdirection\tshared_hit\tshared_read");
    // Hash Join 25.318 less its scan's 10.125 and its Hash's 0.481, of 25.501 in all.
    const QStringList expected = {
        "0\t\t0\tHash Join\t1\t25.318\t14.712\t57.69\t1000\t1000\t1.00\texact\t0\t0",
        "1\t0\t1\tSeq Scan on orders o\t1\t10.125\t10.125\t39.70\t100000\t100000\t1.00\texact\t0"
        "\t0",
        "2\t0\t1\tHash\t1\t0.481\t0.280\t1.10\t1000\t1000\t1.00\texact\t0\t0",
        "3\t2\t2\tSeq Scan on customers c\t1\t0.201\t0.201\t0.79\t1000\t1000\t1.00\texact\t0\t0",
    };
    // In a German locale a careless number would print as 25,318. LC_ALL overrides the other
    // locale variables of the environment, so the setting holds for numbers whatever else is set.
    for (const QString &locale : {QStringLiteral("C.UTF-8"), QStringLiteral("de_DE.UTF-8")}) {
        SCOPED_TRACE(locale.toStdString());
        const ProcessRun nodes = RunVendrel({"--nodes", two}, {}, {"LC_ALL=" + locale});
        EXPECT_EQ(nodes.status, 0) << nodes.err.toStdString();
        EXPECT_TRUE(nodes.err.isEmpty());
        const QStringList lines = nodes.out.split(u'\n');
        // The header, four nodes and the empty piece after the last line break. A line from the
        // first plan of the file would make it seven.
        ASSERT_EQ(lines.size(), 6) << nodes.out.toStdString();
        EXPECT_TRUE(lines[0].startsWith(header + u'\t')) << lines[0].toStdString();
        // Every row has to have as many tabs as the header, or its values would stand under the
        // wrong names from the missing field on.
        const qsizetype columns = lines[0].count(u'\t');
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(lines[i + 1].section(u'\t', 0, 13).toStdString(), expected[i].toStdString());
            EXPECT_EQ(lines[i + 1].count(u'\t'), columns) << lines[i + 1].toStdString();
        }
        EXPECT_EQ(lines[5], QString());

        // The statistics sum up the same plan by node type and by relation, so their figures can
        // be worked out from the node table above.
        const ProcessRun stats = RunVendrel({"--stats", two}, {}, {"LC_ALL=" + locale});
        EXPECT_EQ(stats.status, 0) << stats.err.toStdString();
        const QStringList groups = stats.out.trimmed().split(u'\n');
        ASSERT_GE(groups.size(), 2);
        EXPECT_TRUE(
            groups[0].startsWith(QStringLiteral("kind\tname\tcount\texclusive_ms\tpercent\t")));
        EXPECT_EQ(groups[1].toStdString(), "node_type\tHash Join\t1\t14.712\t57.69\t1000\t0\t0");
        // Both scans in one group: 10.125 + 0.201 = 10.326 ms, which is 40.49 percent of 25.501
        // ms, and 100000 + 1000 = 101000 rows.
        EXPECT_TRUE(
            groups.contains(QStringLiteral("node_type\tSeq Scan\t2\t10.326\t40.49\t101000\t0\t0")))
            << stats.out.toStdString();
        // The group has the table's name, without the alias c that the node line shows.
        EXPECT_TRUE(
            groups.contains(QStringLiteral("relation\tcustomers\t1\t0.201\t0.79\t1000\t0\t0")))
            << stats.out.toStdString();
        for (qsizetype i = 2; i < groups.size(); ++i)
            EXPECT_GE(groups[i - 1].section(u'\t', 3, 3).toDouble(),
                      groups[i].section(u'\t', 3, 3).toDouble())
                << groups[i].toStdString();
    }

    // Without ANALYZE: costs and estimates only, times and misestimates empty.
    const ProcessRun plain =
        RunVendrel({"--nodes", "-"}, "Limit  (cost=0.00..0.50 rows=5 width=4)\n"
                                     "  ->  Seq Scan on t  (cost=0.00..35.50 rows=2550 width=4)\n");
    EXPECT_EQ(plain.status, 0) << plain.err.toStdString();
    EXPECT_EQ(plain.out.split(u'\n').value(2).section(u'\t', 0, 13).toStdString(),
              "1\t0\t1\tSeq Scan on t\t\t\t\t\t\t2550\t\t\t0\t0");
}

TEST_F(CommandLineTest, NodesAndStatsRefuseWhatTheOtherCommandsRefuse) {
    const QString missing = m_dir.filePath(QStringLiteral("missing.txt"));
    for (const char *command : {"--nodes", "--stats"}) {
        SCOPED_TRACE(command);
        // The first three rows are faults of the input with status 1, the last two faults of the
        // command line with status 2. The command comes first in each, so --stats goes through the
        // same rows as --nodes.
        const struct {
            QStringList arguments;
            int status;
            QString err;
        } cases[] = {
            {{command, missing}, 1, "vendrel: " + missing + ": ファイルを開けませんでした。\n"},
            {{command, m_empty}, 1, "vendrel: " + m_empty + ": 入力が空です。\n"},
            {{command, m_garbage}, 1, "vendrel: " + m_garbage + ": " + kNoPlan},
            {{command},
             2,
             "vendrel: " + QString::fromLatin1(command) + " には FILE を一つ指定してください。\n" +
                 kUsageLine},
            {{command, "--list", m_plan},
             2,
             "vendrel: --export-png、--to-text、--list、--compare、--nodes、--stats、--queries "
             "のうち一つだけを指定してください。\n" +
                 kUsageLine},
        };
        for (const auto &c : cases) {
            const ProcessRun run = RunVendrel(c.arguments);
            EXPECT_EQ(run.status, c.status) << c.arguments.join(u' ').toStdString();
            EXPECT_EQ(run.err.toStdString(), c.err.toStdString());
            // No header line may have been printed before the refusal.
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        }
    }
}

// The completion offers exactly the options that --help lists.
TEST(BashCompletion, OffersTheOptionsOfTheHelp) {
    QFile completion(QStringLiteral(VENDREL_COMPLETION));
    ASSERT_TRUE(completion.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(completion.readAll());
    // Reads the options from the script's text, without running it. The pattern needs them in
    // single quotes on an assignment to options, so another way of writing that list would end in
    // the failure below.
    const QRegularExpression optionsLine(QStringLiteral("options='([^']*)'"));
    const QRegularExpressionMatch match = optionsLine.match(script);
    ASSERT_TRUE(match.hasMatch()) << "no options='...' line";
    // Repeated spaces in the list do not become empty options.
    const QStringList offeredList = match.captured(1).split(u' ', Qt::SkipEmptyParts);
    const QSet<QString> offered(offeredList.begin(), offeredList.end());

    const ProcessRun help = RunVendrel({"--help"});
    QSet<QString> listed;
    // An option starts at the beginning or after a space or comma and goes on over small letters
    // and hyphens. "-h, --help" gives two options, and "--scale <S>" gives --scale without its
    // value.
    const QRegularExpression option(QStringLiteral("(?:^|[ ,])(--?[a-z][a-z-]*)"));
    for (const QString &line : help.out.split(u'\n')) {
        // Lines that describe an option start with two spaces and a hyphen; the usage line and
        // other text are passed over.
        if (!line.startsWith(QStringLiteral("  -")))
            continue;
        // The line starts with two spaces, so the part before the first separator is empty and
        // part 1 holds the names. It ends at the next double space, which keeps an option
        // mentioned in a description from being counted as listed.
        const QString names = line.section(QStringLiteral("  "), 1, 1);
        for (QRegularExpressionMatchIterator it = option.globalMatch(names); it.hasNext();)
            listed.insert(it.next().captured(1));
    }
    // Comparing sets catches both an option missing from the completion and one the help does not
    // know, while order and repetition play no part.
    EXPECT_EQ(offered, listed) << help.out.toStdString();
}

} // namespace
