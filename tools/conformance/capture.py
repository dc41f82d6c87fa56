"""Runs the query set on a live server and writes, per query and EXPLAIN variant:
  <variant>.bare.txt  the plan rows only (psql -A -t), as clients copy them
  <variant>.psql.txt  exactly what psql prints (aligned: heading, dashes, footer)
  <variant>.json      the same EXPLAIN in JSON format
  <variant>.tree      the JSON tree flattened for the C++ checker (see write_tree)
and, for the variants in STRUCTURED_VARIANTS, the same EXPLAIN in every structured form:
  <variant>.<form>.bare     as psql -A -t prints it (form: json, yaml, xml)
  <variant>.<form>.psql     as psql prints it aligned
  <variant>.json.jsonb      the bare JSON with its keys as a jsonb column orders them
  <variant>.json.sorted     the bare JSON with its keys sorted by name (jq -S)
"""

import json
import os
import subprocess

from query_set import QUERIES, STRUCTURED_VARIANTS, VARIANTS, VERSIONED_QUERIES
from reorder_json import reorder

TREE_COLUMNS = ["parent", "plan_rows", "actual_loops", "actual_rows", "node_type",
                "join_type", "strategy", "parent_relationship", "subplan_name",
                "sort_method", "sort_space_type", "workers_launched", "filter"]


def run_psql(server, statements, aligned):
    args = server.psql_args()
    if not aligned:
        args += ["-A", "-t"]
    for statement in statements:
        args += ["-c", statement]
    env = dict(os.environ, PGCLIENTENCODING="UTF8", PGCONNECT_TIMEOUT="30")
    result = subprocess.run(args, capture_output=True, timeout=600, env=env)
    if result.returncode != 0:
        raise RuntimeError("psql failed on %r:\n%s" % (statements, result.stderr.decode()))
    return result.stdout


def explain_statements(settings, options, sql):
    statements = ["BEGIN", "SET LOCAL statement_timeout = '300s'"]
    statements += ["SET LOCAL %s = '%s'" % (k, v) for k, v in settings.items()]
    prefix = "EXPLAIN (%s) " % options if options else "EXPLAIN "
    statements += [prefix + sql, "ROLLBACK"]
    return statements


def flatten(plan, parent, rows):
    index = len(rows)
    def field(key):
        value = plan.get(key)
        return "" if value is None else str(value).replace("\t", " ").replace("\n", " ")
    rows.append([str(parent), field("Plan Rows"), field("Actual Loops"), field("Actual Rows"),
                 field("Node Type"), field("Join Type"), field("Strategy"),
                 field("Parent Relationship"), field("Subplan Name"), field("Sort Method"),
                 field("Sort Space Type"), field("Workers Launched"),
                 field("Filter")])
    for child in plan.get("Plans", []):
        flatten(child, index, rows)


def write_tree(json_bytes, path):
    # Numbers keep the text the server printed ("33333.33" stays as is), so the checker
    # takes integer parts itself.
    document = json.loads(json_bytes.decode("utf-8"), parse_float=str, parse_int=str)
    rows = []
    flatten(document[0]["Plan"], -1, rows)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\t".join(TREE_COLUMNS) + "\n")
        for row in rows:
            f.write("\t".join(row) + "\n")


def load_schema(server, schema_path):
    with open(schema_path, encoding="utf-8") as f:
        schema = f.read()
    args = server.psql_args() + ["-f", "-"]
    result = subprocess.run(args, input=schema.encode(), capture_output=True, timeout=900)
    if result.returncode != 0:
        raise RuntimeError("schema failed:\n" + result.stderr.decode())


def capture_all(server, schema_path, out_dir):
    load_schema(server, schema_path)
    version = run_psql(server, ["SHOW server_version"], aligned=False).decode().strip()
    with open(os.path.join(out_dir, "server_version"), "w") as f:
        f.write(version + "\n")
    major = int(version.split(".")[0])
    queries = [(name, settings, sql, {}) for name, settings, sql in QUERIES]
    queries += [(name, settings, sql, extra)
                for name, first_major, settings, sql, extra in VERSIONED_QUERIES
                if major >= first_major]
    for name, settings, sql, extra in queries:
        query_dir = os.path.join(out_dir, name)
        os.makedirs(query_dir, exist_ok=True)
        for variant, variant_options in VARIANTS:
            options = ", ".join(filter(None, [variant_options, extra.get(variant, "")]))
            statements = explain_statements(settings, options, sql)
            base = os.path.join(query_dir, variant)
            with open(base + ".bare.txt", "wb") as f:
                f.write(run_psql(server, statements, aligned=False))
            with open(base + ".psql.txt", "wb") as f:
                f.write(run_psql(server, statements, aligned=True))
            if variant == "costs_off":
                continue
            json_options = ", ".join(filter(None, [options, "FORMAT JSON"]))
            json_bytes = run_psql(server, explain_statements(settings, json_options, sql),
                                  aligned=False)
            with open(base + ".json", "wb") as f:
                f.write(json_bytes)
            write_tree(json_bytes, base + ".tree")
            if variant in STRUCTURED_VARIANTS:
                capture_structured(server, settings, options, sql, base)
    return version


def capture_structured(server, settings, options, sql, base):
    for form in ("json", "yaml", "xml"):
        form_options = ", ".join(filter(None, [options, "FORMAT " + form.upper()]))
        statements = explain_statements(settings, form_options, sql)
        for layout, aligned in (("bare", False), ("psql", True)):
            output = run_psql(server, statements, aligned=aligned)
            with open("%s.%s.%s" % (base, form, layout), "wb") as f:
                f.write(output)
            if form == "json" and layout == "bare":
                # As it comes back from a jsonb column, and as jq -S sorts it.
                for order in ("jsonb", "sorted"):
                    with open("%s.json.%s" % (base, order), "w", encoding="utf-8") as f:
                        f.write(reorder(output.decode("utf-8"), order))
