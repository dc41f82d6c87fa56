/*
 * Turns a capture directory into data the tests can walk: sorted query folder names, raw file
 * bytes and flattened plan trees. A tree file is read whole, its heading line dropped, and each
 * further line split at tabs into the fields of one JsonNode, so a node's index in the vector is
 * its line order. An unreadable file, a wrong field count or a malformed number ends in
 * std::runtime_error.
 */
#include "capture_files.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace conformance {

namespace {

std::vector<std::string> SplitTabs(const std::string &line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        // Empty fields are kept, also at the end of the line: "a\t\tb" gives "a", "" and "b".
        // ReadJsonTree needs this, as an absent value still has to take up its column.
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

int64_t ToInt(const std::string &text, const std::string &what) {
    int64_t value = 0;
    // from_chars stops at the first character that cannot continue the integer: "6.66" gives 6
    // with end at the dot, while "7x" leaves end at the x and throws below. A value too large for
    // int64_t sets ec.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || text.empty())
        throw std::runtime_error("bad " + what + ": " + text);
    // Only a fractional part may follow the integer part.
    if (end != text.data() + text.size() && *end != '.')
        throw std::runtime_error("bad " + what + ": " + text);
    return value;
}

std::optional<int64_t> ToOptionalInt(const std::string &text, const std::string &what) {
    if (text.empty())
        return std::nullopt;
    return ToInt(text, what);
}

} // namespace

bool IsAnalyzeVariant(const std::string &variant) {
    // Every other name counts as ANALYZE, so "verbose_settings" is checked for actual figures too.
    return variant != "plain" && variant != "costs_off";
}

std::string ReadFileBytes(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> ListQueries(const std::filesystem::path &captures) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(captures))
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<JsonNode> ReadJsonTree(const std::filesystem::path &path) {
    std::istringstream in(ReadFileBytes(path));
    std::string line;
    std::getline(in, line); // column names
    std::vector<JsonNode> nodes;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() != 13)
            throw std::runtime_error("bad tree line in " + path.string() + ": " + line);
        JsonNode n;
        n.parent = static_cast<int32_t>(ToInt(f[0], "parent"));
        n.planRows = ToInt(f[1], "Plan Rows");
        n.actualLoops = ToOptionalInt(f[2], "Actual Loops");
        n.actualRowsWhole = ToOptionalInt(f[3], "Actual Rows");
        n.nodeType = f[4];
        n.joinType = f[5];
        n.strategy = f[6];
        n.parentRelationship = f[7];
        n.subplanName = f[8];
        n.sortMethod = f[9];
        n.sortSpaceType = f[10];
        n.workersLaunched = ToOptionalInt(f[11], "Workers Launched");
        n.filter = f[12];
        nodes.push_back(std::move(n));
    }
    return nodes;
}

} // namespace conformance
