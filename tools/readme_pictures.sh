#!/usr/bin/env bash
# Makes the README's pictures of the main window from the real binary in a private Xvfb
# server: docs/window-sample.png (the sample loaded), docs/find.png (a find for "book"
# in progress), docs/zoom.png (the found card at natural size, with the overview),
# docs/compare.png (the sample compared with a plan file), docs/plan-list.png (an
# auto_explain log with its plan list beside the window) and docs/log-queries.png (the
# query tab of the log list over a folder of real server logs). Run after a build:
# tools/readme_pictures.sh [path/to/Vendrel]
set -euo pipefail
cd "$(dirname "$0")/.."
docs=$PWD/docs
set -- "${1:-build/default/app/Vendrel}"
source tests/e2e/e2e_lib.sh

start_vendrel pictures
pid=$STARTED_PID
wait_for_main_window "$pid"
xdotool windowmove --sync "$MAIN" 0 0 windowsize --sync "$MAIN" 1200 823
geometry_of "$MAIN"
wait_until 10 '(locate_canvas) >/dev/null 2>&1' || true
locate_canvas
click_sample
sleep 0.5
import -window "$MAIN" "$docs/window-sample.png"
step "docs/window-sample.png"

xdotool windowfocus --sync "$MAIN"
xdotool key ctrl+f
sleep 0.5
xdotool type --delay 30 book
xdotool key Return
sleep 1
import -window "$MAIN" "$docs/find.png"
step "docs/find.png"

xdotool key Escape
xdotool key ctrl+1
sleep 1
import -window "$MAIN" "$docs/zoom.png"
step "docs/zoom.png"

# File > 比較(&C)..., from a file: the sample's query after an index was added.
comparison_windows() { xdotool search --onlyvisible --name '^Vendrel - 比較$' 2>/dev/null || true; }
xdotool windowfocus --sync "$MAIN"
xdotool key alt+f
menu=''
wait_until 10 'menu=$(other_windows_of "$pid" "$MAIN" | head -n1); [ -n "$menu" ]' || fail "the File menu did not open"
xdotool key c
# The menu may still be mapped when the question appears: the question is the other window.
question=''
wait_until 10 'question=$(other_windows_of "$pid" "$MAIN" | grep -vx "$menu" | head -n1); [ -n "$question" ]' ||
  fail "no question where the plan comes from"
wait_until 10 'test "$(focused_window)" = "$question"' || fail "the question did not take the focus"
xdotool key Return
wait_until 10 '! other_windows_of "$pid" "$MAIN" | grep -qx "$question"' || fail "the question stayed open"
answer_file_dialog "$pid" "$PWD/tests/fixtures/compare/sample_after.txt" "compare"
compare=''
wait_until 20 'compare=$(comparison_windows | head -n1); [ -n "$compare" ]' || fail "no comparison window"
xdotool windowmove --sync "$compare" 0 0 windowsize --sync "$compare" 1200 700
sleep 1
import -window "$compare" "$docs/compare.png"
step "docs/compare.png"
# The next step answers a file dialog, found as the process's other window: the comparison
# window must be gone first, and the main window must have come through its closing.
xdotool windowclose "$compare" 2>/dev/null || true
wait_until 10 'test -z "$(comparison_windows)" && test -z "$(other_windows_of "$pid" "$MAIN")"' ||
  fail "the comparison window did not close"
process_running "$pid" && xwininfo -id "$MAIN" >/dev/null 2>&1 || fail "the main window went with the comparison"

# A smaller window, so that the plan list has room beside it; the log opened through the
# file dialog.
log=tests/fixtures/logs/pg18_stderr.log
[ -s "$log" ] || log=tests/fixtures/e2e_formats/pg15_auto_explain.log
cp "$log" "$work/plans/auto_explain.log"
xdotool windowsize --sync "$MAIN" 820 640
sleep 0.5
geometry_of "$MAIN"
locate_canvas
click_at $((win_x + win_w - 310 + 47)) $((CLIENT_TOP + 12 + 14))
answer_file_dialog "$pid" "$work/plans/auto_explain.log" "file"
plan_list_window() { xdotool search --onlyvisible --name '^プラン一覧$' 2>/dev/null | head -n1 || true; }
list=''
wait_until 10 'list=$(plan_list_window); [ -n "$list" ]' || fail "no plan list after opening $log"
sleep 1
# Found again once it has settled, and only taken while it still answers.
wait_until 10 'list=$(plan_list_window); [ -n "$list" ] && xwininfo -id "$list" >/dev/null 2>&1' ||
  fail "the plan list went away"
geometry_of "$list"
import -window root -crop "$((X + WIDTH))x$((win_y + win_h > Y + HEIGHT ? win_y + win_h : Y + HEIGHT))+0+0" \
  +repage "$docs/plan-list.png"
step "docs/plan-list.png"

# The plan list is a window of the process too, which the menu-driven close would take
# for the menu: the process is ended directly.
kill "$pid"
wait "$pid" 2>/dev/null || true

# A folder of real server logs of PostgreSQL 15 and 18, given on the command line: the log
# list's query tab.
mkdir -p "$work/logs"
cp tests/fixtures/logs/captures/pg15_prefix_m/server.log "$work/logs/postgresql-15.log"
cp tests/fixtures/logs/captures/pg18_prefix_m/server.log "$work/logs/postgresql-18.log"
cp tests/fixtures/logs/pg15_stderr.log "$work/logs/postgresql-15-b.log"
cp tests/fixtures/logs/pg18_stderr.log "$work/logs/postgresql-18-b.log"
"$vendrel" "$work/logs" >>"$work/vendrel-logs.log" 2>&1 &
pid=$!
started+=("$pid")
wait_for_main_window "$pid"
xdotool windowmove --sync "$MAIN" 0 0 windowsize --sync "$MAIN" 820 640
list=''
wait_until 30 'list=$(plan_list_window); [ -n "$list" ]' || fail "no log list after opening the folder"
sleep 1
list=$(plan_list_window)
xdotool windowmove --sync "$list" 0 0 windowsize --sync "$list" 900 360
xdotool windowfocus --sync "$list"
xdotool key ctrl+Tab
sleep 1
geometry_of "$list"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$docs/log-queries.png"
step "docs/log-queries.png"
kill "$pid"
wait "$pid" 2>/dev/null || true
failed=0
