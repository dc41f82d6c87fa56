/*
 * Builds synthetic EXPLAIN texts whose shape and length follow from the arguments alone: varying
 * figures come from counters and remainders, so equal arguments give equal text. The two realistic
 * plans, large and wide, are assembled as bytes in a Writer, whose running length decides when to
 * stop or how far to pad, and are widened once on return. The deep chain and the two minimal-line
 * texts append straight to UTF-16, since they need none of the Writer's six-column layout. Tree
 * structure is expressed only through indentation and arrows, so lines must be written parent
 * first, with a node's details before its children.
 */
#include "plan_generator.h"

#include <string>

namespace vendrel {

namespace {

// ASCII-only builder; widened to UTF-16 once at the end.
class Writer {
public:
    // The actual row count is derived from the estimate as rows / 3 + 1, so an estimate of 4000
    // gives 1334 and an estimate of 0 still gives 1.
    void Node(int depth, const std::string &name, double cost, long rows, double time, long loops) {
        Indent(depth);
        if (depth > 0)
            m_out += "->  ";
        m_out += name;
        m_out += "  (cost=0.00.." + Fixed(cost, 2) + " rows=" + std::to_string(rows) +
                 " width=48) (actual time=0.011.." + Fixed(time, 3) +
                 " rows=" + std::to_string(rows / 3 + 1) + " loops=" + std::to_string(loops) +
                 ")\n";
    }
    // Text lands two columns right of the node's name, level with the arrow of a child: at depth 1
    // the name starts at column 6 and the detail at column 8.
    void Detail(int depth, const std::string &text) {
        Indent(depth);
        m_out += depth > 0 ? "      " : "  ";
        m_out += text;
        m_out += '\n';
    }
    void Raw(const std::string &text) { m_out += text; }
    size_t size() const { return m_out.size(); }
    // Copies each byte into one UTF-16 unit, which is right only for ASCII. That also makes size()
    // a count of characters, comparable with the callers' character targets.
    std::u16string Widen() const { return std::u16string(m_out.begin(), m_out.end()); }

private:
    void Indent(int depth) {
        // Gives 2, 8 and 14 spaces at depths 1, 2 and 3. The root is excluded because 0 * 6 - 4
        // would wrap in size_t.
        if (depth > 0)
            m_out.append(static_cast<size_t>(depth) * 6 - 4, ' ');
    }
    static std::string Fixed(double v, int decimals) {
        std::string s = std::to_string(v); // six decimals, '.' in the C locale of this tool
        // Cuts digits off instead of rounding, so 8.3 with two decimals becomes 8.30 and 1.239
        // would become 1.23. At most six decimals are available.
        return s.substr(0, s.find('.') + 1 + decimals);
    }
    std::string m_out;
};

// Writes one join subtree: the orders scan, then a Hash over the customers side. The number in the
// aliases tells partitions apart, while the different moduli keep their figures from all repeating
// together.
void Partition(Writer &w, int depth, int part) {
    const std::string p = std::to_string(part);
    const double t = 10.0 + part % 97;
    w.Node(depth, "Hash Join", 1200.5 + part, 4000 + part % 500, t, 1);
    w.Detail(depth, "Output: o" + p + ".id, o" + p + ".customer_id, c.name, o" + p + ".amount");
    w.Detail(depth, "Inner Unique: true");
    w.Detail(depth, "Hash Cond: (o" + p + ".customer_id = c.id)");
    w.Detail(depth, "Buffers: shared hit=" + std::to_string(120 + part % 40) +
                        " read=" + std::to_string(part % 13));
    w.Node(depth + 1, "Seq Scan on public.orders_p" + p + " o" + p, 900.0 + part, 4000, t * 0.7, 1);
    w.Detail(depth + 1, "Output: o" + p + ".id, o" + p + ".customer_id, o" + p + ".amount");
    w.Detail(depth + 1, "Filter: ((o" + p + ".amount > '100'::numeric) AND (o" + p +
                            ".created_at >= '2024-01-01'::date))");
    w.Detail(depth + 1, "Rows Removed by Filter: " + std::to_string(part % 1000));
    w.Detail(depth + 1, "Buffers: shared hit=80 read=" + std::to_string(part % 7));
    w.Node(depth + 1, "Hash", 40.0, 1000, 0.4, 1);
    w.Detail(depth + 1, "Output: c.id, c.name");
    w.Detail(depth + 1, "Buckets: 1024  Batches: 1  Memory Usage: 56kB");
    if (part % 25 == 0) {
        // Every 25th partition reaches its customers through a deep nested-loop chain.
        int d = depth + 2;
        // Each join is the only child of the one before it. With depth 3 the chain covers depths 5
        // to 44, and the index scan below it sits at depth 45, behind 266 spaces.
        for (int k = 0; k < 40; ++k, ++d) {
            w.Node(d, "Nested Loop Left Join", 300.0 - k, 100, 2.0, 1);
            w.Detail(d, "Output: c.id, c.name, x" + std::to_string(k) + ".v");
            w.Detail(d, "Join Filter: (c.id = x" + std::to_string(k) + ".cid)");
        }
        w.Node(d, "Index Scan using customers_pkey on public.customers c", 8.3, 1, 0.02, 1000);
        w.Detail(d, "Index Cond: (c.id = o" + p + ".customer_id)");
        w.Detail(d, "Buffers: shared hit=3000");
    } else {
        w.Node(depth + 2, "Seq Scan on public.customers c", 35.0, 1000, 0.2, 1);
        w.Detail(depth + 2, "Output: c.id, c.name");
        w.Detail(depth + 2, "Buffers: shared hit=25");
    }
}

} // namespace

std::u16string GenerateLargePlan(size_t minChars) {
    Writer w;
    w.Node(0, "Gather Merge", 9.9e6, 3000000, 9000.0, 1);
    w.Detail(0, "Output: o.id, o.customer_id, c.name, o.amount");
    w.Detail(0, "Workers Planned: 2");
    w.Detail(0, "Workers Launched: 2");
    w.Detail(0, "Buffers: shared hit=900000 read=1200, temp read=5000 written=5000");
    w.Node(1, "Sort", 9.8e6, 3000000, 8900.0, 3);
    w.Detail(1, "Output: o.id, o.customer_id, c.name, o.amount");
    w.Detail(1, "Sort Key: o.amount DESC");
    w.Detail(1, "Sort Method: external merge  Disk: 81920kB");
    w.Detail(1, "Worker 0:  Sort Method: external merge  Disk: 80000kB");
    w.Node(2, "Parallel Append", 9.0e6, 3000000, 7000.0, 3);
    int part = 0;
    // Only whole partitions are added. The margin is added to the size because subtracting it from
    // an unsigned minChars below 200 would wrap and keep the loop running.
    while (w.size() + 200 < minChars)
        Partition(w, 3, part++);
    w.Raw("Planning:\n  Buffers: shared hit=51234 read=12\n  Memory: used=81234kB "
          "allocated=81920kB\n");
    w.Raw("Planning Time: 812.345 ms\nExecution Time: 9123.456 ms\n");
    return w.Widen();
}

// Indents by one column per level, so total size still grows with the square of the depth: 1000
// levels need 499,500 indentation characters. Zero levels give an empty text.
std::u16string GenerateDeepChain(int levels) {
    std::u16string out;
    out.reserve(static_cast<size_t>(levels) * (levels / 2 + 80));
    for (int i = 0; i < levels; ++i) {
        out.append(static_cast<size_t>(i), u' ');
        if (i > 0)
            out += u"->  ";
        out += u"Nested Loop  (cost=0.00..1.00 rows=1 width=4) (actual time=0.001..0.002 rows=1 "
               u"loops=1)\n";
    }
    return out;
}

std::u16string GenerateWidePlan(int nodeCount, size_t charsPerNode) {
    Writer w;
    w.Node(0, "Append", 9.9e6, 3000000, 9000.0, 1);
    w.Detail(0, "Buffers: shared hit=900000 read=1200");
    // Starts at 1 because the Append counts as a node; a nodeCount of 1 leaves it without scans.
    for (int i = 1; i < nodeCount; ++i) {
        const size_t start = w.size();
        const std::string p = std::to_string(i);
        w.Node(1, "Seq Scan on public.events_p" + p + " e" + p, 900.0 + i % 100, 4000, 5.0 + i % 17,
               1);
        w.Detail(1, "Output: e" + p + ".id, e" + p + ".kind, e" + p + ".payload");
        // Counts what this node has already written, plus an allowance for the filter's indent and
        // closing and the two lines after it. For node 1 and a target of 400, rest is 166 + 120 =
        // 286; the 26-character prefix then takes thirty 3-character elements before the sum
        // reaches 402. A small target adds none.
        const size_t rest = w.size() - start + 120;
        std::string filter = "Filter: (e" + p + ".kind = ANY ('{";
        for (int k = 0; filter.size() + rest < charsPerNode; ++k)
            filter += std::to_string(k % 10) + "a,";
        // The final z follows the last comma, or stands alone when no filler was added, so the
        // array literal never ends in an empty element.
        filter += "z}'::text[]))";
        w.Detail(1, filter);
        w.Detail(1, "Rows Removed by Filter: " + std::to_string(i % 1000));
        w.Detail(1, "Buffers: shared hit=80 read=" + std::to_string(i % 7));
    }
    w.Raw("Planning Time: 812.345 ms\nExecution Time: 9123.456 ms\n");
    return w.Widen();
}

std::u16string GenerateOneLineNodes(size_t minChars) {
    static constexpr std::u16string_view kLine = u"n(cost=)\n";
    std::u16string out;
    // Rounds up to whole lines: 10 characters need (10 + 8) / 9 = 2 lines, and 0 need none.
    const size_t lines = (minChars + kLine.size() - 1) / kLine.size();
    out.reserve(lines * kLine.size());
    for (size_t i = 0; i < lines; ++i)
        out += kLine;
    return out;
}

std::u16string GenerateOneLineChildren(size_t minChars) {
    static constexpr std::u16string_view kRoot = u"r(cost=)\n";
    static constexpr std::u16string_view kChild = u" n(cost=)\n";
    std::u16string out(kRoot);
    // Rounds the remainder after the root up to whole children, so 30 gives (21 + 9) / 10 = 3. The
    // comparison prevents unsigned wraparound; targets up to 9 yield the root alone.
    const size_t children =
        minChars > kRoot.size() ? (minChars - kRoot.size() + kChild.size() - 1) / kChild.size() : 0;
    out.reserve(kRoot.size() + children * kChild.size());
    for (size_t i = 0; i < children; ++i)
        out += kChild;
    return out;
}

} // namespace vendrel
