#!/usr/bin/env bash
# End-to-end test of the windows around the main one under a real window manager
# (openbox): the plan list of a log opens beside the main window or below its menu bar and
# buttons, never over them, and on the screen; Esc closes it; the progress window of a big
# load has no title bar, so no minimise, maximise or close button, and the window manager
# offers none of these actions for it.
#
# Usage: E2E_SCREEN=1366x768x24 run_e2e_desktop.sh path/to/Vendrel
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"

readonly LOG_FIXTURE="$(dirname "$0")/../fixtures/e2e_formats/pg15_auto_explain.log"
readonly BIG_FIXTURE="$(dirname "$0")/../fixtures/real_plans/pg18_plans.txt"
readonly LIST_TITLE='プラン一覧'
readonly BIG_BYTES=60000000

IFS=x read -r screen_w screen_h _ <<<"${E2E_SCREEN:-1366x768x24}"
start_openbox
step "screen ${screen_w}x${screen_h} under openbox"

[ -s "$LOG_FIXTURE" ] || fail "missing fixture $LOG_FIXTURE"
[ -s "$BIG_FIXTURE" ] || fail "missing fixture $BIG_FIXTURE"
cp "$LOG_FIXTURE" "$work/plans/plans.log"
big="$work/plans/big-plans.txt"
fixture_bytes=$(stat -c %s "$BIG_FIXTURE")
for _ in $(seq $(((BIG_BYTES + fixture_bytes - 1) / fixture_bytes))); do cat "$BIG_FIXTURE"; done >"$big"

list_windows() { xdotool search --onlyvisible --name "^${LIST_TITLE}\$" 2>/dev/null || true; }

start_vendrel desktop
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
locate_canvas
frame_of "$MAIN" || fail "the main window is gone"
main_frame_x=$FRAME_X main_frame_y=$FRAME_Y main_frame_w=$FRAME_W main_frame_h=$FRAME_H
step "main window at ${win_x},${win_y} ${win_w}x${win_h}, client area from y=$CLIENT_TOP"

# --- 1. The plan list: beside the window or below its buttons, on the screen -------------

# Button 1000 "開く..." at (W - 310, 12), 94 x 28; the file dialog answered with the path.
click_at $((win_x + win_w - 310 + 47)) $((CLIENT_TOP + 12 + 14))
answer_file_dialog "$pid" "$work/plans/plans.log" "file"
wait_until 10 'test -n "$(list_windows)"' || fail "no window titled $LIST_TITLE after opening the log"
list=$(list_windows)
# The window manager may fit the list once more just after framing it.
sleep 1
geometry_of "$list"
frame_of "$list" || fail "the plan list is gone"
if [ -n "${E2E_SHOTS:-}" ]; then
  screenshot
  mkdir -p "$E2E_SHOTS"
  cp "$shot" "$E2E_SHOTS/desktop-${screen_w}x${screen_h}-list.png"
fi
step "plan list at ${X},${Y} ${WIDTH}x${HEIGHT} in a frame at ${FRAME_X},${FRAME_Y} ${FRAME_W}x${FRAME_H}"
[ "$FRAME_X" -ge 0 ] && [ "$FRAME_Y" -ge 0 ] && [ $((FRAME_X + FRAME_W)) -le "$screen_w" ] &&
  [ $((FRAME_Y + FRAME_H)) -le "$screen_h" ] || fail "the plan list is not wholly on the screen"
[ "$WIDTH" -gt 100 ] && [ "$HEIGHT" -gt 100 ] || fail "the plan list is ${WIDTH}x${HEIGHT}"
# The menu bar and the buttons: the main window's client area from its top down to the
# buttons' foot (12 + 28 pixels into the area below the menu bar).
controls_bottom=$((CLIENT_TOP + 40))
if [ "$FRAME_X" -ge $((main_frame_x + main_frame_w)) ] || [ $((FRAME_X + FRAME_W)) -le "$main_frame_x" ]; then
  step "the plan list lies beside the main window"
else
  [ "$FRAME_Y" -gt "$controls_bottom" ] ||
    fail "the plan list's frame starts at y=$FRAME_Y, over the main window's buttons (down to y=$controls_bottom)"
  step "the plan list lies over the main window, below its buttons (frame from y=$FRAME_Y, buttons to y=$controls_bottom)"
fi
# The buttons are still there to be clicked: 開く... opens the file dialog, which Esc closes.
click_at $((win_x + win_w - 310 + 47)) $((CLIENT_TOP + 12 + 14))
wait_until 15 'test -n "$(other_windows_of "$pid" "$MAIN")"' || fail "開く... did not answer a click beside the plan list"
dialog=$(other_windows_of "$pid" "$MAIN" | head -n1)
wait_until 10 'test "$(focused_window)" = "$dialog"' || fail "the file dialog did not take the focus"
xdotool key Escape
wait_until 10 'test -z "$(other_windows_of "$pid" "$MAIN")"' || fail "Esc did not close the file dialog"
step "開く... still answers a click"

# Esc in the list closes it. A click below its rows gives it the keys and chooses nothing.
geometry_of "$list"
click_at $((X + WIDTH / 2)) $((Y + HEIGHT - 20))
wait_until 10 'test "$(focused_window)" = "$list"' || fail "the plan list did not take the focus"
xdotool key Escape
wait_until 10 'test -z "$(list_windows)"' || fail "Esc did not close the plan list"
step "Esc closed the plan list"

# --- 2. The progress window of a big load: no title bar, no close offered ---------------

click_at $((win_x + win_w - 310 + 47)) $((CLIENT_TOP + 12 + 14))
answer_file_dialog "$pid" "$big" "file"
progress=''
managed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }
wait_until 30 'progress=$(other_windows_of "$pid" "$MAIN" | head -n1); [ -n "$progress" ] && managed "$progress"' ||
  fail "no progress window while loading the $(stat -c %s "$big")-byte file"
extents=$(xprop -id "$progress" _NET_FRAME_EXTENTS 2>/dev/null || true)
actions=$(xprop -id "$progress" _NET_WM_ALLOWED_ACTIONS 2>/dev/null || true)
type=$(xprop -id "$progress" _NET_WM_WINDOW_TYPE 2>/dev/null || true)
if [ -n "${E2E_SHOTS:-}" ]; then
  sleep 0.3 # for the window to paint
  screenshot
  cp "$shot" "$E2E_SHOTS/desktop-${screen_w}x${screen_h}-progress.png"
fi
step "progress window $progress: $type; $extents; $actions"
[ -n "$extents" ] && [ -n "$actions" ] || fail "the progress window ended before it could be looked at"
grep -q '= 0, 0, 0, 0$' <<<"$extents" || fail "the window manager framed the progress window with a title bar: $extents"
for action in CLOSE MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
  ! grep -q "_NET_WM_ACTION_$action\\b" <<<"$actions" || fail "the window manager offers $action for the progress window"
done
step "the progress window has no title bar and is offered no close, minimise or maximise"

wait_until 60 'test -z "$(other_windows_of "$pid" "$MAIN")"' || fail "the progress window stayed after the load"
process_running "$pid" || fail "Vendrel ended while loading the big file"
close_from_menu "$pid"

failed=0
step "PASS"
