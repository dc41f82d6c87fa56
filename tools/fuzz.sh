#!/usr/bin/env bash
# Builds the libFuzzer target (the fuzz preset, clang) and fuzzes the parser and the texts
# built from its plans for a bounded time: tools/fuzz.sh [seconds] (default 60).
# Seeds come from fuzz/corpus; new inputs and any crash go under build/fuzz, never into
# the source tree. A crash, sanitizer report, leak or timeout fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
work=build/fuzz/work-corpus
artifacts=build/fuzz/artifacts

cmake --preset fuzz
cmake --build --preset fuzz --target plan_text_fuzzer
mkdir -p "$work" "$artifacts"

log=build/fuzz/last-run.log
if ! build/fuzz/fuzz/plan_text_fuzzer -max_total_time="$seconds" -max_len=1024 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$work" fuzz/corpus >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzz: a finding; the input is in $artifacts" >&2
  exit 1
fi
grep -E '^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units' "$log" || true
