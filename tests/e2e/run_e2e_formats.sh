#!/usr/bin/env bash
# End-to-end test of plans in other forms, on the real Vendrel binary in an X server of
# its own (Xvfb): EXPLAIN (FORMAT JSON) output as psql prints it aligned, and a server log
# of auto_explain entries, each opened through the file dialog, show their cards without a
# message; the log's three plans bring up the plan list beside the main window.
#
# Usage: run_e2e_formats.sh path/to/Vendrel
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"

readonly FIXTURES="$(dirname "$0")/../fixtures/e2e_formats"
readonly LIST_TITLE='プラン一覧'

for name in pg15_json_aligned.txt pg15_auto_explain.log; do
  [ -s "$FIXTURES/$name" ] || fail "missing fixture $FIXTURES/$name"
  cp "$FIXTURES/$name" "$work/plans/$name"
done

start_vendrel formats
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
locate_canvas
step "window $MAIN, canvas $canvas"

# The cards on the canvas, give or take the selected card's tint. Only the part of the
# canvas in $visible counts.
visible=''
card_pixels() { heat_scale_pixels 4 "${visible:-$canvas}"; }
canvas_signature() { convert "${1:-$shot}" -crop "${visible:-$canvas}" +repage -depth 8 rgb:- | md5sum | cut -c1-32; }
list_windows() { xdotool search --onlyvisible --name "^${LIST_TITLE}\$" 2>/dev/null || true; }

# Button 1000 "開く..." at (W - 310, 12), 94 x 28; the file dialog answered with the path.
open_file() {
  click_at $((win_x + win_w - 310 + 47)) $((CLIENT_TOP + 12 + 14))
  answer_file_dialog "$pid" "$1" "file"
}

# --- 1. psql's aligned JSON: the cards, no message, no plan list ------------------------

screenshot
empty=$(canvas_signature)
open_file "$work/plans/pg15_json_aligned.txt"
wait_until 10 'screenshot; [ "$(card_pixels)" -gt 1000 ]' ||
  fail "no card after opening the JSON plan (windows: $(other_windows_of "$pid" "$MAIN"))"
[ "$(canvas_signature)" != "$empty" ] || fail "the canvas did not change"
sleep 0.5
[ -z "$(other_windows_of "$pid" "$MAIN")" ] || fail "a window besides the main one after the JSON plan"
cp "$shot" "$work/json.png"
step "JSON plan as psql prints it: cards shown, no message, no plan list"

# --- 2. The auto_explain log: its last plan's cards and the plan list beside the window --

open_file "$work/plans/pg15_auto_explain.log"
wait_until 10 'test -n "$(list_windows)"' || fail "no window titled $LIST_TITLE after opening the log"
list=$(list_windows)
# Without a window manager's room beside it the list may cover the canvas's right part.
geometry_of "$list"
if [ "$X" -gt "$canvas_x" ] && [ "$X" -lt $((canvas_x + canvas_w)) ]; then
  visible="$((X - canvas_x))x${canvas_h}+${canvas_x}+${canvas_y}"
fi
json=$(canvas_signature "$work/json.png")
wait_until 10 'screenshot; [ "$(canvas_signature)" != "$json" ] && [ "$(card_pixels)" -gt 1000 ]' ||
  fail "the log's cards are not shown"
geometry_of "$MAIN"
[ "$X,$Y,$WIDTH,$HEIGHT" = "$win_x,$win_y,$win_w,$win_h" ] || fail "the plan list moved or resized the main window"
geometry_of "$list"
[ "$WIDTH" -gt 100 ] && [ "$HEIGHT" -gt 100 ] || fail "the plan list is ${WIDTH}x${HEIGHT}"
screen_w=$(xdotool getdisplaygeometry | cut -d' ' -f1) screen_h=$(xdotool getdisplaygeometry | cut -d' ' -f2)
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$screen_w" ] && [ $((Y + HEIGHT)) -le "$screen_h" ] ||
  fail "the plan list at ${X},${Y} ${WIDTH}x${HEIGHT} is not within the ${screen_w}x${screen_h} screen"
step "auto_explain log: cards shown, plan list at ${X},${Y} ${WIDTH}x${HEIGHT}"

# --- 3. Ctrl+PgUp in the main window shows the log's second plan alone -----------------

log_last=$(canvas_signature)
xdotool windowfocus --sync "$MAIN"
xdotool key ctrl+Prior
wait_until 10 'screenshot; [ "$(canvas_signature)" != "$log_last" ] && [ "$(card_pixels)" -gt 1000 ]' ||
  fail "Ctrl+PgUp did not show another plan's cards"
step "Ctrl+PgUp: another plan of the log shown"

# --- 4. File > 終了 ends the process, the plan list with it -------------------------------

geometry_of "$MAIN"
click_at $((X + 30)) $((Y + (CLIENT_TOP - Y) / 2))
popup=''
wait_until 10 'popup=$(other_windows_of "$pid" "$MAIN" | grep -vx "$list" | head -n1); [ -n "$popup" ]' ||
  fail "the File menu did not open"
geometry_of "$popup"
click_at $((X + WIDTH / 2)) $((Y + HEIGHT - 10))
wait_until 15 'process_gone "$pid"' || fail "File > 終了 did not end the process"
wait "$pid" && status=0 || status=$?
[ "$status" -eq 0 ] || fail "Vendrel ended with status $status after File > 終了"
step "PASS"
failed=0
