#!/usr/bin/env bash
# End-to-end test of a big input: the real Vendrel binary opens a 60 MB file of real
# PostgreSQL 18 plans through its file dialog; the first paint (cards on the canvas) must
# come within a loose time bound, and the process's peak memory (VmHWM) must stay under
# its bound. The bounds are loose so that a shared machine does not make the test flaky.
#
# Usage: run_e2e_big.sh path/to/Vendrel
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"

readonly FIXTURE="$(dirname "$0")/../fixtures/real_plans/pg18_plans.txt"
readonly FILE_BYTES=60000000
# The program needs about 280 MB and 1.5 s to the first paint for this file on a 2-core
# machine; the time bound leaves room for a busy one.
readonly FIRST_PAINT_LIMIT_S=${E2E_BIG_FIRST_PAINT_S:-8}
readonly PEAK_LIMIT_KB=${E2E_BIG_PEAK_KB:-512000}

# --- 1. The file: the fixture's real plans repeated to 60 MB -----------------------------

[ -s "$FIXTURE" ] || fail "missing fixture $FIXTURE"
plan="$work/plans/real-plans-60MB.txt"
fixture_bytes=$(stat -c %s "$FIXTURE")
copies=$(((FILE_BYTES + fixture_bytes - 1) / fixture_bytes))
for _ in $(seq "$copies"); do cat "$FIXTURE"; done >"$plan"
step "plan file of $(stat -c %s "$plan") bytes ($copies copies of the fixture)"

# --- 2. Start, open the file through the dialog, wait for the cards ----------------------

start_vendrel big
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
locate_canvas

# Button 1000 "開く..." at (W - 310, 12), 94 x 28.
click_at $((win_x + win_w - 310 + 47)) $((CLIENT_TOP + 12 + 14))
answer_file_dialog "$pid" "$plan" "file"
start_ns=$ENTER_NS

# The first paint: cards on the canvas, whichever part of the heat scale the plan uses.
# Screenshots wait while the window is busy, so the time measured is an upper bound.
card_pixels() { heat_scale_pixels 2 "$canvas"; }
deadline=$(($(date +%s) + FIRST_PAINT_LIMIT_S + 30))
# The load's progress window (or the file dialog) may still cover part of the canvas.
until [ -z "$(other_windows_of "$pid" "$MAIN")" ] && screenshot && [ "$(card_pixels)" -gt 1000 ]; do
  [ "$(date +%s)" -lt "$deadline" ] || fail "no card after opening the 60 MB file"
  process_running "$pid" || fail "Vendrel ended while loading the 60 MB file"
  sleep 0.2
done
end_ns=$(date +%s%N)
elapsed_ms=$(((end_ns - start_ns) / 1000000))
process_running "$pid" || fail "Vendrel ended while loading the 60 MB file"
peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
step "first paint after ${elapsed_ms} ms, peak memory (VmHWM) ${peak_kb} kB"

[ "$elapsed_ms" -le $((FIRST_PAINT_LIMIT_S * 1000)) ] ||
  fail "first paint took ${elapsed_ms} ms, more than ${FIRST_PAINT_LIMIT_S} s"
[ "$peak_kb" -le "$PEAK_LIMIT_KB" ] || fail "peak memory ${peak_kb} kB is above ${PEAK_LIMIT_KB} kB"

# --- 3. The window still answers: File > 終了 ends it -------------------------------------

close_from_menu "$pid"
step "PASS"
failed=0
