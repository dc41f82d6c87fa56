#!/usr/bin/env python3
"""auto_explain entries from a live server's own logs, beside a text EXPLAIN ANALYZE of the
same query on the same server. A second throwaway server runs with auto_explain loaded and
the logging collector writing the stderr format, csvlog and (PostgreSQL 15 and later) jsonlog.
Each query of the query set runs once with auto_explain.log_format = text and once with
json; the EXPLAIN ANALYZE runs switch auto_explain off, so every entry is one query run.

Writes into <captures>-auto_explain/ (beside the folder of the other captures):
  server.log      the stderr-format log (continuation lines start with a tab)
  server.csv      the csvlog file: one CSV record per message, the entry in its message column
  server.json     the jsonlog file: one JSON object per line, the entry in "message"
  queries.tsv     per query, in run order: name, then the file of its text EXPLAIN ANALYZE
  <name>.analyze.txt  text EXPLAIN ANALYZE of the query (psql -A -t)

Standalone, for the fixtures of tests/fixtures/logs:
  auto_explain_capture.py --bin-dir DIR --out DIR [--queries a,b,c] [--prefix PREFIX]
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import capture  # noqa: E402
from pg_server import ThrowawayServer  # noqa: E402
from query_set import QUERIES  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MULTILINE_SQL = "SELECT status, count(*)\n  FROM orders\n WHERE amount > 500\n GROUP BY status"


def log_settings(prefix):
    return {
        "shared_preload_libraries": "auto_explain",
        # Off for the schema load and the readiness probes; each query run switches it on.
        "auto_explain.log_min_duration": "-1",
        "auto_explain.log_analyze": "on",
        "logging_collector": "on",
        "log_destination": "stderr,csvlog,jsonlog",
        "log_directory": "log",
        "log_filename": "server",
        "log_line_prefix": prefix,
        "log_connections": "on",
    }


def statements(settings, sql, log_format):
    result = ["BEGIN", "SET LOCAL statement_timeout = '300s'"]
    result += ["SET LOCAL %s = '%s'" % (k, v) for k, v in settings.items()]
    if log_format is None:
        result += ["EXPLAIN (ANALYZE) " + sql]
    else:
        result += ["SET LOCAL auto_explain.log_min_duration = 0",
                   "SET LOCAL auto_explain.log_format = '%s'" % log_format, sql]
    return result + ["ROLLBACK"]


def run_queries(server, out_dir, names, noise):
    with open(os.path.join(out_dir, "queries.tsv"), "w", encoding="utf-8") as index:
        for name, settings, sql in QUERIES:
            if names and name not in names:
                continue
            analyze = capture.run_psql(server, statements(settings, sql, None), aligned=False)
            with open(os.path.join(out_dir, name + ".analyze.txt"), "wb") as f:
                f.write(analyze)
            for log_format in ("text", "json"):
                capture.run_psql(server, statements(settings, sql, log_format), aligned=False)
                index.write("%s\t%s\n" % (name, log_format))
            if noise:
                # Other log lines between entries: an error and its statement.
                subprocess.run(server.psql_args() + ["-c", "SELECT 1/0"],
                               capture_output=True, timeout=60)
        if noise:
            # A query text of several lines.
            for log_format in ("text", "json"):
                capture.run_psql(server, statements({}, MULTILINE_SQL, log_format), aligned=False)
                index.write("multiline\t%s\n" % log_format)


def collect_logs(server, out_dir):
    log_dir = os.path.join(server.top, "data", "log")
    with open(os.path.join(out_dir, "queries.tsv"), encoding="utf-8") as index:
        expected = sum(1 for _ in index)
    # The collector writes each message as it comes, but through a pipe: wait until both
    # files hold every entry (a busy machine may take a moment).
    deadline = time.monotonic() + 60
    while True:
        contents = {}
        for source in ("server", "server.csv", "server.json"):
            try:
                with open(os.path.join(log_dir, source), "rb") as f:
                    contents[source] = f.read()
            except OSError:
                contents[source] = b""
        if all(c.count(b"  plan:") >= expected for c in contents.values()):
            break
        if time.monotonic() > deadline:
            raise RuntimeError("the server log lacks auto_explain entries")
        time.sleep(0.2)
    for source, target in (("server", "server.log"), ("server.csv", "server.csv"),
                           ("server.json", "server.json")):
        with open(os.path.join(out_dir, target), "wb") as out:
            out.write(contents[source])


def capture_into(bin_dir, psql, out_dir, names=None, prefix="%m [%p] ", noise=False):
    os.makedirs(out_dir, exist_ok=True)
    with ThrowawayServer(bin_dir, psql, log_settings(prefix)) as server:
        capture.load_schema(server, os.path.join(HERE, "schema.sql"))
        run_queries(server, out_dir, names, noise)
        collect_logs(server, out_dir)


def capture_for_conformance(bin_dir, psql, captures):
    """The driver's hook: every query of the set, into <captures>-auto_explain (beside the
    captures folder, whose every subfolder is a query)."""
    out_dir = captures.rstrip("/") + "-auto_explain"
    shutil.rmtree(out_dir, ignore_errors=True)
    capture_into(bin_dir, psql, out_dir)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--psql", default="/usr/lib/postgresql/15/bin/psql")
    parser.add_argument("--out", required=True)
    parser.add_argument("--queries", help="comma-separated names from the query set")
    parser.add_argument("--prefix", default="%m [%p] ", help="log_line_prefix")
    parser.add_argument("--noise", action="store_true", help="an error between entries, and a statement of several lines")
    args = parser.parse_args()
    names = set(args.queries.split(",")) if args.queries else None
    capture_into(args.bin_dir, args.psql, args.out, names, args.prefix, args.noise)


if __name__ == "__main__":
    main()
