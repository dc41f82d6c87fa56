/*
 * Renders one log as text by two routes, so that a test can compare them as plain strings:
 * IndexRows goes through the log index, WholeFileRows through the whole-file reader and the
 * parser. Both print the same five tab-separated columns and share the helpers for numbers and
 * text, so equal data gives equal rows. The other functions find fixtures, cut out a plan's text,
 * move raw bytes and hold a temporary folder.
 */
#include "log_test_support.h"

#include "formats/plan_list.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"
#include "windowcore/plan_file_reader.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vendrel::test {

namespace {

std::string Number(double value) {
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// A tab or line break inside a value would look like a new column or row, so each becomes one
// space; "\r\n" becomes two.
std::string Field(std::string text) {
    for (char &c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

std::string LogFixture(const std::string &relative) {
    return std::string(VENDREL_LOG_FIXTURES) + "/" + relative;
}

LogIndex IndexOf(const std::vector<std::string> &paths) {
    LogIndex index;
    LogIndexFailure failure;
    EXPECT_TRUE(BuildLogIndex(paths, index, failure))
        << failure.path << ": " << ToUtf8(failure.message);
    return index;
}

std::string IndexRows(const LogIndex &index) {
    std::string rows;
    size_t number = 0;
    for (const LogEntry &entry : index.Entries()) {
        // NaN stands for an entry without a duration and prints as an empty column, as a missing
        // durationMs does in WholeFileRows.
        const double ms = entry.ShownMs();
        rows += std::to_string(++number) + '\t' + (std::isnan(ms) ? "" : Number(ms)) + '\t' +
                std::to_string(entry.nodeCount) + '\t' +
                Field(std::string(index.Text(entry.rootName))) + '\t' +
                Field(std::string(index.Text(entry.queryLine))) + '\n';
    }
    return rows;
}

PlanInput WholeFileInput(const std::string &path) {
    std::u16string text;
    std::u16string error;
    EXPECT_TRUE(ReadPlanFile(FromUtf8(path), text, error)) << ToUtf8(error);
    return ReadPlanInput(std::make_shared<const std::u16string>(std::move(text)));
}

std::string WholeFileRows(const std::string &path) {
    const PlanInput input = WholeFileInput(path);
    ParsedPlan whole;
    std::u16string error;
    ParsePlanText(input.text, whole, error);
    std::string rows;
    for (const PlanListRow &row : PlanListRows(input, whole))
        rows += std::to_string(row.number) + '\t' +
                (row.durationMs ? Number(*row.durationMs) : "") + '\t' +
                std::to_string(row.nodeCount) + '\t' + Field(ToUtf8(row.rootName)) + '\t' +
                Field(ToUtf8(row.firstQueryLine)) + '\n';
    return rows;
}

std::u16string PlanText(const PlanInput &input, size_t plan) {
    // `plan` counts from 0, and at() throws when it is past the last plan. The entry's begin and
    // end are offsets into the shared text, with end not included.
    const PlanInputEntry &entry = input.plans.at(plan);
    return input.text->substr(entry.begin, entry.end - entry.begin);
}

std::string ReadBytes(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TempDir::TempDir() {
    std::string pattern = std::filesystem::temp_directory_path() / "vendrel-logs-XXXXXX";
    // mkdtemp writes the real name over the X's in place, so `pattern` holds the folder's path
    // only after this call.
    if (!mkdtemp(pattern.data()))
        std::abort();
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error; an exception leaving
    // a destructor would end the test program.
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace vendrel::test
