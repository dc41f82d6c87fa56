#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset, clang) and fuzzes, for a bounded time
# shared between them: tools/fuzz.sh [seconds] (default 60).
#   plan_text_fuzzer         the text parser and the texts built from its plans
#   structured_plans_fuzzer  JSON, YAML and XML: detection, the libraries, the rendering;
#                            and the reader in front of the parser (logs, many plans)
# Seeds come from fuzz/corpus, fuzz/structured_corpus and fuzz/corpus/plan_input; new
# inputs and any crash go under build/fuzz, never into the source tree. A crash, sanitizer
# report, leak or timeout fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
artifacts=build/fuzz/artifacts

cmake --preset fuzz
cmake --build --preset fuzz --target plan_text_fuzzer structured_plans_fuzzer
mkdir -p "$artifacts"
# Leaks inside the system's libraries are theirs, not findings.
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan_suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# run_fuzzer <target> <seconds> <seed folder>...
run_fuzzer() {
  local target="$1" time="$2"
  shift 2
  local work="build/fuzz/work-corpus-$target" log="build/fuzz/last-run-$target.log"
  mkdir -p "$work"
  if ! "build/fuzz/fuzz/$target" -max_total_time="$time" -max_len=1024 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
      "$work" "$@" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $target found something; the input is in $artifacts" >&2
    exit 1
  fi
  echo "fuzz: $target"
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units' "$log" || true
}

half=$((seconds / 2))
run_fuzzer plan_text_fuzzer "$((seconds - half))" fuzz/corpus
run_fuzzer structured_plans_fuzzer "$half" fuzz/structured_corpus fuzz/corpus/plan_input
