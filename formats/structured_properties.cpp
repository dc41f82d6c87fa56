// How the text format writes a plan node's properties: the node line from its type,
// target and figures, and the detail lines in the order the document gives them, with
// the properties that the text format joins on one line joined, and those it never prints
// left out.
#include "structured_properties.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace vendrel::structured {

// Returns a view into the argument; nothing is copied, so the result must not outlive the text it
// came from.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Gives the first member with that key, or null. The pointer leads into props and is good only
// until the vector is changed or sorted.
const Value *Find(const std::vector<Member> &props, std::string_view key) {
    for (const Member &m : props)
        if (m.key == key)
            return &m.value;
    return nullptr;
}

// A scalar's text, or empty when the key is absent or holds a list or an object.
std::string_view ScalarOf(const std::vector<Member> &props, std::string_view key) {
    // The result is a trimmed view into the member's text. An absent key, a list, an object and a
    // blank scalar all come back empty, so callers that must tell them apart use Find.
    const Value *v = Find(props, key);
    return v && v->kind == Value::Kind::Scalar ? std::string_view(Trimmed(v->text))
                                               : std::string_view();
}

// Three exact spellings count; anything else, an empty text included, means not set.
bool IsTrue(std::string_view s) {
    return s == "true" || s == "True" || s == "TRUE";
}

// Reads the leading number and ignores what follows, so "12kB" gives 12. Text that does not parse
// leaves the result at 0.0.
double NumberOf(std::string_view s) {
    s = Trimmed(s);
    double v = 0.0;
    // from_chars does not accept a leading plus sign, so it is taken off first.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// True for "0" and "0.000", and also for empty or non-numeric text, because NumberOf gives 0.0 for
// those.
bool IsZero(std::string_view s) {
    return NumberOf(s) == 0.0;
}

// A value as the text format writes a property: lists joined by ", ".
std::string Joined(const Value &v) {
    if (v.kind == Value::Kind::Scalar)
        return std::string(v.text);
    std::string out;
    for (const Member &m : v.members) {
        // Lists and objects inside a list have no one-line form here and are passed over.
        if (m.value.kind != Value::Kind::Scalar)
            continue;
        // The separator depends on there being text already, so empty items at the front leave no
        // leading comma.
        if (!out.empty())
            out += ", ";
        out += m.value.text;
    }
    return out;
}

// The label of a property key: the key itself, with the spaces XML tags turn into "-".
std::string Label(std::string_view key) {
    // The one key whose label keeps a hyphen, which the general replacement would turn into a
    // space. An ordinary key such as "Hash-Cond" becomes "Hash Cond".
    if (key == "One-Time-Filter")
        return "One-Time Filter";
    std::string label(key);
    std::replace(label.begin(), label.end(), '-', ' ');
    return label;
}

bool IsKeyword(std::string_view word) {
    // The keywords PostgreSQL's quote_identifier quotes: reserved, column-name and
    // type-or-function-name keywords.
    // clang-format off
    static constexpr std::string_view kKeywords[] = {
        "all", "analyse", "analyze", "and", "any", "array", "as", "asc", "asymmetric",
        "authorization", "between", "bigint", "binary", "bit", "boolean", "both", "case",
        "cast", "char", "character", "check", "coalesce", "collate", "collation", "column",
        "concurrently", "constraint", "create", "cross", "current_catalog", "current_date",
        "current_role", "current_schema", "current_time", "current_timestamp", "current_user",
        "dec", "decimal", "default", "deferrable", "desc", "distinct", "do", "else", "end",
        "except", "exists", "extract", "false", "fetch", "float", "for", "foreign", "freeze",
        "from", "full", "grant", "greatest", "group", "grouping", "having", "ilike", "in",
        "initially", "inner", "inout", "int", "integer", "intersect", "interval", "into", "is",
        "isnull", "join", "json", "json_array", "json_arrayagg", "json_exists", "json_object",
        "json_objectagg", "json_query", "json_scalar", "json_serialize", "json_table",
        "json_value", "lateral", "leading", "least", "left", "like", "limit", "localtime",
        "localtimestamp", "merge_action", "national", "natural", "nchar", "none", "normalize",
        "not", "notnull", "null", "nullif", "numeric", "offset", "on", "only", "or", "order",
        "out", "outer", "overlaps", "overlay", "placing", "position", "precision", "primary",
        "real", "references", "returning", "right", "row", "select", "session_user", "setof",
        "similar", "smallint", "some", "substring", "symmetric", "system_user", "table",
        "tablesample", "then", "time", "timestamp", "to", "trailing", "treat", "trim", "true",
        "union", "unique", "user", "using", "values", "varchar", "variadic", "verbose", "when",
        "where", "window", "with", "xmlattributes", "xmlconcat", "xmlelement", "xmlexists",
        "xmlforest", "xmlnamespaces", "xmlparse", "xmlpi", "xmlroot", "xmlserialize",
        "xmltable",
    };
    // clang-format on
    static_assert(std::ranges::is_sorted(kKeywords));
    // The binary search relies on the sorted order asserted above, so a new word has to go in at
    // its place. The comparison is case-sensitive; QuoteIdentifier asks only about names already
    // known to be lower case.
    return std::binary_search(std::begin(kKeywords), std::end(kKeywords), word);
}

// PostgreSQL's quote_identifier: names that would not read back as written get quotes.
std::string QuoteIdentifier(std::string_view name) {
    // A bare name starts with a lower-case letter or an underscore and goes on with those or
    // digits. So orders stays as it is, while Orders, 2020_sales and the keyword user are quoted,
    // and an empty name becomes a pair of quotes.
    bool safe = !name.empty() && ((name[0] >= 'a' && name[0] <= 'z') || name[0] == '_');
    for (char c : name)
        safe = safe && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    if (safe && !IsKeyword(name))
        return std::string(name);
    std::string out = "\"";
    for (char c : name) {
        // A quote inside the name is doubled, which is how SQL escapes it: a"b is written "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// Gives the first words of the node line; NodeTarget supplies the rest, and the two must agree.
// For a join only "Hash" or "Merge" is returned here, since the join type goes between that and
// the word "Join": "Hash" and " Left Join" make "Hash Left Join".
std::string NodeName(const std::vector<Member> &props, std::string_view type) {
    const std::string_view strategy = ScalarOf(props, "Strategy");
    if (type == "Aggregate") {
        // A missing or unlisted strategy falls to plain "Aggregate".
        std::string name = strategy == "Sorted"   ? "GroupAggregate"
                           : strategy == "Hashed" ? "HashAggregate"
                           : strategy == "Mixed"  ? "MixedAggregate"
                                                  : "Aggregate";
        const std::string_view mode = ScalarOf(props, "Partial-Mode");
        // The mode goes in front of the name chosen above: Partial with a Hashed strategy gives
        // "Partial HashAggregate". Simple is the ordinary case and is not written.
        if (!mode.empty() && mode != "Simple")
            name = std::string(mode) + " " + name;
        return name;
    }
    if (type == "SetOp")
        return strategy == "Hashed" ? "HashSetOp" : "SetOp";
    // The node is named after what it does, such as "Update"; the type itself serves only when no
    // operation is given.
    if (type == "ModifyTable") {
        const std::string_view op = ScalarOf(props, "Operation");
        return op.empty() ? std::string(type) : std::string(op);
    }
    if (type == "Foreign Scan") {
        const std::string_view op = ScalarOf(props, "Operation");
        // A plain select keeps the name "Foreign Scan", while an operation such as Update gives
        // "Foreign Update".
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
    // Each part added below brings its own leading space, so the result can be put straight behind
    // NodeName's and is empty when there is nothing to add.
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
        // An inner join is not named as such: "Hash Join" and "Merge Join" get just the word
        // "Join", and "Nested Loop" gets nothing. Another type is written out for all three, as in
        // "Nested Loop Left Join".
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
    // The alias decides whether there is an "on" part at all; without it, no relation name is
    // written.
    const Value *alias = Find(props, "Alias");
    if (alias && alias->kind == Value::Kind::Scalar) {
        std::string_view object;
        // The first of these keys that has a value names the object.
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
        // The alias is written only if it says something new: table orders with alias orders gives
        // " on orders", with alias o it gives " on orders o". Without an object the alias stands
        // alone, quoted when needed, as in " on "*VALUES*"".
        if (object.empty() || object != alias->text)
            out += " " + QuoteIdentifier(alias->text);
    }
    return out;
}

namespace {

// The keys of a fixed list, for lookups that every property of every node makes: mostly one
// probe and one comparison, where a search of a sorted list takes seven.
class KeyTable {
public:
    // Open addressing with linear probing: an entry whose slot is taken moves on to the next free
    // one. An empty key marks a free slot, so it cannot be stored, and there must be fewer entries
    // than slots or the probing would not end. Of two entries with the same key the earlier one is
    // found. Only views of the keys are kept, so their text must outlive the table.
    template <typename Range, typename KeyOf, typename ValueOf>
    KeyTable(const Range &entries, KeyOf keyOf, ValueOf valueOf) {
        for (const auto &entry : entries) {
            size_t i = Slot(keyOf(entry));
            while (!m_entries[i].key.empty())
                i = (i + 1) & kMask;
            m_entries[i] = Entry{keyOf(entry), valueOf(entry)};
        }
    }
    int Find(std::string_view key, int missing) const {
        // Nothing is ever removed, so the first free slot on the way proves that the key is
        // absent. An empty key gets missing as well, because the test for a free slot comes before
        // the comparison.
        for (size_t i = Slot(key);; i = (i + 1) & kMask) {
            const Entry &e = m_entries[i];
            if (e.key.empty())
                return missing;
            if (e.key == key)
                return e.value;
        }
    }

private:
    static constexpr size_t kSize = 512; // well over twice the keys: short probe runs
    // The mask works as a remainder only while kSize is a power of two; it also makes probing
    // wrap, from slot 511 to slot 0.
    static constexpr size_t kMask = kSize - 1;
    struct Entry {
        std::string_view key;
        int value = 0;
    };
    // Mixes the length with the first, middle and last characters, so the cost does not grow with
    // the key. For "Filter" that is 6 * 131 + 70 * 31 + 116 * 7 + 114 = 3882, and masking with 511
    // gives slot 298.
    static size_t Slot(std::string_view k) {
        // An empty key has no first or last character to read.
        if (k.empty())
            return 0;
        const auto byte = [&k](size_t i) { return static_cast<unsigned char>(k[i]); };
        return (k.size() * 131u + byte(0) * 31u + byte(k.size() / 2) * 7u + byte(k.size() - 1)) &
               kMask;
    }
    std::array<Entry, kSize> m_entries{};
};

} // namespace

// Properties that the text format shows on the node line or not at all.
bool IsNeverADetail(std::string_view key) {
    // DetailLines passes over these keys. What the text does show of them is written through
    // NodeName, NodeTarget, ActualText and others, so a key added here needs another writer or it
    // disappears from the text.
    static constexpr std::string_view kKeys[] = {
        "Actual-Loops",
        "Actual-Rows",
        "Actual-Startup-Time",
        "Actual-Total-Time",
        "Alias",
        "Async-Capable",
        "CTE-Name",
        "Command",
        "Custom-Plan-Provider",
        "Disabled-Nodes",
        "Function-Name",
        "Index-Name",
        "Join-Type",
        "Node-Type",
        "Operation",
        "Parallel-Aware",
        "Parent-Relationship",
        "Partial-Mode",
        "Plan",
        "Plan-Rows",
        "Plan-Width",
        "Plans",
        "Query-Text",
        "Relation-Name",
        "Scan-Direction",
        "Schema",
        "Startup-Cost",
        "Strategy",
        "Subplan-Name",
        "Table-Function-Name",
        "Target-Tables",
        "Total-Cost",
        "Tuplestore-Name",
        "Worker-Number",
    };
    // Built on the first call and then kept; the views in it point at string literals, which last
    // as long as the program.
    static const KeyTable kTable(
        kKeys, [](std::string_view k) { return k; }, [](std::string_view) { return 1; });
    return kTable.Find(key, 0) != 0;
}

// Where each detail property stands in the order the server writes a node: the
// order its text lines take, whatever order a document that was re-serialised (jsonb,
// a sorting tool) hands them over in. Parts of a joined line share their line's place.
int DetailRank(std::string_view key) {
    struct Rank {
        std::string_view key;
        int rank;
    };
    // Only the relative order of the ranks counts, and the gaps leave room for more. Keys joined
    // on one line share a number, so the order among them does not matter to InServerOrder.
    // Worker-Number has rank 0, which puts it ahead of every other ranked key in a worker's
    // object.
    static constexpr Rank kRanks[] = {
        {"Cache-Evictions", 240},
        {"Cache-Hits", 240},
        {"Cache-Key", 236},
        {"Cache-Misses", 240},
        {"Cache-Mode", 237},
        {"Cache-Overflows", 240},
        {"Conflict-Arbiter-Indexes", 271},
        {"Conflict-Filter", 272},
        {"Conflict-Resolution", 270},
        {"Conflicting-Tuples", 275},
        {"Disabled", 10},
        {"Disk-Usage", 160},
        {"Estimated-Capacity", 238},
        {"Estimated-Distinct-Lookup-Keys", 238},
        {"Estimated-Hit-Percent", 238},
        {"Estimated-Lookups", 238},
        {"Exact-Heap-Blocks", 200},
        {"Filter", 150},
        {"Foreign-File", 280},
        {"Foreign-File-Size", 281},
        {"Full-sort-Groups", 230},
        {"Function-Call", 90},
        {"Group-Key", 112},
        {"Grouping-Sets", 113},
        {"Hash-Batches", 250},
        {"Hash-Buckets", 250},
        {"Hash-Cond", 41},
        {"HashAgg-Batches", 160},
        {"Heap-Fetches", 180},
        {"I-O-Read-Time", 310},
        {"I-O-Write-Time", 310},
        {"Index-Cond", 50},
        {"Index-Searches", 190},
        {"Inner-Unique", 30},
        {"JIT", 290},
        {"Join-Filter", 140},
        {"Local-Dirtied-Blocks", 300},
        {"Local-Hit-Blocks", 300},
        {"Local-I-O-Read-Time", 310},
        {"Local-I-O-Write-Time", 310},
        {"Local-Read-Blocks", 300},
        {"Local-Written-Blocks", 300},
        {"Lossy-Heap-Blocks", 200},
        {"Maximum-Storage", 260},
        {"Memory-Allocated", 330},
        {"Memory-Used", 330},
        {"Merge-Cond", 40},
        {"One-Time-Filter", 130},
        {"Order-By", 70},
        {"Original-Hash-Batches", 250},
        {"Original-Hash-Buckets", 250},
        {"Output", 20},
        {"Peak-Memory-Usage", 160},
        {"Planned-Partitions", 160},
        {"Pre-sorted-Groups", 230},
        {"Presorted-Key", 111},
        {"Recheck-Cond", 51},
        {"Relations", 280},
        {"Remote-SQL", 282},
        {"Repeatable-Seed", 80},
        {"Rows-Removed-by-Conflict-Filter", 273},
        {"Rows-Removed-by-Filter", 170},
        {"Rows-Removed-by-Index-Recheck", 60},
        {"Rows-Removed-by-Join-Filter", 141},
        {"Run-Condition", 120},
        {"Sampling-Method", 80},
        {"Sampling-Parameters", 80},
        {"Shared-Dirtied-Blocks", 300},
        {"Shared-Hit-Blocks", 300},
        {"Shared-I-O-Read-Time", 310},
        {"Shared-I-O-Write-Time", 310},
        {"Shared-Read-Blocks", 300},
        {"Shared-Written-Blocks", 300},
        {"Single-Copy", 212},
        {"Sort-Key", 110},
        {"Sort-Method", 220},
        {"Sort-Space-Type", 220},
        {"Sort-Space-Used", 220},
        {"Storage", 260},
        {"Subplans-Removed", 360},
        {"TID-Cond", 52},
        {"Table-Function-Call", 91},
        {"Temp-I-O-Read-Time", 310},
        {"Temp-I-O-Write-Time", 310},
        {"Temp-Read-Blocks", 300},
        {"Temp-Written-Blocks", 300},
        {"Tuples-Deleted", 277},
        {"Tuples-Inserted", 274},
        {"Tuples-Skipped", 278},
        {"Tuples-Updated", 276},
        {"WAL-Buffers-Full", 320},
        {"WAL-Bytes", 320},
        {"WAL-FPI", 320},
        {"WAL-Records", 320},
        {"Window", 100},
        {"Worker-Number", 0},
        {"Workers", 350},
        {"Workers-Launched", 211},
        {"Workers-Planned", 210},
    };
    static const KeyTable kTable(
        kRanks, [](const Rank &r) { return r.key; }, [](const Rank &r) { return r.rank; });
    // -1 says that the key has no place here: it belongs to the node line, or is not known at all.
    return kTable.Find(key, -1);
}

// True when Node-Type comes first and the ranks never go down. Hash-Cond (41) followed by Filter
// (150) passes; the reverse fails, because 41 is below the 150 already seen. An empty list is not
// in order.
bool InServerOrder(const std::vector<Member> &props) {
    if (props.empty() || props.front().key != "Node-Type")
        return false;
    // A property the table does not know is not checked: the server writes its own (an
    // extension's, a foreign data wrapper's) among the others.
    int previous = 0;
    for (const Member &m : props) {
        const int rank = DetailRank(m.key);
        if (rank >= 0 && rank < previous)
            return false;
        // An unranked key has -1, so taking the maximum leaves previous untouched and the next
        // ranked key is still compared with the last ranked one.
        previous = std::max(previous, rank);
    }
    return true;
}

// Reorders in place, which invalidates pointers that Find gave out before.
void SortByServerOrder(std::vector<Member> &props) {
    // Without the server's order, a property the table does not know cannot be placed:
    // after the others, in the order given.
    std::vector<std::pair<int, size_t>> order;
    order.reserve(props.size());
    for (size_t i = 0; i < props.size(); ++i) {
        const int rank = DetailRank(props[i].key);
        // Node-line keys keep -1 and go to the front; unknown keys get 1000, beyond the highest
        // rank in the table. Filter, Node-Type, an unknown key and Hash-Cond get 150, -1, 1000 and
        // 41, and come out as Node-Type, Hash-Cond, Filter and the unknown key.
        order.emplace_back(rank >= 0 || IsNeverADetail(props[i].key) ? rank : 1000, i);
    }
    // The sort has to be stable, so that keys of equal rank, the unknown ones among them, stay in
    // the order the document gave.
    std::ranges::stable_sort(order, {}, &std::pair<int, size_t>::first);
    std::vector<Member> sorted;
    sorted.reserve(props.size());
    // Each index occurs once in order, so no member is moved from twice.
    for (const auto &[rank, index] : order)
        sorted.push_back(std::move(props[index]));
    props = std::move(sorted);
}

// Looks in both tables because each covers what the other leaves out: details have a rank,
// node-line keys are in the list of non-details.
bool IsKnownNodeKey(std::string_view key) {
    return DetailRank(key) >= 0 || IsNeverADetail(key);
}

// The property to look up and the word printed before its value.
struct Part {
    const char *key;
    const char *label;
};

// "Buffers: shared hit=1 read=2, temp written=3": only the counts that are not zero.
std::string
CountsLine(const std::vector<Member> &props, const char *heading,
           std::initializer_list<std::pair<const char *, std::initializer_list<Part>>> groups,
           const char *separator, bool times) {
    // Builds the line from the groups in the order the caller lists them, whatever order the
    // document has. Every group text starts with a space, so the separator is a bare comma:
    // "Buffers:" with " shared hit=1", "," and " temp written=3" gives "Buffers: shared hit=1,
    // temp written=3".
    std::string line;
    for (const auto &[name, parts] : groups) {
        std::string group;
        for (const Part &p : parts) {
            const std::string_view v = ScalarOf(props, p.key);
            // A missing property is treated like a zero count. Other values are copied as the
            // document spells them, not reformatted.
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
        // A group without a name adds only its counts, as in "WAL: records=3 bytes=200".
        if (*name)
            line += std::string(" ") + name;
        line += group;
    }
    (void)times;
    // When nothing was counted the result is empty rather than a bare heading, and PushIfAny then
    // drops the line.
    return line.empty() ? line : std::string(heading) + line;
}

// Reads all ten block counts from the node's properties, so it gives the same line whichever of
// them led to the call.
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

// Both ways of timing can be listed side by side because absent keys drop out: a document shows
// either the joint group or the separate ones.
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

std::string MemoryLine(const std::vector<Member> &props) {
    // The document gives kilobytes, as the text does.
    const std::string_view used = ScalarOf(props, "Memory-Used");
    const std::string_view allocated = ScalarOf(props, "Memory-Allocated");
    // Checked before the text is built, since the words alone would otherwise make a line without
    // figures.
    if (used.empty() && allocated.empty())
        return {};
    return "Memory: used=" + std::string(used) + "kB  allocated=" + std::string(allocated) + "kB";
}

// One incremental sort group: "Full-sort Groups: 4  Sort Method: quicksort  Average ...".
std::string SortGroupText(const char *label, const Value &group) {
    // The group is an object of its own, so its figures are looked up in group.members and not
    // among the node's properties.
    std::string out = std::string(label) +
                      " Groups: " + std::string(ScalarOf(group.members, "Group-Count")) +
                      "  Sort Method";
    const Value *methods = Find(group.members, "Sort-Methods-Used");
    // The word becomes plural when several methods were used: "Sort Methods: quicksort, top-N
    // heapsort".
    if (methods && methods->kind == Value::Kind::Array && methods->members.size() > 1)
        out += "s";
    out += ": " + (methods ? Joined(*methods) : std::string());
    // Memory and disk each add a part only if the group has that object, for example "  Average
    // Memory: 26kB  Peak Memory: 30kB".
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

// Gives the figures without parentheses, as a worker's line shows them. Loops are not checked
// here; WorkerLines asks for them before it calls.
std::string ActualText(const std::vector<Member> &props) {
    const std::string_view loops = ScalarOf(props, "Actual-Loops");
    std::string out = "actual ";
    const std::string_view start = ScalarOf(props, "Actual-Startup-Time");
    // EXPLAIN run without timing has no times, and the text is then just "actual rows=5 loops=1".
    // With them it is "actual time=0.010..0.020 rows=5 loops=1".
    if (!start.empty())
        out += "time=" + std::string(start) + ".." +
               std::string(ScalarOf(props, "Actual-Total-Time")) + " ";
    out += "rows=" + std::string(ScalarOf(props, "Actual-Rows")) + " loops=" + std::string(loops);
    return out;
}

// Declared ahead because the calls form a circle: DetailLines reaches WorkerLines through
// ShowWorkers, and WorkerLines uses DetailLines for the worker's own properties.
void DetailLines(const std::vector<Member> &props, std::vector<char> &done, size_t from,
                 bool verbose, std::vector<std::string> &lines);

// The lines of one member of "Workers": the first behind "Worker N:  ", the rest indented.
void WorkerLines(const Value &worker, std::vector<std::string> &lines) {
    // The lines are gathered here first, because only the first one gets the worker's prefix and
    // which line that is depends on what the worker has.
    std::vector<std::string> own;
    if (!ScalarOf(worker.members, "Actual-Loops").empty())
        own.push_back(ActualText(worker.members));
    // A copy, since sorting would change the caller's value.
    std::vector<Member> members = worker.members;
    // A worker's object has no Node-Type, so InServerOrder would not do here. Worker-Number
    // standing first is taken as the sign of the server's order.
    if (members.empty() || members.front().key != "Worker-Number")
        SortByServerOrder(members);
    std::vector<char> done(members.size(), 0);
    // The worker's number and actual figures are not repeated by this call, because IsNeverADetail
    // holds those keys back.
    DetailLines(members, done, 0, false, own);
    // A worker with nothing to show gets no line, not even its number.
    if (own.empty())
        return;
    const std::string prefix =
        "Worker " + std::string(ScalarOf(worker.members, "Worker-Number")) + ":  ";
    // For worker 0 with figures and buffers this gives "Worker 0:  actual rows=3 loops=1" and then
    // "  Buffers: shared hit=4".
    for (size_t i = 0; i < own.size(); ++i)
        lines.push_back(i == 0 ? prefix + own[i] : "  " + own[i]);
}

void GroupingSetLines(const Value &sets, std::vector<std::string> &lines) {
    for (const Member &set : sets.members) {
        // Fresh for each set, so the indent of one that has a sort key does not carry over to the
        // next.
        std::string indent;
        // A set with a sort key puts it on a line of its own and its group keys below, two spaces
        // in: "Sort Key: a", then "  Group Key: a".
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
            // One set can hold several key lists, and each becomes its own line.
            for (const Member &k : keys->members) {
                const std::string joined(Trimmed(Joined(k.value)));
                // The empty grouping set, the grand total, has no columns and is written "()".
                lines.push_back(indent + label + ": " + (joined.empty() ? "()" : joined));
            }
        }
    }
}

namespace {

// One property that starts a detail line, with the node's others for the lines that join
// several. verbose: the plan came from EXPLAIN (VERBOSE), which shows a few more.
struct Detail {
    // References into the node's own list: a Detail is made for a single writer call in
    // DetailLines and must not be kept beyond it.
    const std::vector<Member> &props;
    const std::string &key;
    const Value &value;
    std::string_view text; // the value's text, trimmed
    bool verbose;
};

using DetailWriter = void (*)(const Detail &d, std::vector<std::string> &lines);

// The writers are named after the show_* functions of PostgreSQL's explain.c that write
// the same lines.

void PushIfAny(std::string line, std::vector<std::string> &lines) {
    // Lets the writers build a line that may turn out empty, such as one whose counts are all
    // zero, without each testing for it.
    if (!line.empty())
        lines.push_back(std::move(line));
}

void ShowBufferUsage(const Detail &d, std::vector<std::string> &lines) {
    PushIfAny(BuffersLine(d.props), lines);
}

void ShowBufferTimings(const Detail &d, std::vector<std::string> &lines) {
    PushIfAny(IoTimingsLine(d.props), lines);
}

void ShowWalUsage(const Detail &d, std::vector<std::string> &lines) {
    PushIfAny(WalLine(d.props), lines);
}

void ShowWorkers(const Detail &d, std::vector<std::string> &lines) {
    // Each object in the list is one worker; entries of another kind are skipped.
    for (const Member &w : d.value.members)
        if (w.value.kind == Value::Kind::Object)
            WorkerLines(w.value, lines);
}

void ShowGroupingSets(const Detail &d, std::vector<std::string> &lines) {
    GroupingSetLines(d.value, lines);
}

// The space type serves as the label of the second part: quicksort, Memory and 25 give "Sort
// Method: quicksort  Memory: 25kB".
void ShowSortInfo(const Detail &d, std::vector<std::string> &lines) {
    lines.push_back("Sort Method: " + std::string(d.text) + "  " +
                    std::string(ScalarOf(d.props, "Sort-Space-Type")) + ": " +
                    std::string(ScalarOf(d.props, "Sort-Space-Used")) + "kB");
}

void ShowIncrementalSortInfo(const Detail &d, std::vector<std::string> &lines) {
    // Either key can lead here, so both are looked up. The full-sort line comes first even if the
    // document lists the groups the other way round.
    if (const Value *full = Find(d.props, "Full-sort-Groups"))
        lines.push_back(SortGroupText("Full-sort", *full));
    if (const Value *pre = Find(d.props, "Pre-sorted-Groups"))
        lines.push_back(SortGroupText("Pre-sorted", *pre));
}

void ShowHashInfo(const Detail &d, std::vector<std::string> &lines) {
    // Hash-Buckets is the only key that starts this line, so its value is already in d.text; the
    // partners have to be looked up.
    const std::string_view buckets = d.text;
    const std::string_view obuckets = ScalarOf(d.props, "Original-Hash-Buckets");
    const std::string_view batches = ScalarOf(d.props, "Hash-Batches");
    const std::string_view obatches = ScalarOf(d.props, "Original-Hash-Batches");
    const std::string memory = std::string(ScalarOf(d.props, "Peak-Memory-Usage"));
    // Compared as text, which is enough to see a change. If either figure differs, both get their
    // original value: "Buckets: 2048 (originally 1024)  Batches: 1 (originally 1)  Memory Usage:
    // 40kB".
    if (buckets != obuckets || batches != obatches)
        lines.push_back("Buckets: " + std::string(buckets) + " (originally " +
                        std::string(obuckets) + ")  Batches: " + std::string(batches) +
                        " (originally " + std::string(obatches) + ")  Memory Usage: " + memory +
                        "kB");
    else
        lines.push_back("Buckets: " + std::string(buckets) + "  Batches: " + std::string(batches) +
                        "  Memory Usage: " + memory + "kB");
}

void ShowHashAggInfo(const Detail &d, std::vector<std::string> &lines) {
    std::string line;
    // Both keys of this row can start the line, so neither is taken from d.text.
    const std::string_view planned = ScalarOf(d.props, "Planned-Partitions");
    // Zero planned partitions are not worth a mention. If there is no batch count either, the line
    // stays empty and is not written.
    if (!planned.empty() && !IsZero(planned))
        line = "Planned Partitions: " + std::string(planned);
    const std::string_view batches = ScalarOf(d.props, "HashAgg-Batches");
    if (!batches.empty()) {
        // The two spaces go in only if the planned partitions came before. With 0 planned and 1
        // batch the line is "Batches: 1  Memory Usage: 24kB".
        line += (line.empty() ? "" : "  ") + std::string("Batches: ") + std::string(batches) +
                "  Memory Usage: " + std::string(ScalarOf(d.props, "Peak-Memory-Usage")) + "kB";
        // Disk usage is shown only if the work was split, that is with more than one batch.
        if (NumberOf(batches) > 1)
            line += "  Disk Usage: " + std::string(ScalarOf(d.props, "Disk-Usage")) + "kB";
    }
    PushIfAny(std::move(line), lines);
}

// The planner's figures; what the cache really did is written by ShowMemoizeInfo, from other keys.
void ShowMemoizeEstimates(const Detail &d, std::vector<std::string> &lines) {
    lines.push_back(
        "Estimates: capacity=" + std::string(d.text) +
        " distinct keys=" + std::string(ScalarOf(d.props, "Estimated-Distinct-Lookup-Keys")) +
        " lookups=" + std::string(ScalarOf(d.props, "Estimated-Lookups")) +
        " hit percent=" + std::string(ScalarOf(d.props, "Estimated-Hit-Percent")) + "%");
}

void ShowMemoizeInfo(const Detail &d, std::vector<std::string> &lines) {
    // Unlike the counts built by CountsLine, zeros are written here too.
    lines.push_back("Hits: " + std::string(d.text) +
                    "  Misses: " + std::string(ScalarOf(d.props, "Cache-Misses")) +
                    "  Evictions: " + std::string(ScalarOf(d.props, "Cache-Evictions")) +
                    "  Overflows: " + std::string(ScalarOf(d.props, "Cache-Overflows")) +
                    "  Memory Usage: " + std::string(ScalarOf(d.props, "Peak-Memory-Usage")) +
                    "kB");
}

void ShowStorageInfo(const Detail &d, std::vector<std::string> &lines) {
    lines.push_back("Storage: " + std::string(d.text) + "  Maximum Storage: " +
                    std::string(ScalarOf(d.props, "Maximum-Storage")) + "kB");
}

void ShowTidbitmapInfo(const Detail &d, std::vector<std::string> &lines) {
    // Gives "Heap Blocks: exact=12 lossy=3", or only the one that is not zero.
    PushIfAny(CountsLine(d.props, "Heap Blocks:",
                         {{"", {{"Exact-Heap-Blocks", "exact"}, {"Lossy-Heap-Blocks", "lossy"}}}},
                         "", false),
              lines);
}

void ShowTablesample(const Detail &d, std::vector<std::string> &lines) {
    std::string line = "Sampling: " + std::string(d.text) + " (";
    // The parentheses are written whether or not there are parameters; several are joined with
    // commas.
    if (const Value *params = Find(d.props, "Sampling-Parameters"))
        line += Joined(*params);
    line += ")";
    // The clause belongs to samples with a fixed seed and is left out when there is none.
    if (const std::string_view seed = ScalarOf(d.props, "Repeatable-Seed"); !seed.empty())
        line += " REPEATABLE (" + std::string(seed) + ")";
    lines.push_back(std::move(line));
}

void ShowInnerUnique(const Detail &d, std::vector<std::string> &lines) {
    // Shown only for a verbose plan, and only when true.
    if (d.verbose && IsTrue(d.text))
        lines.push_back("Inner Unique: true");
}

// A flag the text format shows only when it is set.
void ShowFlag(const Detail &d, std::vector<std::string> &lines) {
    if (IsTrue(d.text))
        lines.push_back(Label(d.key) + ": true");
}

// MERGE's outcome on one line.
void ShowModifyTableInfo(const Detail &d, std::vector<std::string> &lines) {
    // Counts of zero drop out, so a MERGE that changed nothing gets no such line.
    PushIfAny(CountsLine(d.props, "Tuples:",
                         {{"",
                           {{"Tuples-Inserted", "inserted"},
                            {"Tuples-Updated", "updated"},
                            {"Tuples-Deleted", "deleted"},
                            {"Tuples-Skipped", "skipped"}}}},
                         "", false),
              lines);
}

// A count the text format shows only when it is not zero.
void ShowInstrumentationCount(const Detail &d, std::vector<std::string> &lines) {
    // A value that is empty or not a number counts as zero as well. Otherwise the label comes from
    // the key: "Rows-Removed-by-Filter" with 7 gives "Rows Removed by Filter: 7".
    if (!IsZero(d.text))
        lines.push_back(Label(d.key) + ": " + std::string(d.text));
}

void ShowMemoryCounters(const Detail &d, std::vector<std::string> &lines) {
    lines.push_back(MemoryLine(d.props));
}

bool IsMergeOutcome(const std::vector<Member> &props) {
    // ON CONFLICT's keys have no "Tuples Updated" and are written one a line.
    return Find(props, "Tuples-Updated") != nullptr;
}

// The detail lines written otherwise than "Label: value", one row per line. The first of
// a row's keys that the node lists writes the line, where it stands; the members are
// written on it and never on their own. A line of several properties is written once.
struct DetailGroup {
    // Any of these can start the line, so a writer with several keys must not assume which one it
    // was given.
    std::vector<std::string_view> keys;
    // A member may stand in several rows, as Peak-Memory-Usage does; the row whose key the node
    // has decides where it is written.
    std::vector<std::string_view> members;
    DetailWriter write;
    // When the line is written at all; otherwise its keys are written one a line.
    bool (*applies)(const std::vector<Member> &props) = nullptr;
};

// GroupOf stores positions in this list and DetailLines uses them as indexes, so both rely on it
// staying unchanged once built.
const std::vector<DetailGroup> &DetailGroups() {
    static const std::vector<DetailGroup> kGroups = {
        {{"Shared-Hit-Blocks", "Shared-Read-Blocks", "Shared-Dirtied-Blocks",
          "Shared-Written-Blocks", "Local-Hit-Blocks", "Local-Read-Blocks", "Local-Dirtied-Blocks",
          "Local-Written-Blocks", "Temp-Read-Blocks", "Temp-Written-Blocks"},
         {},
         ShowBufferUsage},
        {{"I-O-Read-Time", "I-O-Write-Time", "Shared-I-O-Read-Time", "Shared-I-O-Write-Time",
          "Local-I-O-Read-Time", "Local-I-O-Write-Time", "Temp-I-O-Read-Time",
          "Temp-I-O-Write-Time"},
         {},
         ShowBufferTimings},
        {{"WAL-Records", "WAL-FPI", "WAL-Bytes", "WAL-Buffers-Full"}, {}, ShowWalUsage},
        {{"Workers"}, {}, ShowWorkers},
        {{"Grouping-Sets"}, {}, ShowGroupingSets},
        {{"Sort-Method"}, {"Sort-Space-Used", "Sort-Space-Type"}, ShowSortInfo},
        {{"Full-sort-Groups", "Pre-sorted-Groups"}, {}, ShowIncrementalSortInfo},
        {{"Hash-Buckets"},
         {"Original-Hash-Buckets", "Hash-Batches", "Original-Hash-Batches", "Peak-Memory-Usage"},
         ShowHashInfo},
        {{"Planned-Partitions", "HashAgg-Batches"},
         {"Peak-Memory-Usage", "Disk-Usage"},
         ShowHashAggInfo},
        {{"Estimated-Capacity"},
         {"Estimated-Distinct-Lookup-Keys", "Estimated-Lookups", "Estimated-Hit-Percent"},
         ShowMemoizeEstimates},
        {{"Cache-Hits"},
         {"Cache-Misses", "Cache-Evictions", "Cache-Overflows", "Peak-Memory-Usage"},
         ShowMemoizeInfo},
        {{"Storage"}, {"Maximum-Storage"}, ShowStorageInfo},
        {{"Exact-Heap-Blocks", "Lossy-Heap-Blocks"}, {}, ShowTidbitmapInfo},
        {{"Sampling-Method"}, {"Sampling-Parameters", "Repeatable-Seed"}, ShowTablesample},
        {{"Inner-Unique"}, {}, ShowInnerUnique},
        {{"Single-Copy"}, {}, ShowFlag},
        {{"Disabled"}, {}, ShowFlag},
        {{"Tuples-Inserted", "Tuples-Updated", "Tuples-Deleted", "Tuples-Skipped"},
         {},
         ShowModifyTableInfo,
         IsMergeOutcome},
        {{"Rows-Removed-by-Filter"}, {}, ShowInstrumentationCount},
        {{"Rows-Removed-by-Index-Recheck"}, {}, ShowInstrumentationCount},
        {{"Rows-Removed-by-Join-Filter"}, {}, ShowInstrumentationCount},
        {{"Rows-Removed-by-Conflict-Filter"}, {}, ShowInstrumentationCount},
        {{"Subplans-Removed"}, {}, ShowInstrumentationCount},
        {{"Memory-Used", "Memory-Allocated"}, {}, ShowMemoryCounters},
    };
    return kGroups;
}

// Both marks are negative, so they cannot be mistaken for a row number.
constexpr int kNoGroup = -1;
constexpr int kMember = -2;

// The row a key starts, kMember for a key that is only ever a member, else kNoGroup.
int GroupOf(std::string_view key) {
    // Built once, on the first call, from the rows themselves, so a new row needs no second list.
    static const KeyTable kTable = [] {
        std::vector<std::pair<std::string_view, int>> entries;
        const std::vector<DetailGroup> &groups = DetailGroups();
        // Keys go in before any member, so that a name which is a key in one row and a member in
        // another is found as a key.
        for (size_t g = 0; g < groups.size(); ++g)
            for (std::string_view key : groups[g].keys)
                entries.emplace_back(key, static_cast<int>(g));
        for (const DetailGroup &group : groups)
            for (std::string_view member : group.members)
                if (std::ranges::find(entries, member, &std::pair<std::string_view, int>::first) ==
                    entries.end())
                    entries.emplace_back(member, kMember);
        // The local list may go away afterwards: the views in it point at literals held by
        // DetailGroups.
        return KeyTable(
            entries, [](const auto &e) { return e.first; }, [](const auto &e) { return e.second; });
    }();
    return kTable.Find(key, kNoGroup);
}

bool InGroup(const DetailGroup &group, std::string_view key) {
    return std::ranges::find(group.keys, key) != group.keys.end() ||
           std::ranges::find(group.members, key) != group.members.end();
}

} // namespace

// Writes the details from index from onwards, in the order of props, and appends them to lines.
// The done vector must have an entry for each property. Only joined lines are marked in it, so a
// caller that goes on later with the same vector has to move from past what was already handled,
// or plain lines appear twice.
void DetailLines(const std::vector<Member> &props, std::vector<char> &done, size_t from,
                 bool verbose, std::vector<std::string> &lines) {
    for (size_t i = from; i < props.size(); ++i) {
        if (done[i])
            continue;
        const std::string &key = props[i].key;
        const Value &value = props[i].value;
        if (IsNeverADetail(key))
            continue;
        const int g = GroupOf(key);
        // This holds even if the node has no property that starts such a line: the member is then
        // left out of the text.
        if (g == kMember)
            continue; // written on the line another property of its group starts
        if (g != kNoGroup) {
            const DetailGroup &group = DetailGroups()[static_cast<size_t>(g)];
            // A row whose condition fails is ignored and the key goes on to the plain form:
            // without Tuples-Updated, Tuples-Inserted becomes "Tuples Inserted: 3".
            if (!group.applies || group.applies(props)) {
                // Marks the whole row, so the line is written once, where its first property
                // stands. With Shared-Hit-Blocks 4 and Shared-Read-Blocks 2, the first writes
                // "Buffers: shared hit=4 read=2" and the second is then skipped. A row of one name
                // has no partners to mark.
                if (group.keys.size() + group.members.size() > 1)
                    for (size_t j = 0; j < props.size(); ++j)
                        done[j] = done[j] || InGroup(group, props[j].key);
                group.write(Detail{props, key, value, Trimmed(value.text), verbose}, lines);
                continue;
            }
        }
        // The plain form, also used for properties that no table knows: a Sort-Key list of a and b
        // gives "Sort Key: a, b". An object does not fit on one line and is not written here.
        if (value.kind != Value::Kind::Object)
            lines.push_back(Label(key) + ": " + Joined(value));
    }
}

// The figure is used as the document spells it, so the label "Planning Time" and "0.100" give
// "Planning Time: 0.100 ms".
std::string TimeLine(const char *label, std::string_view ms) {
    return std::string(label) + ": " + std::string(ms) + " ms";
}

void JitLines(const Value &jit, std::vector<std::string> &lines) {
    // The server's own order, whatever order the document lists them in.
    lines.push_back("JIT:");
    // The heading above is written in any case, while each line below it depends on its property
    // being there.
    if (const std::string_view f = ScalarOf(jit.members, "Functions"); !f.empty())
        lines.push_back("  Functions: " + std::string(f));
    if (const Value *options = Find(jit.members, "Options")) {
        std::string line = "  Options:";
        bool first = true;
        // The fixed list sets the order and leaves other options out; a missing one is skipped
        // without a stray comma. The result reads like "  Options: Inlining false, Optimization
        // false, Expressions true".
        for (const char *key : {"Inlining", "Optimization", "Expressions", "Deforming"}) {
            const Value *v = Find(options->members, key);
            if (!v)
                continue;
            line += (first ? " " : ", ") + std::string(key) + " " + std::string(Trimmed(v->text));
            first = false;
        }
        lines.push_back(std::move(line));
    }
    if (const Value *timing = Find(jit.members, "Timing")) {
        std::string line = "  Timing:";
        bool first = true;
        for (const char *key : {"Generation", "Inlining", "Optimization", "Emission", "Total"}) {
            const Value *v = Find(timing->members, key);
            if (!v)
                continue;
            line += (first ? " " : ", ") + std::string(key) + " ";
            // Any stage given as an object is written with its total and its deform time; a plain
            // number gets only the unit.
            if (v->kind == Value::Kind::Object) {
                // 17 and later: "Generation 1.234 ms (Deform 0.123 ms)".
                line += std::string(ScalarOf(v->members, "Total")) + " ms (Deform " +
                        std::string(ScalarOf(v->members, "Deform")) + " ms)";
            } else {
                line += std::string(Trimmed(v->text)) + " ms";
            }
            first = false;
        }
        lines.push_back(std::move(line));
    }
}

// Writes one line per trigger, for example "Trigger audit_row: time=0.120 calls=3".
void TriggerLines(const Value &triggers, std::vector<std::string> &lines) {
    for (const Member &t : triggers.members) {
        const std::vector<Member> &p = t.value.members;
        const std::string_view constraint = ScalarOf(p, "Constraint-Name");
        std::string line = "Trigger";
        // A trigger that enforces a constraint names both, the trigger first and then "for
        // constraint" with the constraint's name.
        if (constraint.empty())
            line += " " + std::string(ScalarOf(p, "Trigger-Name"));
        else
            line += " " + std::string(ScalarOf(p, "Trigger-Name")) + " for constraint " +
                    std::string(constraint);
        line += ": ";
        // Without timing there is no time to show, and the line goes straight on to the calls.
        if (const std::string_view time = ScalarOf(p, "Time"); !time.empty())
            line += "time=" + std::string(time) + " ";
        line += "calls=" + std::string(ScalarOf(p, "Calls"));
        lines.push_back(std::move(line));
    }
}

} // namespace vendrel::structured
