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
