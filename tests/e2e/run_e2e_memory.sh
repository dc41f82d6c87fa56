#!/usr/bin/env bash
# End-to-end test of the biggest plan a file may hold: 64 MiB of one-line nodes (7,456,540
# of them), opened in the real Vendrel binary through its file dialog.
#   - The process's peak memory (VmHWM) stays at or under 3 GiB, on the first load and on a
#     load over the same plan (the old plan is kept until the new one is read).
#   - Replacing it by the sample gives its memory back: the resident size comes within
#     100 MiB of a fresh start that loaded only the sample.
#   - Closing the window with the big plan loaded ends the process within a second.
# The file is loaded three times; each load takes 5 to 10 s of CPU, and the whole run two to
# four minutes on a busy 2-core machine. The bounds on time are loose for such a machine,
# except the one on closing, which is the point of that check.
#
# Usage: run_e2e_memory.sh path/to/Vendrel
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"

readonly NODES=7456540
readonly PEAK_LIMIT_KB=${E2E_MEMORY_PEAK_KB:-3145728}
readonly GIVEN_BACK_SLACK_KB=${E2E_MEMORY_SLACK_KB:-102400}
readonly LOAD_LIMIT_S=${E2E_MEMORY_LOAD_S:-240}
readonly EXIT_LIMIT_MS=${E2E_MEMORY_EXIT_MS:-1000}

status_kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

# CPU ticks (user + system) the process $1 has used so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Waits until process $1 has used less than a tenth of a second of CPU over a whole second,
# which a window waiting for input does; fails after $2 seconds.
wait_idle() {
  local pid=$1 deadline=$(($(date +%s) + $2)) before after
  while :; do
    process_running "$pid" || fail "Vendrel ended while busy"
    before=$(cpu_ticks "$pid")
    sleep 1
    after=$(cpu_ticks "$pid")
    [ $((after - before)) -ge 10 ] || return 0
    [ "$(date +%s)" -lt "$deadline" ] || fail "Vendrel was still busy after $2 s"
  done
}

# Opens the plan file $2 in process $1 through 開く... and the file dialog, and waits until
# the load is over: its progress window has come and gone, and the process is idle. Sets
# LOAD_S to the seconds from Enter in the file dialog to the end of the load.
open_through_dialog() {
  local pid=$1 path=$2
  click_at $((win_x + win_w - 310 + 47)) $((CLIENT_TOP + 12 + 14))
  answer_file_dialog "$pid" "$path" "file"
  # The file is read and decoded before the progress window shows.
  wait_until 60 'test -n "$(other_windows_of "$pid" "$MAIN")" || process_gone "$pid"' ||
    fail "no progress window within 60 s of opening the file"
  wait_until "$LOAD_LIMIT_S" 'test -z "$(other_windows_of "$pid" "$MAIN")" || process_gone "$pid"' ||
    fail "the load's progress window was still there after $LOAD_LIMIT_S s"
  wait_idle "$pid" "$LOAD_LIMIT_S"
  LOAD_S=$((($(date +%s%N) - ENTER_NS) / 1000000000))
}

# Clicks File > "終了" in process $1 and sets EXIT_MS to the time from the click to the
# end of the process; fails if it does not end within 30 s or ends with a failure status.
close_and_time() {
  local pid=$1 popup start_ns status
  geometry_of "$MAIN"
  click_at $((X + 30)) $((Y + (CLIENT_TOP - Y) / 2))
  wait_until 10 'test -n "$(other_windows_of "$pid" "$MAIN")"' || fail "the File menu did not open"
  popup=$(other_windows_of "$pid" "$MAIN" | head -n1)
  geometry_of "$popup"
  xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT - 10))
  start_ns=$(date +%s%N)
  xdotool click 1
  for _ in $(seq 1500); do
    process_running "$pid" || break
    sleep 0.02
  done
  EXIT_MS=$((($(date +%s%N) - start_ns) / 1000000))
  process_gone "$pid" || fail "File > 終了 did not end the process within 30 s"
  wait "$pid" && status=0 || status=$?
  [ "$status" -eq 0 ] || fail "Vendrel ended with status $status after File > 終了"
}

# --- 1. The file: one line per node, "n(cost=)" ------------------------------------------

plan="$work/plans/one-line-nodes-64MiB.txt"
# yes ends on the broken pipe once head has its lines.
{ yes 'n(cost=)' || true; } | head -n "$NODES" >"$plan"
step "plan file of $(stat -c %s "$plan") bytes, $NODES nodes"

# --- 2. A fresh start with the sample: the resident size to come back to ------------------

start_vendrel fresh
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
locate_canvas
click_sample
wait_idle "$pid" 60
sample_kb=$(status_kb "$pid" VmRSS)
step "fresh start with the sample: VmRSS $sample_kb kB"
close_and_time "$pid"
step "closed with the sample loaded: gone after $EXIT_MS ms"

# --- 3. The big file: the peak ----------------------------------------------------------

start_vendrel big
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
locate_canvas
open_through_dialog "$pid" "$plan"
peak_kb=$(status_kb "$pid" VmHWM)
step "opened in about $LOAD_S s: VmHWM $peak_kb kB, VmRSS $(status_kb "$pid" VmRSS) kB"
[ "$peak_kb" -le "$PEAK_LIMIT_KB" ] || fail "peak memory $peak_kb kB is above $PEAK_LIMIT_KB kB"

# --- 4. The sample replaces it: the memory goes back -------------------------------------

click_sample
wait_idle "$pid" 60
rss_kb=$(status_kb "$pid" VmRSS)
step "the sample after the big plan: VmRSS $rss_kb kB, $((rss_kb - sample_kb)) kB above a fresh start's"
[ "$rss_kb" -le $((sample_kb + GIVEN_BACK_SLACK_KB)) ] ||
  fail "VmRSS $rss_kb kB after the sample is more than $((GIVEN_BACK_SLACK_KB / 1024)) MiB above a fresh start's $sample_kb kB"

# --- 5. The big file over the sample, then over itself: the old plan is held while the
# new one is read, the most a load ever needs ---------------------------------------------

open_through_dialog "$pid" "$plan"
step "opened over the sample in about $LOAD_S s"
open_through_dialog "$pid" "$plan"
peak_kb=$(status_kb "$pid" VmHWM)
step "opened over itself in about $LOAD_S s: VmHWM $peak_kb kB"
[ "$peak_kb" -le "$PEAK_LIMIT_KB" ] || fail "peak memory $peak_kb kB is above $PEAK_LIMIT_KB kB when opened over itself"

# --- 6. Closing with the big plan loaded: a quick end --------------------------------------

close_and_time "$pid"
step "closed with the big plan loaded: gone after $EXIT_MS ms"
[ "$EXIT_MS" -le "$EXIT_LIMIT_MS" ] || fail "the process ended $EXIT_MS ms after File > 終了, more than $EXIT_LIMIT_MS ms"

step "PASS"
failed=0
