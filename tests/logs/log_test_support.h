// Helpers of the log index tests: fixtures, the rows --list prints, and what the
// whole-file log reader makes of the same log.
#pragma once

#include "formats/plan_input.h"
#include "logs/log_index.h"

#include <string>
#include <vector>

namespace vendrel::test {

std::string LogFixture(const std::string &relative);

// The index of the files; a test failure when it cannot be built.
LogIndex IndexOf(const std::vector<std::string> &paths);

// The five columns --list prints for every plan (number, duration, nodes, root, query
// line): from the index, and from the whole-file reader and the parser.
std::string IndexRows(const LogIndex &index);
std::string WholeFileRows(const std::string &path);

// The whole-file reader's input of a log, as the window reads it today.
PlanInput WholeFileInput(const std::string &path);

// The text of one plan of an input.
std::u16string PlanText(const PlanInput &input, size_t plan);

std::string ReadBytes(const std::string &path);
void WriteBytes(const std::string &path, const std::string &bytes);

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string Path(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace vendrel::test
