#!/usr/bin/env bash
# End-to-end test of the real Vendrel binary in an X server of its own (Xvfb), with no
# window manager: start-up, single instance, the Sample button, opening a file through the
# file dialog, and closing from the menu. Checks are made on process behaviour, on X
# window state (xdotool) and on screenshot pixels (ImageMagick).
#
# Usage: run_e2e.sh path/to/Vendrel
# Needs no DISPLAY; everything it starts is ended on exit. On failure the last screenshot is
# left as e2e-failure.png in the current directory.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"

# --- 1. The first start shows its window -----------------------------------------------

start_vendrel first
first_pid=$STARTED_PID
wait_for_main_window "$first_pid"
process_running "$first_pid" || fail "the first instance ended"
geometry_of "$MAIN"
step "first instance $first_pid shows window $MAIN at ${X},${Y} ${WIDTH}x${HEIGHT}"
locate_canvas
step "client area from y=$CLIENT_TOP, canvas $canvas"
[ "$(count_colour "$HOTTEST" "$canvas")" -eq 0 ] || fail "cards on the canvas before any plan was loaded"

# --- 2. A second start brings the first to the front and ends --------------------------

# Another window over part of Vendrel's, holding the focus.
display -title Other -geometry 300x200+$((canvas_x + 40))+$((canvas_y + 40)) -size 300x200 "xc:$OTHER_WINDOW_COLOUR" \
  >/dev/null 2>&1 &
started+=($!)
other_pid=$!
wait_until 20 'test -n "$(xdotool search --onlyvisible --name "^Other$" 2>/dev/null)"' || fail "the covering window did not appear"
other=$(xdotool search --onlyvisible --name '^Other$' | head -n1)
xdotool windowraise "$other" windowfocus --sync "$other"
probe_x=$((canvas_x + 100)) probe_y=$((canvas_y + 100))
wait_until 10 'test "$(focused_window)" = "$other"' || fail "could not move the focus away from Vendrel"
screenshot
[ "$(pixel_at $probe_x $probe_y)" = "$OTHER_WINDOW_COLOUR" ] || fail "the covering window is not over Vendrel's"

start_vendrel second
second_pid=$STARTED_PID
seen_windows=1
# A start on a busy machine takes a while: up to 30 s.
for _ in $(seq 300); do
  count=$(vendrel_windows | wc -w)
  [ "$count" -le "$seen_windows" ] || seen_windows=$count
  process_running "$second_pid" || break
  sleep 0.1
done
process_gone "$second_pid" || fail "the second start did not end within 30 s"
wait "$second_pid" && status=0 || status=$?
[ "$status" -eq 0 ] || fail "the second start ended with status $status"
[ "$seen_windows" -eq 1 ] || fail "a second Vendrel window appeared"
[ "$(vendrel_windows)" = "$MAIN" ] || fail "the first window is gone after the second start"
process_running "$first_pid" || fail "the first instance ended after the second start"
step "second start ended at once with status 0 and no window"

wait_until 10 'test "$(focused_window)" = "$MAIN"' ||
  fail "the first window did not get the focus back (focus: $(focused_window), Vendrel: $MAIN)"
wait_until 10 'screenshot; [ "$(pixel_at $probe_x $probe_y)" != "$OTHER_WINDOW_COLOUR" ]' ||
  fail "the first window was not raised above the covering window"
geometry_of "$MAIN"
[ "$X,$Y,$WIDTH,$HEIGHT" = "$win_x,$win_y,$win_w,$win_h" ] || fail "bringing it to the front moved or resized the window"
step "first window focused and raised, same place and size"
kill "$other_pid" 2>/dev/null || true

# --- 3. The Sample button: the root card in the hottest colour -------------------------

click_sample
bounding_box_of "$HOTTEST" "$canvas"
step "hottest card at ${BOX_X},${BOX_Y} ${BOX_W}x${BOX_H}"
# The sample's root card is 230 x 92 content pixels at (152, 24) of a 534 x 1308 content,
# drawn at the canvas's scale: at the top, centred, and the only card in that colour.
[ $((BOX_W * 10 / BOX_H)) -ge 20 ] && [ $((BOX_W * 10 / BOX_H)) -le 30 ] || fail "the hottest box is not card-shaped"
scale_milli=$(((BOX_W + 2) * 1000 / 230))
# The canvas's client area starts inside its 1-pixel frame.
expect_x=$((canvas_x + 1 + 152 * scale_milli / 1000)) expect_y=$((canvas_y + 1 + 24 * scale_milli / 1000))
[ $((BOX_X - expect_x)) -le 4 ] && [ $((expect_x - BOX_X)) -le 4 ] || fail "root card at x=$BOX_X, expected about $expect_x"
[ $((BOX_Y - expect_y)) -le 4 ] && [ $((expect_y - BOX_Y)) -le 4 ] || fail "root card at y=$BOX_Y, expected about $expect_y"
step "sample loaded: root card filled (255, 207, 183) at the top centre of the canvas"

# --- 4. Opening a plan file through the file dialog ------------------------------------

plan="$work/plans/two-nodes.plan"
printf '%s\n' \
  'Limit  (cost=0.00..100.00 rows=10 width=4)' \
  '  ->  Seq Scan on t  (cost=0.00..50.00 rows=1000 width=4)' >"$plan"

# Button 1000 "開く..." at (W - 310, 12), 94 x 28.
click_at $((win_x + win_w - 310 + 47)) $((CLIENT_TOP + 12 + 14))
answer_file_dialog "$first_pid" "$plan" "file"
# Two cards: the root in the hottest colour, its child (half the cost) in the half colour.
wait_until 10 'screenshot; [ "$(count_colour "$HALF_HOT" "$canvas")" -gt 0 ]' ||
  fail "no card in $HALF_HOT after opening $plan"
bounding_box_of "$HALF_HOT" "$canvas"
child_x=$BOX_X child_y=$BOX_Y
bounding_box_of "$HOTTEST" "$canvas"
step "cards at ${BOX_X},${BOX_Y} ${BOX_W}x${BOX_H} and ${child_x},${child_y}"
# A two-card plan fits at scale 1: the root card at content (24, 24), its child 146 below.
near() { [ $(($1 - $2)) -le 4 ] && [ $(($2 - $1)) -le 4 ]; }
near "$BOX_X" $((canvas_x + 1 + 24)) && near "$BOX_Y" $((canvas_y + 1 + 24)) && near "$BOX_W" 230 ||
  fail "the root card of the opened plan is not at (24, 24) at full size"
near "$child_x" "$BOX_X" && near $((child_y - BOX_Y)) 146 || fail "the child card is not under the root card"
step "plan file opened through the dialog: root and child cards shown"

# --- 5. File > 終了 ends the process; the next start runs normally -----------------------

close_from_menu "$first_pid"
wait_until 5 'test -z "$(vendrel_windows)"' || fail "the window is still shown after the process ended"
step "File > 終了 ended the first instance"

start_vendrel third
third_pid=$STARTED_PID
wait_for_main_window "$third_pid"
process_running "$third_pid" || fail "a start after the close did not run"
geometry_of "$MAIN"
find_client_top
close_from_menu "$third_pid"
step "the next start ran normally and closed from the menu"

failed=0
step "PASS"
