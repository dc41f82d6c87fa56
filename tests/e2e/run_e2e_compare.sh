#!/usr/bin/env bash
# End-to-end test of comparing two plans, on the real Vendrel binary in an X server of its
# own (Xvfb): the sample, then File > 比較(&C)... with a plan file (the sample's query after
# an index was added) opens the comparison window, titled by both plans' names, whose table
# shows the aligned rows with their ratios coloured better (green) and worse (red).
#
# Usage: run_e2e_compare.sh path/to/Vendrel
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"

readonly BETTER='#008000' # a ratio that fell
readonly WORSE='#C00000'  # a ratio that rose
readonly AFTER_PLAN="$(dirname "$(realpath "$0")")/../fixtures/compare/sample_after.txt"
# The comparison window's title, before swapping and after.
readonly TITLE='^サンプル ↔ after\.plan - Vendrel - 比較$'
readonly SWAPPED_TITLE='^after\.plan ↔ サンプル - Vendrel - 比較$'

# Pixels within 20% of colour $1 in region $2 (WxH+X+Y) of the last screenshot: text is
# drawn with anti-aliasing, so few of its pixels have the exact colour.
count_near() {
  convert "$shot" -crop "$2" +repage -fuzz 20% -fill black +opaque "$1" -fill white -opaque "$1" \
    -format '%[fx:int(mean*w*h+0.5)]' info:-
}

start_vendrel compare
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
locate_canvas
click_sample
step "sample loaded"

# --- 1. File > 比較(&C)..., from a file --------------------------------------------------

cp "$AFTER_PLAN" "$work/plans/after.plan"
xdotool windowfocus --sync "$MAIN"
xdotool key alt+f
wait_until 10 'test -n "$(other_windows_of "$pid" "$MAIN")"' || fail "the File menu did not open"
xdotool key c
# The question where the plan comes from: its default button is the file.
wait_until 10 'test -n "$(other_windows_of "$pid" "$MAIN")"' || fail "no question where the plan comes from"
question=$(other_windows_of "$pid" "$MAIN" | head -n1)
wait_until 10 'test "$(focused_window)" = "$question"' || fail "the question did not take the focus"
xdotool key Return
wait_until 10 '! other_windows_of "$pid" "$MAIN" | grep -qx "$question"' || fail "the question stayed open"
answer_file_dialog "$pid" "$work/plans/after.plan" "compare"
step "after.plan chosen"

# --- 2. The comparison window and its rows ----------------------------------------------

wait_until 20 'test -n "$(xdotool search --onlyvisible --name "$TITLE" 2>/dev/null)"' ||
  fail "no comparison window titled $TITLE appeared"
compare=$(xdotool search --onlyvisible --name "$TITLE" | head -n1)
[ "$(xdotool getwindowpid "$compare")" = "$pid" ] || fail "the comparison window is not Vendrel's"
geometry_of "$compare"
step "comparison window $compare at ${WIDTH}x${HEIGHT}+${X}+${Y}"
# The table lies between the commands on top and the reports below.
table="$((WIDTH - 24))x$((HEIGHT / 3))+$((X + 12))+$((Y + 80))"
# A busy machine can catch the table part way through its first paint: both colours are
# waited for in one screenshot.
wait_until 20 'screenshot; [ "$(count_near "$BETTER" "$table")" -gt 20 ] && [ "$(count_near "$WORSE" "$table")" -gt 20 ]' ||
  fail "the table $table lacks ratios in $BETTER (the index scan's fell) or $WORSE (the book scan's time rose)"
step "the rows show their ratios, better and worse"

[ -n "${E2E_KEEP_SHOT:-}" ] && cp "$shot" "$E2E_KEEP_SHOT"
better=$(count_near "$BETTER" "$table") worse=$(count_near "$WORSE" "$table")
[ "$better" -gt "$worse" ] || fail "the faster plan shows less green ($better) than red ($worse)"

# The window takes input beside the main window: 前後を入れ替え, the second button from
# the right in the row below the totals, turns the ratios over.
click_at $((X + WIDTH - 12 - 130 - 8 - 65)) $((Y + 52))
wait_until 10 'screenshot; [ "$(count_near "$WORSE" "$table")" -gt "$(count_near "$BETTER" "$table")" ]' ||
  fail "swapping the plans did not turn the ratios over"
[ "$(xdotool search --onlyvisible --name "$SWAPPED_TITLE" 2>/dev/null | head -n1)" = "$compare" ] ||
  fail "the swapped comparison is not titled $SWAPPED_TITLE"
step "swapped: the ratios turned over"

xdotool windowclose "$compare" 2>/dev/null || xdotool key --window "$compare" alt+F4
wait_until 10 'test -z "$(xdotool search --onlyvisible --name " - Vendrel - 比較\$" 2>/dev/null)"' ||
  fail "the comparison window did not close"
# The main window kept its plan: the sample's root card is still there.
wait_until 10 'screenshot; [ "$(count_colour "$HOTTEST" "$canvas")" -gt 0 ]' || fail "the main window lost its plan"
step "comparison closed, the main window shows the sample"

close_from_menu "$pid"
failed=0
step "PASS"
