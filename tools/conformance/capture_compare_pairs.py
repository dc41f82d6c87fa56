#!/usr/bin/env python3
"""Captures pairs of plans of one query for the plan comparison tests: the query run
once as it is and once with a planner method switched off or with the query changed,
both as EXPLAIN (ANALYZE, BUFFERS) text on a throwaway server with the conformance schema.

  capture_compare_pairs.py --bin-dir /usr/lib/postgresql/15/bin --out tests/fixtures/compare
  capture_compare_pairs.py --bin-dir ... --out ... --only partition_pruning_off

Writes <pair>.pg<major>.before.txt and .after.txt, and pairs.pg<major>.tsv listing every
pair with its kind: "same" when the plans must have the same shape, "changed" otherwise.
With --only, only the named pairs are captured again: the others keep their files, and the
tests that quote their figures stay true.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import capture  # noqa: E402
from pg_server import ThrowawayServer  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
NO_HASH_NO_MERGE = {"enable_hashjoin": "off", "enable_mergejoin": "off"}

JOIN = ("SELECT c.region, count(*) FROM orders o JOIN customers c ON c.id = o.customer_id "
        "GROUP BY c.region")
RANGE = "SELECT * FROM orders WHERE id BETWEEN 1000 AND 1100"
NESTED = ("SELECT c.name, o.amount FROM customers c JOIN orders o ON o.customer_id = c.id "
          "WHERE c.id < 60")
MEMOIZE = ("SELECT c.id, r.name FROM customers c JOIN regions r ON r.id = c.region "
           "WHERE c.id < 2000")
GROUPED = ("SELECT customer_id, sum(amount) FROM orders WHERE customer_id < 3000 "
           "GROUP BY customer_id ORDER BY customer_id")
SUBPLAN = ("SELECT c.id, (SELECT max(o.amount) FROM orders o WHERE o.customer_id = c.id) AS top "
           "FROM customers c "
           "WHERE c.region = (SELECT min(region) FROM customers) AND c.id < 3000")
CTE = ("WITH big AS MATERIALIZED (SELECT customer_id, sum(amount) AS total FROM orders "
       "GROUP BY customer_id) "
       "SELECT b1.customer_id FROM big b1 JOIN big b2 ON b2.customer_id = b1.customer_id + 1 "
       "WHERE b1.total > b2.total")
RENTALS = ("SELECT count(*), sum(fee) FROM rental_history "
           "WHERE rented_on >= '2023-01-01' AND rented_on < '2024-01-01'")
PARTITIONS = ("SELECT kind, count(*) FROM events "
              "WHERE happened >= '2024-02-01' AND happened < '2024-11-01' GROUP BY kind")

# (name, kind, settings before, query before, settings after, query after)
PAIRS = [
    ("rerun_join", "same", {}, JOIN, {}, JOIN),
    ("rerun_subplan", "same", {}, SUBPLAN, {}, SUBPLAN),
    ("rerun_cte", "same", {}, CTE, {}, CTE),
    ("rerun_partitions", "same", {}, PARTITIONS, {}, PARTITIONS),
    ("work_mem_sort", "same", {"work_mem": "64kB"}, "SELECT id, note FROM orders ORDER BY note, id",
     {"work_mem": "64MB"}, "SELECT id, note FROM orders ORDER BY note, id"),
    ("other_constant", "same", {}, "SELECT id, amount FROM orders WHERE amount > 990",
     {}, "SELECT id, amount FROM orders WHERE amount > 500"),
    ("hashjoin_off", "changed", {}, JOIN, {"enable_hashjoin": "off"}, JOIN),
    ("indexscan_off", "changed", {}, RANGE, {"enable_indexscan": "off"}, RANGE),
    ("bitmapscan_off", "changed", {"enable_indexscan": "off"}, RANGE,
     {"enable_indexscan": "off", "enable_bitmapscan": "off"}, RANGE),
    ("nestloop_off", "changed", NO_HASH_NO_MERGE, NESTED,
     {"enable_nestloop": "off", "enable_mergejoin": "off"}, NESTED),
    ("memoize_off", "changed", NO_HASH_NO_MERGE, MEMOIZE,
     dict(NO_HASH_NO_MERGE, enable_memoize="off"), MEMOIZE),
    ("sort_off", "changed", {"enable_hashagg": "off"}, GROUPED,
     {"enable_hashagg": "off", "enable_sort": "off"}, GROUPED),
    ("hashagg_off", "changed", {}, JOIN, {"enable_hashagg": "off"}, JOIN),
    ("seqscan_off", "changed", {}, SUBPLAN, {"enable_seqscan": "off"}, SUBPLAN),
    ("order_added", "changed", {}, JOIN, {}, JOIN + " ORDER BY 2 DESC"),
    ("filter_added", "changed", {}, NESTED, {}, NESTED + " AND o.amount > 500"),
    ("join_added", "changed", {}, "SELECT count(*) FROM orders o WHERE o.amount > 900",
     {}, "SELECT count(*) FROM orders o JOIN customers c ON c.id = o.customer_id "
         "WHERE o.amount > 900 AND c.region = 3"),
    # Twelve partitions read, then all fifty: the planner numbers each partition's alias
    # by its place among those it reads.
    ("partition_pruning_off", "changed", {}, RENTALS, {"enable_partition_pruning": "off"},
     RENTALS),
]


def explain(server, settings, sql):
    statements = capture.explain_statements(settings, "ANALYZE, BUFFERS", sql)
    return capture.run_psql(server, statements, aligned=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True, help="directory with initdb and postgres")
    parser.add_argument("--psql", default="/usr/lib/postgresql/15/bin/psql")
    parser.add_argument("--out", required=True)
    parser.add_argument("--only", action="append", default=[], metavar="PAIR",
                        help="capture this pair only (may be given again)")
    args = parser.parse_args()
    names = [pair[0] for pair in PAIRS]
    unknown = [name for name in args.only if name not in names]
    if unknown:
        parser.error("no such pair: %s" % ", ".join(unknown))
    os.makedirs(args.out, exist_ok=True)
    with ThrowawayServer(args.bin_dir, args.psql) as server:
        capture.load_schema(server, os.path.join(HERE, "schema.sql"))
        # Statistics for every table, so that the plans do not depend on when they ran.
        capture.run_psql(server, ["ANALYZE"], aligned=False)
        version = capture.run_psql(server, ["SHOW server_version"], aligned=False)
        major = version.decode().strip().split(".")[0]
        rows = []
        captured = 0
        for name, kind, before_settings, before_sql, after_settings, after_sql in PAIRS:
            rows.append("%s\t%s" % (name, kind))
            if args.only and name not in args.only:
                continue
            captured += 1
            base = os.path.join(args.out, "%s.pg%s" % (name, major))
            for side, settings, sql in (("before", before_settings, before_sql),
                                        ("after", after_settings, after_sql)):
                with open(base + "." + side + ".txt", "wb") as f:
                    f.write(explain(server, settings, sql))
        with open(os.path.join(args.out, "pairs.pg%s.tsv" % major), "w") as f:
            f.write("\n".join(rows) + "\n")
    print("captured %d pairs from PostgreSQL %s" % (captured, major))
    return 0


if __name__ == "__main__":
    sys.exit(main())
