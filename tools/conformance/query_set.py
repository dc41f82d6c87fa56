"""The queries captured on every server, each with the settings that steer the planner
to the plan shape it is here for. Settings apply with SET LOCAL inside the transaction
that runs the EXPLAIN, so they show up under the SETTINGS option too.

Queries run with ANALYZE must give the same row counts in every execution, because the
TEXT and JSON captures come from separate executions: parallel queries therefore only
use plain aggregates (one row per participant) or sorts that every participant finishes.
"""

NO_HASH_NO_MERGE = {"enable_hashjoin": "off", "enable_mergejoin": "off"}
PARALLEL = {
    "max_parallel_workers_per_gather": "2",
    "parallel_setup_cost": "0",
    "parallel_tuple_cost": "0",
    "min_parallel_table_scan_size": "0",
}

QUERIES = [
    ("seq_scan_filter", {},
     "SELECT id, amount FROM orders WHERE amount > 990"),
    ("index_scan", {},
     "SELECT * FROM orders WHERE id BETWEEN 1000 AND 1100"),
    ("index_only_scan", {},
     "SELECT id FROM orders WHERE id < 5000"),
    ("bitmap_or", {},
     "SELECT * FROM orders WHERE customer_id = 42 OR customer_id = 4242 OR status = 'nothing'"),
    ("nested_loop", NO_HASH_NO_MERGE,
     "SELECT c.name, o.amount FROM customers c JOIN orders o ON o.customer_id = c.id "
     "WHERE c.id < 60"),
    ("hash_join", {},
     "SELECT c.region, count(*) FROM orders o JOIN customers c ON c.id = o.customer_id "
     "GROUP BY c.region"),
    ("merge_join", {"enable_hashjoin": "off", "enable_nestloop": "off"},
     "SELECT c.id, o.amount FROM customers c JOIN orders o ON o.customer_id = c.id "
     "WHERE c.id < 20000"),
    ("anti_join", {},
     "SELECT c.id FROM customers c "
     "WHERE NOT EXISTS (SELECT 1 FROM orders o WHERE o.customer_id = c.id)"),
    ("semi_join", {},
     "SELECT c.id FROM customers c "
     "WHERE EXISTS (SELECT 1 FROM orders o WHERE o.customer_id = c.id AND o.amount > c.region * 50)"),
    ("sort_top_n", {},
     "SELECT id, amount FROM orders ORDER BY amount DESC, id LIMIT 10"),
    ("sort_external", {"work_mem": "64kB"},
     "SELECT id, note FROM orders ORDER BY note, id"),
    ("incremental_sort", {},
     "SELECT * FROM orders ORDER BY customer_id, amount LIMIT 100"),
    ("hash_aggregate", {},
     "SELECT status, count(*), sum(amount) FROM orders GROUP BY status"),
    ("group_aggregate", {"enable_hashagg": "off"},
     "SELECT customer_id, sum(amount) FROM orders WHERE customer_id < 3000 "
     "GROUP BY customer_id ORDER BY customer_id"),
    ("window_functions", {},
     "SELECT id, customer_id, amount, "
     "rank() OVER (PARTITION BY customer_id ORDER BY amount DESC), "
     "sum(amount) OVER (PARTITION BY customer_id) "
     "FROM orders WHERE customer_id < 500"),
    ("cte_materialized", {},
     "WITH big AS MATERIALIZED (SELECT customer_id, sum(amount) AS total FROM orders "
     "GROUP BY customer_id) "
     "SELECT b1.customer_id FROM big b1 JOIN big b2 ON b2.customer_id = b1.customer_id + 1 "
     "WHERE b1.total > b2.total"),
    ("cte_recursive", {},
     "WITH RECURSIVE tree AS ("
     "SELECT id, parent_id, 1 AS depth FROM categories WHERE parent_id IS NULL "
     "UNION ALL "
     "SELECT c.id, c.parent_id, t.depth + 1 FROM categories c JOIN tree t ON c.parent_id = t.id"
     ") SELECT depth, count(*) FROM tree GROUP BY depth ORDER BY depth"),
    ("initplan_subplan", {},
     "SELECT c.id, (SELECT max(o.amount) FROM orders o WHERE o.customer_id = c.id) AS top "
     "FROM customers c "
     "WHERE c.region = (SELECT min(region) FROM customers) AND c.id < 3000"),
    ("append_partitions", {},
     "SELECT kind, count(*) FROM events "
     "WHERE happened >= '2024-02-01' AND happened < '2024-11-01' GROUP BY kind"),
    ("merge_append", {},
     "SELECT * FROM events ORDER BY payload, id LIMIT 50"),
    ("gather", PARALLEL,
     "SELECT count(*), sum(amount) FROM orders WHERE status <> 'cancelled'"),
    ("gather_merge", PARALLEL,
     "SELECT id, amount FROM orders WHERE amount > 900 ORDER BY amount, id"),
    ("memoize", NO_HASH_NO_MERGE,
     "SELECT c.id, r.name FROM customers c JOIN regions r ON r.id = c.region "
     "WHERE c.id < 2000"),
    ("never_executed", NO_HASH_NO_MERGE,
     "SELECT c.name, o.amount FROM customers c JOIN orders o ON o.customer_id = c.id "
     "WHERE c.id < 0"),
    ("lateral", {},
     "SELECT c.id, x.amount FROM customers c CROSS JOIN LATERAL ("
     "SELECT o.amount FROM orders o WHERE o.customer_id = c.id "
     "ORDER BY o.amount DESC LIMIT 3) x WHERE c.id < 30"),
    ("grouping_sets_empty", {},
     "SELECT status, customer_id % 3 AS r, count(*) FROM orders WHERE customer_id < 200 "
     "GROUP BY ROLLUP (status, customer_id % 3)"),
    ("window_run_condition", {},
     "SELECT * FROM (SELECT id, row_number() OVER (ORDER BY id) AS rn FROM orders "
     "WHERE id < 5000) s WHERE rn <= 10"),
    # A stable function prunes partitions as the executor starts; a subquery's value, as
    # it runs.
    ("init_pruning", {},
     "SELECT count(*) FROM events "
     "WHERE happened >= to_timestamp('2024-10-15', 'YYYY-MM-DD')::timestamp"),
    ("runtime_pruning", {},
     "SELECT count(*) FROM events "
     "WHERE happened >= (SELECT max(placed) - interval '20 days' FROM orders)"),
    # notes has no index: the only path left is one the settings disable.
    ("disabled_node", {"enable_seqscan": "off"},
     "SELECT count(*) FROM notes WHERE id % 7 = 0"),
    ("jit", {"jit": "on", "jit_above_cost": "0", "jit_inline_above_cost": "0",
             "jit_optimize_above_cost": "0"},
     "SELECT sum(amount) FROM orders WHERE customer_id < 1000"),
    ("thousand_partitions", {},
     "SELECT count(*) FROM readings WHERE v < 10"),
    # A query line that looks like a node: auto_explain prints it above the plan.
    ("node_like_query_line", {},
     "SELECT count(*) FROM orders\n"
     "WHERE note <> '  ->  Seq Scan on t  (cost=0.00..1.00 rows=1 width=4)'"),
    # A string literal that looks like a cost group: the text parser takes its line for a
    # node line. The checker lists this as an expected difference.
    ("cost_literal_in_filter", {},
     "SELECT count(*) FROM orders WHERE note <> 'x  (cost=1.00..2.00 rows=5 width=1)'"),
    # Run last: the only queries that write (rolled back, like every capture), and only to
    # the tables that no other query reads.
    ("dml_with_trigger", {},
     "UPDATE accounts SET balance = balance + 1 WHERE id <= 20"),
    ("dml_returning", {},
     "INSERT INTO account_audit SELECT id, balance, balance + 1 FROM accounts WHERE id <= 5 "
     "RETURNING account_id, new_balance"),
    ("merge_into", {},
     # Every source row matches: an insert would grow the table between the captures.
     "MERGE INTO accounts a USING (SELECT g AS id FROM generate_series(991, 1000) AS g) s "
     "ON a.id = s.id WHEN MATCHED THEN UPDATE SET balance = a.balance + 1 "
     "WHEN NOT MATCHED THEN INSERT VALUES (s.id, 0)"),
]

# EXPLAIN options of each capture variant; COSTS OFF has no JSON counterpart to check.
VARIANTS = [
    ("plain", ""),
    ("verbose_only", "VERBOSE, SETTINGS"),
    ("analyze", "ANALYZE"),
    ("analyze_buffers", "ANALYZE, BUFFERS"),
    ("verbose_settings", "ANALYZE, BUFFERS, VERBOSE, SETTINGS"),
    ("costs_off", "COSTS OFF"),
]

# The variants also captured in JSON, YAML and XML, bare and aligned: plain EXPLAIN and
# VERBOSE, SETTINGS must render to exactly their TEXT; ANALYZE, BUFFERS to the same nodes.
STRUCTURED_VARIANTS = ["plain", "verbose_only", "analyze_buffers"]

# Queries whose EXPLAIN options only newer servers know: (name, first major version,
# settings, sql, the options added to each variant).
VERSIONED_QUERIES = [
    ("memory_serialize_wal", 17, {},
     "SELECT status, count(*) FROM orders GROUP BY status",
     {"plain": "MEMORY", "verbose_only": "MEMORY", "analyze": "SERIALIZE, WAL",
      "analyze_buffers": "MEMORY, SERIALIZE, WAL", "verbose_settings": "SERIALIZE, WAL"}),
]
