// --list and the other commands on server logs, on the real binary: the five columns a
// log's --list has always had are the whole-file reader's, whatever the log's form, size
// or number of files; then the timestamp and the process.
#include "tests/logs/log_test_support.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace vendrel::test {
namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

Result Vendrel(const QStringList &arguments) {
    QProcess process;
    process.start(QStringLiteral(VENDREL_BINARY), arguments);
    EXPECT_TRUE(process.waitForStarted(10000));
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000)) << arguments.join(u' ').toStdString();
    Result run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

QString Fixture(const std::string &relative) {
    return QString::fromStdString(LogFixture(relative));
}

// The first `columns` tab-separated columns of each line.
std::string Columns(const std::string &text, int columns) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string line = text.substr(pos, end - pos);
        size_t cut = 0;
        for (int k = 0; k < columns && cut != std::string::npos; ++k)
            cut = line.find('\t', cut + (k > 0));
        out += line.substr(0, cut) + '\n';
        pos = end + 1;
    }
    return out;
}

TEST(LogList, TheFiveColumnsOfEveryLogAreTheWholeFileReadersAndTwoMoreFollow) {
    struct Case {
        std::vector<std::string> files;
        std::string wholeFileReadable; // the same entries in a form the whole-file reader reads
    };
    std::vector<Case> cases = {
        {{"pg15_stderr.log"}, "pg15_stderr.log"},
        {{"pg15_yaml_xml_stderr.log"}, "pg15_yaml_xml_stderr.log"},
        {{"pg18_stderr.log"}, "pg18_stderr.log"},
        {{"pg15_jsonlog.json"}, "pg15_jsonlog.json"},
        {{"pg18_jsonlog.json"}, "pg18_jsonlog.json"},
        {{"derived/pg15_prefix_m.log.gz"}, "captures/pg15_prefix_m/server.log"},
        {{"derived/pg15_prefix_m.csv.gz"}, "captures/pg15_prefix_m/server.log"},
        {{"derived/pg15_prefix_m.json.gz"}, "captures/pg15_prefix_m/server.json"},
        {{"derived/pg18_prefix_t.log.gz"}, "captures/pg18_prefix_t/server.log"},
        {{"derived/rotated-a.log", "derived/rotated-b.log"}, "captures/pg18_prefix_m/server.log"},
        {{"derived/cut.log"}, "derived/cut.log"},
    };
    for (const char *capture : {"pg15_prefix_m", "pg15_prefix_t", "pg15_prefix_none",
                                "pg18_prefix_m", "pg18_prefix_t", "pg18_prefix_none"})
        for (const char *file : {"server.log", "server.csv", "server.json"})
            cases.push_back({{std::string("captures/") + capture + "/" + file},
                             std::string("captures/") + capture + "/" +
                                 (std::string(file) == "server.csv" ? "server.log" : file)});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files.front());
        QStringList arguments = {QStringLiteral("--list")};
        for (const std::string &file : c.files)
            arguments << Fixture(file);
        const Result run = Vendrel(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Columns(run.out, 5), WholeFileRows(LogFixture(c.wholeFileReadable)));
        // Every line has its timestamp and process columns, empty where the log has none.
        EXPECT_EQ(Columns(run.out, 7), run.out);
    }
}

TEST(LogList, ALogWithoutPrefixHasNoTimestampOrProcessAndAPrefixedOneHasBoth) {
    const Result bare = Vendrel({"--list", Fixture("captures/pg15_prefix_none/server.log")});
    EXPECT_NE(bare.out.find("\t\t\n"), std::string::npos) << bare.out;
    const Result prefixed = Vendrel({"--list", Fixture("captures/pg18_prefix_t/server.log")});
    EXPECT_EQ(prefixed.out.find("\t\t\n"), std::string::npos) << prefixed.out;
    EXPECT_NE(prefixed.out.find(" UTC\t"), std::string::npos) << prefixed.out;
}

TEST(LogList, ACompressedLogGivesTheOtherCommandsWhatThePlainOneGives) {
    for (const char *command : {"--nodes", "--stats", "--to-text"}) {
        SCOPED_TRACE(command);
        const Result plain = Vendrel({command, Fixture("captures/pg15_prefix_m/server.log")});
        const Result compressed = Vendrel({command, Fixture("derived/pg15_prefix_m.log.gz")});
        EXPECT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(compressed.status, 0) << compressed.err;
        EXPECT_EQ(compressed.out, plain.out);
    }
}

// --queries: one line per query, largest total first; each group's count, sums and slowest
// entry are the --list lines' own, whatever the log's form and however many files.
TEST(LogQueries, GroupsAreTheListedEntriesByQueryLargestTotalFirst) {
    const QString log = Fixture("pg15_stderr.log");
    const Result run = Vendrel({"--queries", log});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "fingerprint\tcount\ttotal_ms\tmean_ms\tmax_ms\tslowest\tquery\n"
              "b1a5c8de12edfab3\t2\t397.765\t198.882\t232.637\t3\t"
              "SELECT id, amount FROM orders ORDER BY amount DESC, id LIMIT $1\n"
              "cdc1478afc6e84d9\t2\t330.768\t165.384\t168.902\t7\tSELECT status, count(*)\n"
              "55080ffc02608f37\t2\t281.201\t140.601\t160.267\t2\t"
              "SELECT c.region, count(*) FROM orders o JOIN customers c ON c.id = o.customer_id "
              "GROUP BY c.region\n"
              "798bbee7f8cd2b98\t2\t90.627\t45.314\t46.164\t6\t"
              "SELECT c.id, (SELECT max(o.amount) FROM orders o WHERE o.customer_id = c.id) AS "
              "top FROM customers c WHERE c.region = (SELECT min(region) FROM customers) AND "
              "c.id < $1\n");
    // The slowest entry's --list line carries the group's longest duration.
    const Result list = Vendrel({"--list", log});
    EXPECT_NE(list.out.find("\n3\t232.637\t"), std::string::npos) << list.out;

    // The same run's csvlog and jsonlog, gzip-compressed or not, group alike.
    const Result plain = Vendrel({"--queries", Fixture("captures/pg15_prefix_m/server.log")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    for (const char *other : {"captures/pg15_prefix_m/server.csv", "derived/pg15_prefix_m.csv.gz",
                              "derived/pg15_prefix_m.json.gz"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(Vendrel({"--queries", Fixture(other)}).out, plain.out);
    }
    // A rotated set is one log: its query's entries count once over both files.
    const Result rotated =
        Vendrel({"--queries", Fixture("derived/rotated-b.log"), Fixture("derived/rotated-a.log")});
    EXPECT_EQ(rotated.out,
              Vendrel({"--queries", Fixture("captures/pg18_prefix_m/server.log")}).out);
}

TEST(LogList, AGzipBrokenHalfwayListsWhatCameBeforeAndEndsWithOne) {
    TempDir dir;
    std::string compressed = ReadBytes(LogFixture("derived/two_members.log.gz"));
    // The second member's compressed data, damaged.
    const size_t second = compressed.size() / 2 + 40;
    for (size_t k = second; k < second + 32; ++k)
        compressed[k] = static_cast<char>(~compressed[k]);
    WriteBytes(dir.Path("broken.log.gz"), compressed);
    const Result run = Vendrel({"--list", QString::fromStdString(dir.Path("broken.log.gz"))});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vendrel: " + dir.Path("broken.log.gz") +
                           ": gzip で圧縮されたデータが途中で壊れています。\n");
    EXPECT_EQ(run.out.substr(0, 2), "1\t");
}

} // namespace
} // namespace vendrel::test
