#!/usr/bin/env bash
# End-to-end test of the canvas's zoom and keys on the real Vendrel binary in an X server
# of its own (Xvfb): Ctrl+wheel over the sample's root card zooms it to at least its
# natural size with the card still under the pointer, Ctrl+0 fits the tree again, and Down
# on the canvas selects the root's first child.
#
# Usage: run_e2e_zoom.sh path/to/Vendrel
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"

readonly SELECTED='#2F60C5' # (47, 96, 197), the selected card's border

start_vendrel zoom
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
locate_canvas
step "window $MAIN, canvas $canvas"

# --- 1. The sample at the fit; the scale from its root card's fill ------------------------

click_sample
screenshot
bounding_box_of "$HOTTEST" "$canvas"
fit_x=$BOX_X fit_y=$BOX_Y fit_w=$BOX_W fit_h=$BOX_H
scale_milli=$(((BOX_W + 2) * 1000 / 230))
[ "$scale_milli" -lt 1000 ] || fail "the sample fits at scale $scale_milli/1000, nothing to zoom"
step "sample fitted at scale 0.$scale_milli, root fill ${BOX_W}x${BOX_H}+${BOX_X}+${BOX_Y}"

# --- 2. Ctrl+wheel over the root card -----------------------------------------------------

# The pointer on content x 180 of the root card (152..382), halfway down it.
px=$((fit_x + 28 * scale_milli / 1000)) py=$((fit_y + fit_h / 2))
notches=0 scale=$scale_milli
while [ "$scale" -lt 1150 ]; do scale=$((scale * 5 / 4)); notches=$((notches + 1)); done
xdotool windowfocus --sync "$MAIN"
xdotool mousemove --sync "$px" "$py"
xdotool keydown ctrl
for _ in $(seq "$notches"); do
  xdotool click 4
  sleep 0.2
done
xdotool keyup ctrl
# The root card's fill is still under the pointer, and its right edge, 202 content units
# to the right of the pointer, shows the new scale.
right_of_pointer="$((canvas_x + canvas_w - px))x5+${px}+$((py - 2))"
wait_until 10 'screenshot; [ "$(count_colour "$HOTTEST" "9x9+$((px - 4))+$((py - 4))")" -gt 0 ]' ||
  fail "after $notches notches of Ctrl+wheel the root card is no longer under the pointer"
bounding_box_of "$HOTTEST" "$right_of_pointer"
zoomed_milli=$(((BOX_X + BOX_W - px) * 1000 / 202))
[ "$zoomed_milli" -ge 1000 ] || fail "Ctrl+wheel zoomed to $zoomed_milli/1000, expected at least 1"
step "Ctrl+wheel x$notches: scale about $zoomed_milli/1000, the root still under the pointer"

# --- 3. Ctrl+0 fits again -----------------------------------------------------------------

xdotool key ctrl+0
wait_until 10 'screenshot; bounding_box_of "$HOTTEST" "$canvas"; [ "$BOX_W" -eq "$fit_w" ] && [ "$BOX_X" -eq "$fit_x" ]' ||
  fail "Ctrl+0 did not bring back the fit (root fill ${BOX_W}x${BOX_H}+${BOX_X}+${BOX_Y})"
step "Ctrl+0: fitted again"

# --- 4. Down on the focused canvas --------------------------------------------------------

# The border of the card at content (x, y), 230 x 92, is in the selected colour.
card_region() {
  local x=$((canvas_x + $1 * scale_milli / 1000 - 4)) y=$((canvas_y + $2 * scale_milli / 1000 - 4))
  echo "$((230 * scale_milli / 1000 + 8))x$((92 * scale_milli / 1000 + 8))+$x+$y"
}
selected_at() { [ "$(count_colour "$SELECTED" "$(card_region "$1" "$2")")" -gt 100 ]; }

selected_at 152 24 || fail "the root card is not selected after the load"
# A click on empty canvas, beside the tree, gives the canvas the focus and selects nothing.
click_at $((canvas_x + canvas_w - 30)) $((canvas_y + canvas_h - 30))
xdotool key Down
wait_until 10 'screenshot; selected_at 152 170' || fail "Down did not select the root's first child, the Sort at (152, 170)"
selected_at 152 24 && fail "the root card still has the selection border"
step "Down: the root's first child selected"

close_from_menu "$pid"
failed=0
step "PASS"
