#include "structured_text_writer.h"

#include "plan/text_util.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace vendrel {

using Value = StructuredValue;
using Member = StructuredValue::Member;

struct StructuredTextWriter::Frame {
    enum class Kind { TopArray, Query, Node, Plans };
    Kind kind = Kind::Query;
    std::vector<Member> props; // Query and Node: their own properties, in document order
    std::vector<char> done;    // Node: properties already written as part of another line
    bool hasPlan = false;      // Query
    int parentDetailCol = -1;  // Node: where its parent's detail lines start; -1 for a root
    int detailCol = 0;         // Node once its line is written; Plans: its children's parent's
    bool headWritten = false;  // Node
    size_t writtenProps = 0;   // Node
};

namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

const Value *Find(const std::vector<Member> &props, std::string_view key) {
    for (const Member &m : props)
        if (m.key == key)
            return &m.value;
    return nullptr;
}

// A scalar's text, or empty when the key is absent or holds a list or an object.
std::string_view ScalarOf(const std::vector<Member> &props, std::string_view key) {
    const Value *v = Find(props, key);
    return v && v->kind == Value::Kind::Scalar ? std::string_view(Trimmed(v->text))
                                               : std::string_view();
}

bool IsTrue(std::string_view s) {
    return s == "true" || s == "True" || s == "TRUE";
}

double NumberOf(std::string_view s) {
    s = Trimmed(s);
    double v = 0.0;
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

bool IsZero(std::string_view s) {
    return NumberOf(s) == 0.0;
}

// A value as the text format writes a property: lists joined by ", ".
std::string Joined(const Value &v) {
    if (v.kind == Value::Kind::Scalar)
        return std::string(v.text);
    std::string out;
    for (const Member &m : v.members) {
        if (m.value.kind != Value::Kind::Scalar)
            continue;
        if (!out.empty())
            out += ", ";
        out += m.value.text;
    }
    return out;
}

// The label of a property key: the key itself, with the spaces XML tags turn into "-".
std::string Label(std::string_view key) {
    if (key == "One-Time-Filter")
        return "One-Time Filter";
    std::string label(key);
    std::replace(label.begin(), label.end(), '-', ' ');
    return label;
}

bool IsKeyword(std::string_view word) {
    // The keywords PostgreSQL's quote_identifier quotes: reserved, column-name and
    // type-or-function-name keywords.
    static constexpr std::string_view kKeywords[] = {"all",
                                                     "analyse",
                                                     "analyze",
                                                     "and",
                                                     "any",
                                                     "array",
                                                     "as",
                                                     "asc",
                                                     "asymmetric",
                                                     "authorization",
                                                     "between",
                                                     "bigint",
                                                     "binary",
                                                     "bit",
                                                     "boolean",
                                                     "both",
                                                     "case",
                                                     "cast",
                                                     "char",
                                                     "character",
                                                     "check",
                                                     "coalesce",
                                                     "collate",
                                                     "collation",
                                                     "column",
                                                     "concurrently",
                                                     "constraint",
                                                     "create",
                                                     "cross",
                                                     "current_catalog",
                                                     "current_date",
                                                     "current_role",
                                                     "current_schema",
                                                     "current_time",
                                                     "current_timestamp",
                                                     "current_user",
                                                     "dec",
                                                     "decimal",
                                                     "default",
                                                     "deferrable",
                                                     "desc",
                                                     "distinct",
                                                     "do",
                                                     "else",
                                                     "end",
                                                     "except",
                                                     "exists",
                                                     "extract",
                                                     "false",
                                                     "fetch",
                                                     "float",
                                                     "for",
                                                     "foreign",
                                                     "freeze",
                                                     "from",
                                                     "full",
                                                     "grant",
                                                     "greatest",
                                                     "group",
                                                     "grouping",
                                                     "having",
                                                     "ilike",
                                                     "in",
                                                     "initially",
                                                     "inner",
                                                     "inout",
                                                     "int",
                                                     "integer",
                                                     "intersect",
                                                     "interval",
                                                     "into",
                                                     "is",
                                                     "isnull",
                                                     "join",
                                                     "json",
                                                     "json_array",
                                                     "json_arrayagg",
                                                     "json_exists",
                                                     "json_object",
                                                     "json_objectagg",
                                                     "json_query",
                                                     "json_scalar",
                                                     "json_serialize",
                                                     "json_table",
                                                     "json_value",
                                                     "lateral",
                                                     "leading",
                                                     "least",
                                                     "left",
                                                     "like",
                                                     "limit",
                                                     "localtime",
                                                     "localtimestamp",
                                                     "merge_action",
                                                     "national",
                                                     "natural",
                                                     "nchar",
                                                     "none",
                                                     "normalize",
                                                     "not",
                                                     "notnull",
                                                     "null",
                                                     "nullif",
                                                     "numeric",
                                                     "offset",
                                                     "on",
                                                     "only",
                                                     "or",
                                                     "order",
                                                     "out",
                                                     "outer",
                                                     "overlaps",
                                                     "overlay",
                                                     "placing",
                                                     "position",
                                                     "precision",
                                                     "primary",
                                                     "real",
                                                     "references",
                                                     "returning",
                                                     "right",
                                                     "row",
                                                     "select",
                                                     "session_user",
                                                     "setof",
                                                     "similar",
                                                     "smallint",
                                                     "some",
                                                     "substring",
                                                     "symmetric",
                                                     "system_user",
                                                     "table",
                                                     "tablesample",
                                                     "then",
                                                     "time",
                                                     "timestamp",
                                                     "to",
                                                     "trailing",
                                                     "treat",
                                                     "trim",
                                                     "true",
                                                     "union",
                                                     "unique",
                                                     "user",
                                                     "using",
                                                     "values",
                                                     "varchar",
                                                     "variadic",
                                                     "verbose",
                                                     "when",
                                                     "where",
                                                     "window",
                                                     "with",
                                                     "xmlattributes",
                                                     "xmlconcat",
                                                     "xmlelement",
                                                     "xmlexists",
                                                     "xmlforest",
                                                     "xmlnamespaces",
                                                     "xmlparse",
                                                     "xmlpi",
                                                     "xmlroot",
                                                     "xmlserialize",
                                                     "xmltable"};
    return std::find(std::begin(kKeywords), std::end(kKeywords), word) != std::end(kKeywords);
}

// PostgreSQL's quote_identifier: names that would not read back as written get quotes.
std::string QuoteIdentifier(std::string_view name) {
    bool safe = !name.empty() && ((name[0] >= 'a' && name[0] <= 'z') || name[0] == '_');
    for (char c : name)
        safe = safe && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    if (safe && !IsKeyword(name))
        return std::string(name);
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string NodeName(const std::vector<Member> &props, std::string_view type) {
    const std::string_view strategy = ScalarOf(props, "Strategy");
    if (type == "Aggregate") {
        std::string name = strategy == "Sorted"   ? "GroupAggregate"
                           : strategy == "Hashed" ? "HashAggregate"
                           : strategy == "Mixed"  ? "MixedAggregate"
                                                  : "Aggregate";
        const std::string_view mode = ScalarOf(props, "Partial-Mode");
        if (!mode.empty() && mode != "Simple")
            name = std::string(mode) + " " + name;
        return name;
    }
    if (type == "SetOp")
        return strategy == "Hashed" ? "HashSetOp" : "SetOp";
    if (type == "ModifyTable") {
        const std::string_view op = ScalarOf(props, "Operation");
        return op.empty() ? std::string(type) : std::string(op);
    }
    if (type == "Foreign Scan") {
        const std::string_view op = ScalarOf(props, "Operation");
        return op.empty() || op == "Select" ? std::string(type) : "Foreign " + std::string(op);
    }
    if (type == "Custom Scan") {
        const std::string_view provider = ScalarOf(props, "Custom-Plan-Provider");
        return provider.empty() ? std::string(type) : "Custom Scan (" + std::string(provider) + ")";
    }
    if (type == "Hash Join")
        return "Hash";
    if (type == "Merge Join")
        return "Merge";
    return std::string(type);
}

// What follows the name on the node line: direction, index, join type, set operation,
// the relation and its alias.
std::string NodeTarget(const std::vector<Member> &props, std::string_view type) {
    std::string out;
    const std::string_view index = ScalarOf(props, "Index-Name");
    if (type == "Index Scan" || type == "Index Only Scan") {
        if (ScalarOf(props, "Scan-Direction") == "Backward")
            out += " Backward";
        if (!index.empty())
            out += " using " + QuoteIdentifier(index);
    } else if (type == "Bitmap Index Scan" && !index.empty()) {
        out += " on " + QuoteIdentifier(index);
    }
    if (type == "Nested Loop" || type == "Merge Join" || type == "Hash Join") {
        const std::string_view join = ScalarOf(props, "Join-Type");
        if (!join.empty() && join != "Inner")
            out += " " + std::string(join) + " Join";
        else if (type != "Nested Loop")
            out += " Join";
    }
    if (type == "SetOp") {
        const std::string_view command = ScalarOf(props, "Command");
        if (!command.empty())
            out += " " + std::string(command);
    }
    const Value *alias = Find(props, "Alias");
    if (alias && alias->kind == Value::Kind::Scalar) {
        std::string_view object;
        for (std::string_view key : {"Relation-Name", "Function-Name", "Table-Function-Name",
                                     "CTE-Name", "Tuplestore-Name"}) {
            object = ScalarOf(props, key);
            if (!object.empty())
                break;
        }
        const std::string_view schema = ScalarOf(props, "Schema");
        out += " on";
        if (!schema.empty() && !object.empty())
            out += " " + QuoteIdentifier(schema) + "." + QuoteIdentifier(object);
        else if (!object.empty())
            out += " " + QuoteIdentifier(object);
        if (object.empty() || object != alias->text)
            out += " " + QuoteIdentifier(alias->text);
    }
    return out;
}

// Properties that the text format shows on the node line or not at all.
bool IsNeverADetail(std::string_view key) {
    static constexpr std::string_view kKeys[] = {"Node-Type",
                                                 "Strategy",
                                                 "Partial-Mode",
                                                 "Operation",
                                                 "Parent-Relationship",
                                                 "Subplan-Name",
                                                 "Custom-Plan-Provider",
                                                 "Parallel-Aware",
                                                 "Async-Capable",
                                                 "Join-Type",
                                                 "Scan-Direction",
                                                 "Index-Name",
                                                 "Relation-Name",
                                                 "Function-Name",
                                                 "Table-Function-Name",
                                                 "CTE-Name",
                                                 "Tuplestore-Name",
                                                 "Schema",
                                                 "Alias",
                                                 "Command",
                                                 "Startup-Cost",
                                                 "Total-Cost",
                                                 "Plan-Rows",
                                                 "Plan-Width",
                                                 "Actual-Startup-Time",
                                                 "Actual-Total-Time",
                                                 "Actual-Rows",
                                                 "Actual-Loops",
                                                 "Worker-Number",
                                                 "Plans",
                                                 "Target-Tables",
                                                 "Disabled-Nodes",
                                                 "Query-Text",
                                                 "Plan"};
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

struct Part {
    const char *key;
    const char *label;
};

// "Buffers: shared hit=1 read=2, temp written=3": only the counts that are not zero.
std::string
CountsLine(const std::vector<Member> &props, const char *heading,
           std::initializer_list<std::pair<const char *, std::initializer_list<Part>>> groups,
           const char *separator, bool times) {
    std::string line;
    for (const auto &[name, parts] : groups) {
        std::string group;
        for (const Part &p : parts) {
            const std::string_view v = ScalarOf(props, p.key);
            if (v.empty() || IsZero(v))
                continue;
            group += " ";
            group += p.label;
            group += "=";
            group += v;
        }
        if (group.empty())
            continue;
        if (!line.empty())
            line += separator;
        if (*name)
            line += std::string(" ") + name;
        line += group;
    }
    (void)times;
    return line.empty() ? line : std::string(heading) + line;
}

bool IsBufferKey(std::string_view key) {
    return key.ends_with("-Blocks") &&
           (key.starts_with("Shared-") || key.starts_with("Local-") || key.starts_with("Temp-"));
}

bool IsIoTimeKey(std::string_view key) {
    return key.find("I-O-") != std::string_view::npos && key.ends_with("-Time");
}

bool IsWalKey(std::string_view key) {
    return key.starts_with("WAL-");
}

std::string BuffersLine(const std::vector<Member> &props) {
    return CountsLine(
        props, "Buffers:",
        {{"shared",
          {{"Shared-Hit-Blocks", "hit"},
           {"Shared-Read-Blocks", "read"},
           {"Shared-Dirtied-Blocks", "dirtied"},
           {"Shared-Written-Blocks", "written"}}},
         {"local",
          {{"Local-Hit-Blocks", "hit"},
           {"Local-Read-Blocks", "read"},
           {"Local-Dirtied-Blocks", "dirtied"},
           {"Local-Written-Blocks", "written"}}},
         {"temp", {{"Temp-Read-Blocks", "read"}, {"Temp-Written-Blocks", "written"}}}},
        ",", false);
}

std::string IoTimingsLine(const std::vector<Member> &props) {
    // 15 and 16 time shared and local blocks together; 17 apart.
    return CountsLine(
        props, "I/O Timings:",
        {{"shared/local", {{"I-O-Read-Time", "read"}, {"I-O-Write-Time", "write"}}},
         {"shared", {{"Shared-I-O-Read-Time", "read"}, {"Shared-I-O-Write-Time", "write"}}},
         {"local", {{"Local-I-O-Read-Time", "read"}, {"Local-I-O-Write-Time", "write"}}},
         {"temp", {{"Temp-I-O-Read-Time", "read"}, {"Temp-I-O-Write-Time", "write"}}}},
        ",", true);
}

std::string WalLine(const std::vector<Member> &props) {
    return CountsLine(props, "WAL:",
                      {{"",
                        {{"WAL-Records", "records"},
                         {"WAL-FPI", "fpi"},
                         {"WAL-Bytes", "bytes"},
                         {"WAL-Buffers-Full", "buffers full"}}}},
                      "", false);
}

std::string KiloBytes(std::string_view bytes) {
    const double b = NumberOf(bytes);
    const long long kb = static_cast<long long>((b + 1023.0) / 1024.0);
    return std::to_string(kb);
}

std::string MemoryLine(const std::vector<Member> &props) {
    const std::string_view used = ScalarOf(props, "Memory-Used");
    const std::string_view allocated = ScalarOf(props, "Memory-Allocated");
    if (used.empty() && allocated.empty())
        return {};
    return "Memory: used=" + KiloBytes(used) + "kB  allocated=" + KiloBytes(allocated) + "kB";
}

// One incremental sort group: "Full-sort Groups: 4  Sort Method: quicksort  Average ...".
std::string SortGroupText(const char *label, const Value &group) {
    std::string out = std::string(label) +
                      " Groups: " + std::string(ScalarOf(group.members, "Group-Count")) +
                      "  Sort Method";
    const Value *methods = Find(group.members, "Sort-Methods-Used");
    if (methods && methods->kind == Value::Kind::Array && methods->members.size() > 1)
        out += "s";
    out += ": " + (methods ? Joined(*methods) : std::string());
    for (const auto &[key, type] :
         {std::pair{"Sort-Space-Memory", "Memory"}, std::pair{"Sort-Space-Disk", "Disk"}}) {
        const Value *space = Find(group.members, key);
        if (!space)
            continue;
        out += std::string("  Average ") + type + ": " +
               std::string(ScalarOf(space->members, "Average-Sort-Space-Used")) + "kB  Peak " +
               type + ": " + std::string(ScalarOf(space->members, "Peak-Sort-Space-Used")) + "kB";
    }
    return out;
}

std::string ActualText(const std::vector<Member> &props) {
    const std::string_view loops = ScalarOf(props, "Actual-Loops");
    std::string out = "actual ";
    const std::string_view start = ScalarOf(props, "Actual-Startup-Time");
    if (!start.empty())
        out += "time=" + std::string(start) + ".." +
               std::string(ScalarOf(props, "Actual-Total-Time")) + " ";
    out += "rows=" + std::string(ScalarOf(props, "Actual-Rows")) + " loops=" + std::string(loops);
    return out;
}

void DetailLines(const std::vector<Member> &props, std::vector<char> &done, size_t from,
                 bool verbose, std::vector<std::string> &lines);

// The lines of one member of "Workers": the first behind "Worker N:  ", the rest indented.
void WorkerLines(const Value &worker, std::vector<std::string> &lines) {
    std::vector<std::string> own;
    if (!ScalarOf(worker.members, "Actual-Loops").empty())
        own.push_back(ActualText(worker.members));
    std::vector<char> done(worker.members.size(), 0);
    DetailLines(worker.members, done, 0, false, own);
    if (own.empty())
        return;
    const std::string prefix =
        "Worker " + std::string(ScalarOf(worker.members, "Worker-Number")) + ":  ";
    for (size_t i = 0; i < own.size(); ++i)
        lines.push_back(i == 0 ? prefix + own[i] : "  " + own[i]);
}

void GroupingSetLines(const Value &sets, std::vector<std::string> &lines) {
    for (const Member &set : sets.members) {
        std::string indent;
        const Value *sortKey = Find(set.value.members, "Sort-Key");
        if (sortKey) {
            lines.push_back("Sort Key: " + Joined(*sortKey));
            indent = "  ";
        }
        for (const auto &[key, label] :
             {std::pair{"Group-Keys", "Group Key"}, std::pair{"Hash-Keys", "Hash Key"}}) {
            const Value *keys = Find(set.value.members, key);
            if (!keys)
                continue;
            for (const Member &k : keys->members) {
                const std::string joined = Joined(k.value);
                lines.push_back(indent + label + ": " + (joined.empty() ? "()" : joined));
            }
        }
    }
}

// verbose: the plan came from EXPLAIN (VERBOSE), which shows a few more properties.
void DetailLines(const std::vector<Member> &props, std::vector<char> &done, size_t from,
                 bool verbose, std::vector<std::string> &lines) {
    auto consume = [&](std::initializer_list<const char *> keys) {
        for (size_t j = 0; j < props.size(); ++j)
            for (const char *k : keys)
                if (props[j].key == k)
                    done[j] = 1;
    };
    for (size_t i = from; i < props.size(); ++i) {
        if (done[i])
            continue;
        const std::string &key = props[i].key;
        const Value &value = props[i].value;
        const std::string_view text = Trimmed(value.text);
        if (IsNeverADetail(key))
            continue;
        if (IsBufferKey(key)) {
            for (size_t j = 0; j < props.size(); ++j)
                done[j] = done[j] || IsBufferKey(props[j].key);
            if (std::string line = BuffersLine(props); !line.empty())
                lines.push_back(std::move(line));
        } else if (IsIoTimeKey(key)) {
            for (size_t j = 0; j < props.size(); ++j)
                done[j] = done[j] || IsIoTimeKey(props[j].key);
            if (std::string line = IoTimingsLine(props); !line.empty())
                lines.push_back(std::move(line));
        } else if (IsWalKey(key)) {
            for (size_t j = 0; j < props.size(); ++j)
                done[j] = done[j] || IsWalKey(props[j].key);
            if (std::string line = WalLine(props); !line.empty())
                lines.push_back(std::move(line));
        } else if (key == "Workers") {
            for (const Member &w : value.members)
                if (w.value.kind == Value::Kind::Object)
                    WorkerLines(w.value, lines);
        } else if (key == "Grouping-Sets") {
            GroupingSetLines(value, lines);
        } else if (key == "Sort-Method") {
            consume({"Sort-Space-Used", "Sort-Space-Type"});
            lines.push_back("Sort Method: " + std::string(text) + "  " +
                            std::string(ScalarOf(props, "Sort-Space-Type")) + ": " +
                            std::string(ScalarOf(props, "Sort-Space-Used")) + "kB");
        } else if (key == "Full-sort-Groups" || key == "Pre-sorted-Groups") {
            consume({"Full-sort-Groups", "Pre-sorted-Groups"});
            if (const Value *full = Find(props, "Full-sort-Groups"))
                lines.push_back(SortGroupText("Full-sort", *full));
            if (const Value *pre = Find(props, "Pre-sorted-Groups"))
                lines.push_back(SortGroupText("Pre-sorted", *pre));
        } else if (key == "Hash-Buckets") {
            consume({"Original-Hash-Buckets", "Hash-Batches", "Original-Hash-Batches",
                     "Peak-Memory-Usage"});
            const std::string_view buckets = text;
            const std::string_view obuckets = ScalarOf(props, "Original-Hash-Buckets");
            const std::string_view batches = ScalarOf(props, "Hash-Batches");
            const std::string_view obatches = ScalarOf(props, "Original-Hash-Batches");
            const std::string memory = std::string(ScalarOf(props, "Peak-Memory-Usage"));
            if (buckets != obuckets || batches != obatches)
                lines.push_back("Buckets: " + std::string(buckets) + " (originally " +
                                std::string(obuckets) + ")  Batches: " + std::string(batches) +
                                " (originally " + std::string(obatches) +
                                ")  Memory Usage: " + memory + "kB");
            else
                lines.push_back("Buckets: " + std::string(buckets) + "  Batches: " +
                                std::string(batches) + "  Memory Usage: " + memory + "kB");
        } else if (key == "Planned-Partitions" || key == "HashAgg-Batches") {
            consume({"Planned-Partitions", "HashAgg-Batches", "Peak-Memory-Usage", "Disk-Usage"});
            std::string line;
            const std::string_view planned = ScalarOf(props, "Planned-Partitions");
            if (!planned.empty() && !IsZero(planned))
                line = "Planned Partitions: " + std::string(planned);
            const std::string_view batches = ScalarOf(props, "HashAgg-Batches");
            if (!batches.empty()) {
                line +=
                    (line.empty() ? "" : "  ") + std::string("Batches: ") + std::string(batches) +
                    "  Memory Usage: " + std::string(ScalarOf(props, "Peak-Memory-Usage")) + "kB";
                if (NumberOf(batches) > 1)
                    line += "  Disk Usage: " + std::string(ScalarOf(props, "Disk-Usage")) + "kB";
            }
            if (!line.empty())
                lines.push_back(std::move(line));
        } else if (key == "Estimated-Capacity") {
            consume(
                {"Estimated-Distinct-Lookup-Keys", "Estimated-Lookups", "Estimated-Hit-Percent"});
            lines.push_back(
                "Estimates: capacity=" + std::string(text) +
                " distinct keys=" + std::string(ScalarOf(props, "Estimated-Distinct-Lookup-Keys")) +
                " lookups=" + std::string(ScalarOf(props, "Estimated-Lookups")) +
                " hit percent=" + std::string(ScalarOf(props, "Estimated-Hit-Percent")) + "%");
        } else if (key == "Cache-Hits") {
            consume({"Cache-Misses", "Cache-Evictions", "Cache-Overflows", "Peak-Memory-Usage"});
            lines.push_back("Hits: " + std::string(text) +
                            "  Misses: " + std::string(ScalarOf(props, "Cache-Misses")) +
                            "  Evictions: " + std::string(ScalarOf(props, "Cache-Evictions")) +
                            "  Overflows: " + std::string(ScalarOf(props, "Cache-Overflows")) +
                            "  Memory Usage: " + std::string(ScalarOf(props, "Peak-Memory-Usage")) +
                            "kB");
        } else if (key == "Storage") {
            consume({"Maximum-Storage"});
            lines.push_back("Storage: " + std::string(text) + "  Maximum Storage: " +
                            std::string(ScalarOf(props, "Maximum-Storage")) + "kB");
        } else if (key == "Exact-Heap-Blocks" || key == "Lossy-Heap-Blocks") {
            consume({"Exact-Heap-Blocks", "Lossy-Heap-Blocks"});
            if (std::string line = CountsLine(
                    props, "Heap Blocks:",
                    {{"", {{"Exact-Heap-Blocks", "exact"}, {"Lossy-Heap-Blocks", "lossy"}}}}, "",
                    false);
                !line.empty())
                lines.push_back(std::move(line));
        } else if (key == "Sampling-Method") {
            consume({"Sampling-Parameters", "Repeatable-Seed"});
            std::string line = "Sampling: " + std::string(text) + " (";
            if (const Value *params = Find(props, "Sampling-Parameters"))
                line += Joined(*params);
            line += ")";
            if (const std::string_view seed = ScalarOf(props, "Repeatable-Seed"); !seed.empty())
                line += " REPEATABLE (" + std::string(seed) + ")";
            lines.push_back(std::move(line));
        } else if (key == "Inner-Unique") {
            if (verbose && IsTrue(text))
                lines.push_back("Inner Unique: true");
        } else if (key == "Single-Copy" || key == "Disabled") {
            if (IsTrue(text))
                lines.push_back(Label(key) + ": true");
        } else if (key.starts_with("Rows-Removed-by-") || key == "Subplans-Removed") {
            if (!IsZero(text))
                lines.push_back(Label(key) + ": " + std::string(text));
        } else if (key == "Memory-Used" || key == "Memory-Allocated") {
            consume({"Memory-Used", "Memory-Allocated"});
            lines.push_back(MemoryLine(props));
        } else if (key == "Peak-Memory-Usage" || key == "Sort-Space-Used" ||
                   key == "Sort-Space-Type" || key == "Original-Hash-Buckets" ||
                   key == "Hash-Batches" || key == "Original-Hash-Batches" || key == "Disk-Usage" ||
                   key.starts_with("Estimated-") || key == "Cache-Misses" ||
                   key == "Cache-Evictions" || key == "Cache-Overflows" ||
                   key == "Maximum-Storage" || key == "Sampling-Parameters" ||
                   key == "Repeatable-Seed") {
            // Parts of a line that another property of the group starts.
        } else if (value.kind != Value::Kind::Object) {
            lines.push_back(Label(key) + ": " + Joined(value));
        }
    }
}

std::string TimeLine(const char *label, std::string_view ms) {
    return std::string(label) + ": " + std::string(ms) + " ms";
}

void JitLines(const Value &jit, std::vector<std::string> &lines) {
    lines.push_back("JIT:");
    if (const std::string_view f = ScalarOf(jit.members, "Functions"); !f.empty())
        lines.push_back("  Functions: " + std::string(f));
    if (const Value *options = Find(jit.members, "Options")) {
        std::string line = "  Options:";
        bool first = true;
        for (const Member &m : options->members) {
            line += (first ? " " : ", ") + Label(m.key) + " " + std::string(Trimmed(m.value.text));
            first = false;
        }
        lines.push_back(std::move(line));
    }
    if (const Value *timing = Find(jit.members, "Timing")) {
        std::string line = "  Timing:";
        bool first = true;
        for (const Member &m : timing->members) {
            line += (first ? " " : ", ") + Label(m.key) + " ";
            if (m.value.kind == Value::Kind::Object) {
                // 17 and later: "Generation 1.234 ms (Deform 0.123 ms)".
                line += std::string(ScalarOf(m.value.members, "Total")) + " ms (Deform " +
                        std::string(ScalarOf(m.value.members, "Deform")) + " ms)";
            } else {
                line += std::string(Trimmed(m.value.text)) + " ms";
            }
            first = false;
        }
        lines.push_back(std::move(line));
    }
}

void TriggerLines(const Value &triggers, std::vector<std::string> &lines) {
    for (const Member &t : triggers.members) {
        const std::vector<Member> &p = t.value.members;
        const std::string_view constraint = ScalarOf(p, "Constraint-Name");
        std::string line = "Trigger";
        if (constraint.empty())
            line += " " + std::string(ScalarOf(p, "Trigger-Name"));
        else
            line += " " + std::string(ScalarOf(p, "Trigger-Name")) + " for constraint " +
                    std::string(constraint);
        line += ": ";
        if (const std::string_view time = ScalarOf(p, "Time"); !time.empty())
            line += "time=" + std::string(time) + " ";
        line += "calls=" + std::string(ScalarOf(p, "Calls"));
        lines.push_back(std::move(line));
    }
}

// Appends UTF-8 text to the UTF-16 plan text; plans are nearly all ASCII.
void AppendWide(std::u16string &out, std::string_view utf8) {
    size_t ascii = 0;
    while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80)
        ++ascii;
    const size_t start = out.size();
    out.resize(start + ascii);
    for (size_t i = 0; i < ascii; ++i)
        out[start + i] = static_cast<char16_t>(utf8[i]);
    if (ascii < utf8.size())
        out += FromUtf8(utf8.substr(ascii));
}

void AppendLine(std::u16string &out, int col, std::string_view line) {
    out.append(static_cast<size_t>(col), u' ');
    AppendWide(out, line);
    out += u'\n';
}

} // namespace

std::string CanonicalKey(std::string_view key) {
    std::string out(key);
    for (char &c : out) {
        const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!valid)
            c = '-';
    }
    return out;
}

StructuredTextWriter::StructuredTextWriter(std::vector<RenderedPlan> &plans) : m_plans(plans) {}
StructuredTextWriter::~StructuredTextWriter() = default;

void StructuredTextWriter::ReserveOutput(size_t chars) {
    m_out.reserve(std::min(chars, kMaxOutputChars + 1));
}

bool StructuredTextWriter::Fail(std::string problem) {
    if (m_problem.empty())
        m_problem = std::move(problem);
    return false;
}

bool StructuredTextWriter::AtTopLevel() const {
    return m_frames.empty() && m_capture.empty();
}

bool StructuredTextWriter::CheckSize() {
    if (m_out.size() > kMaxOutputChars)
        return Fail("展開したテキストが 64 MiB を超えます");
    return true;
}

bool StructuredTextWriter::StartContainer(Value::Kind kind) {
    if (m_capture.size() >= static_cast<size_t>(kMaxValueDepth))
        return Fail("値の入れ子が深すぎます");
    if (m_capture.empty()) {
        m_captureRoot = std::make_unique<Value>();
        m_captureRoot->kind = kind;
        m_captureKey = std::move(m_pendingKey);
        m_haveKey = false;
        m_capture.push_back(m_captureRoot.get());
        return true;
    }
    Value *parent = m_capture.back();
    Member m;
    if (parent->kind == Value::Kind::Object) {
        if (!m_haveKey)
            return Fail("キーのない値があります");
        m.key = std::move(m_pendingKey);
        m_haveKey = false;
    }
    m.value.kind = kind;
    parent->members.push_back(std::move(m));
    m_capture.push_back(&parent->members.back().value);
    return true;
}

bool StructuredTextWriter::Deliver(Value value) {
    Frame &top = m_frames.back();
    top.props.push_back(Member{std::move(m_captureKey), std::move(value)});
    if (top.kind == Frame::Kind::Node)
        top.done.push_back(0);
    return true;
}

bool StructuredTextWriter::StartObject() {
    if (!m_capture.empty())
        return StartContainer(Value::Kind::Object);
    if (m_frames.empty() || m_frames.back().kind == Frame::Kind::TopArray) {
        m_frames.push_back(Frame{});
        m_frames.back().kind = Frame::Kind::Query;
        return true;
    }
    Frame &top = m_frames.back();
    if (top.kind == Frame::Kind::Plans) {
        Frame node;
        node.kind = Frame::Kind::Node;
        node.parentDetailCol = top.detailCol;
        m_frames.push_back(std::move(node));
        return true;
    }
    if (!m_haveKey)
        return Fail("キーのない値があります");
    if (top.kind == Frame::Kind::Query && m_pendingKey == "Plan") {
        if (top.hasPlan)
            return Fail("\"Plan\" が二つあります");
        top.hasPlan = true;
        m_haveKey = false;
        Frame node;
        node.kind = Frame::Kind::Node;
        m_frames.push_back(std::move(node));
        return true;
    }
    if (top.kind == Frame::Kind::Node && m_pendingKey == "Plans")
        return Fail("\"Plans\" が配列ではありません");
    return StartContainer(Value::Kind::Object);
}

bool StructuredTextWriter::StartArray() {
    if (!m_capture.empty())
        return StartContainer(Value::Kind::Array);
    if (m_frames.empty()) {
        m_frames.push_back(Frame{});
        m_frames.back().kind = Frame::Kind::TopArray;
        return true;
    }
    Frame &top = m_frames.back();
    if (top.kind == Frame::Kind::TopArray || top.kind == Frame::Kind::Plans)
        return Fail("EXPLAIN の出力ではありません");
    if (!m_haveKey)
        return Fail("キーのない値があります");
    if (top.kind == Frame::Kind::Query && m_pendingKey == "Plan")
        return Fail("\"Plan\" がオブジェクトではありません");
    if (top.kind == Frame::Kind::Node && m_pendingKey == "Plans") {
        m_haveKey = false;
        if (!top.headWritten && !WriteNodeHead(top))
            return false;
        if (!WriteNodeDetails(top, top.writtenProps))
            return false;
        Frame plans;
        plans.kind = Frame::Kind::Plans;
        plans.detailCol = top.detailCol;
        m_frames.push_back(std::move(plans));
        return true;
    }
    return StartContainer(Value::Kind::Array);
}

bool StructuredTextWriter::Key(std::string_view key) {
    if (!m_capture.empty() ? m_capture.back()->kind != Value::Kind::Object
                           : m_frames.empty() || (m_frames.back().kind != Frame::Kind::Query &&
                                                  m_frames.back().kind != Frame::Kind::Node))
        return Fail("EXPLAIN の出力ではありません");
    m_pendingKey = CanonicalKey(key);
    m_haveKey = true;
    return true;
}

bool StructuredTextWriter::Scalar(std::string_view text) {
    if (!m_capture.empty()) {
        Value *parent = m_capture.back();
        Member m;
        if (parent->kind == Value::Kind::Object) {
            if (!m_haveKey)
                return Fail("キーのない値があります");
            m.key = std::move(m_pendingKey);
            m_haveKey = false;
        }
        m.value.text = std::string(text);
        parent->members.push_back(std::move(m));
        return true;
    }
    if (m_frames.empty() || m_frames.back().kind == Frame::Kind::TopArray ||
        m_frames.back().kind == Frame::Kind::Plans)
        return Fail("EXPLAIN の出力ではありません");
    if (!m_haveKey)
        return Fail("キーのない値があります");
    Frame &top = m_frames.back();
    if (m_pendingKey == "Plan" && top.kind == Frame::Kind::Query)
        return Fail("\"Plan\" がオブジェクトではありません");
    if (m_pendingKey == "Plans" && top.kind == Frame::Kind::Node)
        return Fail("\"Plans\" が配列ではありません");
    m_haveKey = false;
    Value v;
    v.text = std::string(text);
    top.props.push_back(Member{std::move(m_pendingKey), std::move(v)});
    if (top.kind == Frame::Kind::Node)
        top.done.push_back(0);
    return true;
}

bool StructuredTextWriter::End() {
    if (!m_capture.empty()) {
        m_capture.pop_back();
        if (m_capture.empty()) {
            Value value = std::move(*m_captureRoot);
            m_captureRoot.reset();
            return Deliver(std::move(value));
        }
        return true;
    }
    if (m_frames.empty())
        return Fail("EXPLAIN の出力ではありません");
    Frame &top = m_frames.back();
    switch (top.kind) {
    case Frame::Kind::TopArray:
    case Frame::Kind::Plans:
        break;
    case Frame::Kind::Query:
        if (!FinishQuery(top))
            return false;
        break;
    case Frame::Kind::Node:
        if (!top.headWritten && !WriteNodeHead(top))
            return false;
        if (!WriteNodeDetails(top, top.writtenProps))
            return false;
        break;
    }
    m_frames.pop_back();
    return true;
}

bool StructuredTextWriter::WriteNodeHead(Frame &node) {
    const std::vector<Member> &p = node.props;
    const Value *typeValue = Find(p, "Node-Type");
    if (!typeValue)
        return Fail("\"Node Type\" のないノードがあります");
    if (typeValue->kind != Value::Kind::Scalar)
        return Fail("\"Node Type\" が文字列ではありません");
    const std::string_view type = Trimmed(typeValue->text);
    std::string line;
    if (node.parentDetailCol < 0) {
        node.detailCol = 2;
    } else {
        int arrowCol = node.parentDetailCol;
        const std::string_view planName = ScalarOf(p, "Subplan-Name");
        if (!planName.empty()) {
            AppendLine(m_out, arrowCol, planName);
            arrowCol += 2;
        }
        line.append(static_cast<size_t>(arrowCol), ' ');
        line += "->  ";
        node.detailCol = arrowCol + 6;
    }
    if (IsTrue(ScalarOf(p, "Parallel-Aware")))
        line += "Parallel ";
    if (IsTrue(ScalarOf(p, "Async-Capable")))
        line += "Async ";
    line += NodeName(p, type);
    line += NodeTarget(p, type);
    const std::string_view startup = ScalarOf(p, "Startup-Cost");
    if (!startup.empty())
        line += "  (cost=" + std::string(startup) + ".." + std::string(ScalarOf(p, "Total-Cost")) +
                " rows=" + std::string(ScalarOf(p, "Plan-Rows")) +
                " width=" + std::string(ScalarOf(p, "Plan-Width")) + ")";
    const std::string_view loops = ScalarOf(p, "Actual-Loops");
    if (!loops.empty()) {
        if (IsZero(loops))
            line += " (never executed)";
        else
            line += " (" + ActualText(p) + ")";
    }
    AppendWide(m_out, line);
    m_out += u'\n';
    node.headWritten = true;
    return CheckSize();
}

bool StructuredTextWriter::WriteNodeDetails(Frame &node, size_t from) {
    std::vector<std::string> lines;
    node.done.resize(node.props.size(), 0);
    // VERBOSE gives every plan's top node its Output.
    m_verbose = m_verbose || Find(node.props, "Output") != nullptr;
    DetailLines(node.props, node.done, from, m_verbose, lines);
    for (const std::string &line : lines)
        AppendLine(m_out, node.detailCol, line);
    node.writtenProps = node.props.size();
    return CheckSize();
}

bool StructuredTextWriter::FinishQuery(Frame &query) {
    if (!query.hasPlan)
        return Fail("\"Plan\" がありません");
    RenderedPlan plan;
    std::vector<std::string> lines;
    for (const Member &m : query.props) {
        const std::string_view text = Trimmed(m.value.text);
        if (m.key == "Query-Text") {
            plan.queryText = FromUtf8(m.value.text);
        } else if (m.key == "Settings") {
            std::string line;
            for (const Member &s : m.value.members)
                line += (line.empty() ? "Settings: " : ", ") + s.key + " = '" + s.value.text + "'";
            if (!line.empty())
                lines.push_back(std::move(line));
        } else if (m.key == "Planning") {
            std::vector<std::string> planning;
            std::vector<char> done(m.value.members.size(), 0);
            DetailLines(m.value.members, done, 0, false, planning);
            if (!planning.empty()) {
                lines.push_back("Planning:");
                for (const std::string &l : planning)
                    lines.push_back("  " + l);
            }
        } else if (m.key == "Planning-Time") {
            lines.push_back(TimeLine("Planning Time", text));
        } else if (m.key == "Execution-Time") {
            lines.push_back(TimeLine("Execution Time", text));
        } else if (m.key == "Triggers") {
            TriggerLines(m.value, lines);
        } else if (m.key == "JIT") {
            JitLines(m.value, lines);
        } else if (m.key == "Query-Identifier") {
            lines.push_back("Query Identifier: " + std::string(text));
        } else if (m.key == "Serialization") {
            std::string line = "Serialization:";
            if (const std::string_view time = ScalarOf(m.value.members, "Time"); !time.empty())
                line += " time=" + std::string(time) + " ms ";
            line += " output=" + std::string(ScalarOf(m.value.members, "Output-Volume")) +
                    "kB  format=" + std::string(ScalarOf(m.value.members, "Format"));
            lines.push_back(std::move(line));
        }
    }
    for (const std::string &line : lines)
        AppendLine(m_out, 0, line);
    if (!CheckSize())
        return false;
    // A right-sized copy: the next plan reuses the room.
    plan.text.assign(m_out.data(), m_out.size());
    m_verbose = false;
    m_out.clear();
    m_plans.push_back(std::move(plan));
    ++m_documents;
    return true;
}

bool StructuredTextWriter::Finish() {
    if (!AtTopLevel())
        return Fail("途中で終わっています");
    if (m_plans.empty())
        return Fail("プランがありません");
    return true;
}

} // namespace vendrel
