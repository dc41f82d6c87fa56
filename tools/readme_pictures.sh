#!/usr/bin/env bash
# Makes the README's pictures of the main window from the real binary in a private Xvfb
# server: docs/window-sample.png (the sample loaded), docs/find.png (a find for "book"
# in progress), docs/zoom.png (the found card at natural size, with the overview),
# docs/compare.png (the sample compared with a plan file) and docs/plan-list.png (an
# auto_explain log with its plan list beside the window). Run after a build:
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
wait_until 10 'test -n "$(other_windows_of "$pid" "$MAIN")"' || fail "the File menu did not open"
xdotool key c
wait_until 10 'test -n "$(other_windows_of "$pid" "$MAIN")"' || fail "no question where the plan comes from"
question=$(other_windows_of "$pid" "$MAIN" | head -n1)
wait_until 10 'test "$(focused_window)" = "$question"' || fail "the question did not take the focus"
xdotool key Return
wait_until 10 '! other_windows_of "$pid" "$MAIN" | grep -qx "$question"' || fail "the question stayed open"
answer_file_dialog "$pid" "$PWD/tests/fixtures/compare/sample_after.txt" "compare"
wait_until 20 'test -n "$(comparison_windows)"' || fail "no comparison window"
compare=$(comparison_windows | head -n1)
xdotool windowmove --sync "$compare" 0 0 windowsize --sync "$compare" 1200 700
sleep 1
import -window "$compare" "$docs/compare.png"
step "docs/compare.png"
xdotool windowclose "$compare"

close_from_menu "$pid"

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
list=''
wait_until 10 'list=$(xdotool search --onlyvisible --name "^プラン一覧\$" 2>/dev/null | head -n1); [ -n "$list" ]' ||
  fail "no plan list after opening $log"
sleep 1
geometry_of "$list"
import -window root -crop "$((X + WIDTH))x$((win_y + win_h > Y + HEIGHT ? win_y + win_h : Y + HEIGHT))+0+0" \
  +repage "$docs/plan-list.png"
step "docs/plan-list.png"

# The plan list is a window of the process too, which the menu-driven close would take
# for the menu: the process is ended directly.
kill "$pid"
wait "$pid" 2>/dev/null || true
failed=0
