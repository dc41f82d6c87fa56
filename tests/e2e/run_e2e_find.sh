#!/usr/bin/env bash
# End-to-end test of find and of saving the plan as a picture, on the real Vendrel binary
# in an X server of its own (Xvfb): the sample, Ctrl+F, a text, Return and Shift+F3 move
# the selection border to the matched cards; Ctrl+S writes a PNG of the whole card tree.
#
# Usage: run_e2e_find.sh path/to/Vendrel
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"

readonly SELECTED='#2F60C5'     # (47, 96, 197), the selected card's border
readonly FIND_OUTLINE='#E87600' # (232, 118, 0), the outline of a find's matches

start_vendrel find
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
locate_canvas
step "window $MAIN, canvas $canvas"

# --- 1. The sample; the scale from its root card -----------------------------------------

click_sample
bounding_box_of "$HOTTEST" "$canvas"
scale_milli=$(((BOX_W + 2) * 1000 / 230))
step "sample loaded at scale 0.$scale_milli"

# The border of the card at content (x, y), 230 x 92, is in the selected colour.
card_region() {
  local x=$((canvas_x + $1 * scale_milli / 1000 - 4)) y=$((canvas_y + $2 * scale_milli / 1000 - 4))
  echo "$((230 * scale_milli / 1000 + 8))x$((92 * scale_milli / 1000 + 8))+$x+$y"
}
selected_at() { [ "$(count_colour "$SELECTED" "$(card_region "$1" "$2")")" -gt 100 ]; }

# --- 2. Ctrl+F, "book", Return and Shift+F3 -----------------------------------------------

xdotool windowfocus --sync "$MAIN"
xdotool key ctrl+f
sleep 0.5
xdotool type --delay 30 book
wait_until 10 'screenshot; [ "$(count_colour "$FIND_OUTLINE" "$canvas")" -gt 0 ]' ||
  fail "no outline in $FIND_OUTLINE on the matches after typing"
step "matches outlined"

# "book" is in the Sort Key of the "Sort" below the root, the first match after the root.
xdotool key Return
wait_until 10 'screenshot; selected_at 152 170' || fail "Return did not select the first match, the Sort at (152, 170)"
selected_at 152 24 && fail "the root card still has the selection border"
step "Return: the first match after the root selected"

# Back from the first match wraps to the last: "Seq Scan on public.book b" at (280, 1192).
xdotool key shift+F3
wait_until 10 'screenshot; selected_at 280 1192' || fail "Shift+F3 did not select 'Seq Scan on public.book b'"
selected_at 152 170 && fail "the Sort card still has the selection border"
step "Shift+F3: 'Seq Scan on public.book b' shows the selection border"

xdotool key Escape
wait_until 10 'screenshot; [ "$(count_colour "$FIND_OUTLINE" "$canvas")" -eq 0 ]' ||
  fail "the outlines stayed after Esc"
selected_at 280 1192 || fail "closing the find box lost the selection"
step "Esc: the find box closed, outlines gone, selection kept"

# --- 3. Ctrl+S writes the whole card tree --------------------------------------------------

picture="$work/plans/sample.png"
xdotool key ctrl+s
answer_file_dialog "$pid" "$picture" "save"
wait_until 10 'test -s "$picture"' || fail "no picture at $picture"
size=$(identify -format '%wx%h' "$picture")
# The sample's content, margins included, at full size.
[ "$size" = "534x1308" ] || fail "the picture is $size, expected 534x1308"
[ -z "$(find "$work/plans" -name '*.png.*' -o -name '.*png*')" ] || fail "a temporary file was left beside the picture"
step "Ctrl+S: $picture written, $size"

close_from_menu "$pid"
failed=0
step "PASS"
