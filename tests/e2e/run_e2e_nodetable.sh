#!/usr/bin/env bash
# End-to-end test of the node table: the real binary opens a plan captured from
# PostgreSQL 18, Ctrl+T shows the node table beside the window, the Parallel Seq Scan's row
# has its time cells in the second band's colour, a click on that row selects the node's
# card on the canvas, and Esc closes the table. Ctrl+Shift+T then shows the statistics
# window, which Esc closes too. With E2E_SHOTS set, both windows are saved there as
# pictures.
#
# Usage: run_e2e_nodetable.sh path/to/Vendrel
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"

readonly FIXTURE="$(dirname "$0")/../fixtures/figures/workers_not_launched.pg18.txt"
readonly TABLE_TITLE='ノード一覧'
readonly STATISTICS_TITLE='統計と概要'
readonly SECOND_BAND='#F8DCCF' # 79.7 % of the execution time: above 50, not above 90
readonly SELECTED='#2F60C5'    # the selected card's border

[ -s "$FIXTURE" ] || fail "missing fixture $FIXTURE"
cp "$FIXTURE" "$work/plans/plan.txt"

table_windows() { xdotool search --onlyvisible --name "^${TABLE_TITLE}\$" 2>/dev/null || true; }
statistics_windows() { xdotool search --onlyvisible --name "^${STATISTICS_TITLE}\$" 2>/dev/null || true; }

# Saves the region WxH+X+Y ($1) of the last screenshot as $E2E_SHOTS/$2, when asked to.
save_shot() {
  [ -n "${E2E_SHOTS:-}" ] || return 0
  mkdir -p "$E2E_SHOTS"
  convert "$shot" -crop "$1" +repage "$E2E_SHOTS/$2"
}

start_vendrel nodetable
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
locate_canvas

# Button 1000 "開く..." at (W - 310, 12), 94 x 28.
click_at $((win_x + win_w - 310 + 47)) $((CLIENT_TOP + 12 + 14))
answer_file_dialog "$pid" "$work/plans/plan.txt" "file"
wait_until 15 'screenshot; [ "$(count_colour "$SELECTED" "$canvas")" -gt 0 ]' ||
  fail "no selected card after opening the plan"
bounding_box_of "$SELECTED" "$canvas"
root_y=$BOX_Y
step "plan loaded, the root card selected at y=$root_y"

xdotool windowfocus --sync "$MAIN"
xdotool key ctrl+t
wait_until 10 'test -n "$(table_windows)"' || fail "no window titled $TABLE_TITLE after Ctrl+T"
table=$(table_windows)
sleep 0.5 # for the window to paint
geometry_of "$table"
region="${WIDTH}x${HEIGHT}+${X}+${Y}"
step "node table at ${X},${Y} ${WIDTH}x${HEIGHT}"

wait_until 10 'screenshot; [ "$(count_colour "$SECOND_BAND" "$region")" -gt 100 ]' ||
  fail "no cell in $SECOND_BAND in the node table"
bounding_box_of "$SECOND_BAND" "$region"
row_y=$((BOX_Y + BOX_H / 2))
step "the Parallel Seq Scan's time cells at y=$row_y"

click_at $((X + 40)) "$row_y"
wait_until 10 'screenshot; [ "$(count_colour "$SELECTED" "$canvas")" -gt 0 ] &&
  bounding_box_of "$SELECTED" "$canvas" && [ "$BOX_Y" -gt "$root_y" ]' ||
  fail "the click on the row did not select a lower card (the root's border at y=$root_y)"
step "the click on the row selected the card at y=$BOX_Y"
save_shot "$region" nodetable.png

xdotool windowfocus --sync "$table"
xdotool key Escape
wait_until 10 'test -z "$(table_windows)"' || fail "Esc did not close the node table"
step "Esc closed the node table"

xdotool windowfocus --sync "$MAIN"
xdotool key ctrl+shift+t
wait_until 10 'test -n "$(statistics_windows)"' || fail "no window titled $STATISTICS_TITLE after Ctrl+Shift+T"
statistics=$(statistics_windows)
sleep 0.5 # for the window to paint
geometry_of "$statistics"
screenshot
save_shot "${WIDTH}x${HEIGHT}+${X}+${Y}" statistics.png
xdotool windowfocus --sync "$statistics"
xdotool key Escape
wait_until 10 'test -z "$(statistics_windows)"' || fail "Esc did not close the statistics window"
step "Ctrl+Shift+T showed the statistics window, Esc closed it"

process_running "$pid" || fail "Vendrel ended"
close_from_menu "$pid"
step "PASS"
