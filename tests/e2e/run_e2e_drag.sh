#!/usr/bin/env bash
# End-to-end test of a real drag between two programs: another Qt program, which offers its
# text as text/plain for Copy or Move and asks for Move as a text editor does, drags a plan
# onto the Vendrel window and then into the paste dialog's edit. Each time the plan loads,
# and the drag ends as a Copy, so the other program keeps its text.
#
# Usage: run_e2e_drag.sh path/to/Vendrel path/to/e2e_drag_source
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"

drag_source=$(realpath "${2:?usage: $0 path/to/Vendrel path/to/e2e_drag_source}")
[ -x "$drag_source" ] || fail "not an executable: $drag_source (build the target e2e_drag_source)"

IFS=x read -r screen_w screen_h _ <<<"${E2E_SCREEN:-1400x1000x24}"
results="$work/drag-results"
: >"$results"
logs+=("$work/source.log")

# Two plans told apart on the canvas: the first's child costs half of its root (a card in
# $HALF_HOT), the second's child as much as its root (both cards in $HOTTEST).
printf '%s\n' \
  'Limit  (cost=0.00..100.00 rows=10 width=4)' \
  '  ->  Seq Scan on t  (cost=0.00..50.00 rows=1000 width=4)' >"$work/plans/half.plan"
printf '%s\n' \
  'Limit  (cost=0.00..100.00 rows=10 width=4)' \
  '  ->  Seq Scan on u  (cost=0.00..100.00 rows=1000 width=4)' >"$work/plans/even.plan"

# The source's window: bottom left, clear of the canvas and of the paste dialog.
src_w=120 src_h=90 src_x=0 src_y=$((screen_h - 95))

# Starts the drag source holding the text of file $1; sets SOURCE_PID and SOURCE.
start_source() {
  "$drag_source" "$1" "$results" "$src_x" "$src_y" "$src_w" "$src_h" >>"$work/source.log" 2>&1 &
  SOURCE_PID=$!
  started+=("$SOURCE_PID")
  wait_until 30 'SOURCE=$(xdotool search --onlyvisible --name "^DragSource$" 2>/dev/null | head -n1); [ -n "$SOURCE" ] || process_gone "$SOURCE_PID"' ||
    fail "the drag source's window did not appear within 30 s"
  process_running "$SOURCE_PID" || fail "the drag source ended at start"
  # Painted, so that it is ready for the press.
  wait_until 10 'screenshot; [ "$(pixel_at $((src_x + src_w - 3)) $((src_y + src_h - 3)))" = "#204080" ]' ||
    fail "the drag source's window was not drawn"
}

stop_source() {
  kill "$SOURCE_PID" 2>/dev/null || true
  wait "$SOURCE_PID" 2>/dev/null || true
  wait_until 10 'test -z "$(xdotool search --onlyvisible --name "^DragSource$" 2>/dev/null)"' ||
    fail "the drag source's window stayed after it ended"
}

# The last "over" or "end" line the drag source wrote, without its first word.
last_report() { grep "^$1 " "$results" | tail -n1 | cut -d' ' -f2- || true; }

# Drags with real (XTEST) pointer input from the middle of the source to screen point
# $1,$2: press, a move past the drag distance, moves in steps to the target, small moves
# there until the target has answered with an action it takes (or 20 s have passed),
# release. Sets DRAG_RESULT to the action the target took and SOURCE_LEFT to the characters
# the source still holds, as it reported them.
drag_to() {
  local to_x=$1 to_y=$2 from_x=$((src_x + src_w / 2)) from_y=$((src_y + src_h / 2))
  local ends steps=20 i nudges=0
  ends=$(grep -c '^end ' "$results" || true)
  xdotool mousemove --sync "$from_x" "$from_y"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.3
  for i in 1 2 3 4; do
    xdotool mousemove --sync $((from_x + 4 * i)) $((from_y - 4 * i))
    sleep 0.1
  done
  for i in $(seq 1 $steps); do
    xdotool mousemove --sync $((from_x + (to_x - from_x) * i / steps)) $((from_y + (to_y - from_y) * i / steps))
    sleep 0.1
  done
  # Each small move is a position the target answers; the source reports the answer.
  nudge() {
    nudges=$((nudges + 1))
    xdotool mousemove --sync $((to_x + nudges % 2)) "$to_y"
    sleep 0.2
    [ "$nudges" -ge 5 ] && case "$(last_report over)" in copy | move | link) true ;; *) false ;; esac
  }
  wait_until 20 nudge ||
    fail "the window under the pointer at $to_x,$to_y did not take the drag (the source reports '$(last_report over)')"
  xdotool mouseup 1
  wait_until 20 '[ "$(grep -c "^end " "$results" || true)" -gt "$ends" ]' ||
    fail "the drag did not end within 20 s of the release: no result from the drag source"
  read -r DRAG_RESULT SOURCE_LEFT <<<"$(last_report end)"
}

# Fails unless the last drag ended as a Copy with the source's $1 characters in place.
expect_copied() {
  case "$DRAG_RESULT" in
    copy) ;;
    move) fail "the drop took the text away from the other program: the drag ended as a Move, and the source now holds $SOURCE_LEFT of $1 characters" ;;
    ignore) fail "the drop was refused: the drag ended with no action" ;;
    *) fail "the drag ended as '$DRAG_RESULT'" ;;
  esac
  [ "$SOURCE_LEFT" -eq "$1" ] || fail "the source holds $SOURCE_LEFT characters after the drag, not $1"
}

# --- 1. A plan dragged onto the window loads, and the source keeps it ------------------

start_vendrel main
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
locate_canvas
step "main window at ${win_x},${win_y} ${win_w}x${win_h}, canvas $canvas"
[ "$(count_colour "$HOTTEST" "$canvas")" -eq 0 ] || fail "cards on the canvas before any plan was loaded"

start_source "$work/plans/half.plan"
step "drag source $SOURCE_PID at ${src_x},${src_y}"
drag_to $((canvas_x + canvas_w / 2)) $((canvas_y + canvas_h / 2))
step "dropped on the canvas: the drag ended as '$DRAG_RESULT', the source holds $SOURCE_LEFT characters"
wait_until 10 'screenshot; [ "$(count_colour "$HALF_HOT" "$canvas")" -gt 0 ]' ||
  fail "the dragged plan did not load: no card in $HALF_HOT"
[ "$(count_colour "$HOTTEST" "$canvas")" -gt 0 ] || fail "no root card after the drop"
expect_copied "$(wc -m <"$work/plans/half.plan")"
step "the plan loaded from the drop; the source kept its text"
stop_source

# --- 2. A plan dragged into the paste dialog's edit goes in; OK loads it ----------------

# Button 1002 "解析" at (W - 106, 12), 94 x 28.
click_at $((win_x + win_w - 106 + 47)) $((CLIENT_TOP + 12 + 14))
wait_until 15 'test -n "$(other_windows_of "$pid" "$MAIN")"' || fail "the paste dialog did not open"
dialog=$(other_windows_of "$pid" "$MAIN" | head -n1)
wait_until 10 'test "$(focused_window)" = "$dialog"' || fail "the paste dialog did not take the focus"
geometry_of "$dialog"
dialog_x=$X dialog_y=$Y dialog_w=$WIDTH dialog_h=$HEIGHT
[ $((dialog_y + dialog_h)) -le "$src_y" ] || fail "the paste dialog (to y=$((dialog_y + dialog_h))) covers the drag source"
# It shows the plan loaded so far: emptied first, so that the drop is all it holds.
xdotool key ctrl+a Delete
step "paste dialog at ${dialog_x},${dialog_y} ${dialog_w}x${dialog_h}, emptied"

start_source "$work/plans/even.plan"
# The edit at (8, 8) units, 744 x 484, i.e. from (12, 12) pixels: a point well inside it.
drag_to $((dialog_x + 200)) $((dialog_y + 150))
step "dropped in the paste edit: the drag ended as '$DRAG_RESULT', the source holds $SOURCE_LEFT characters"
expect_copied "$(wc -m <"$work/plans/even.plan")"
stop_source

# OK at (634, 498) units, 56 x 14, kept at its distance from the bottom-right corner.
short_x=$((1140 - dialog_w > 0 ? 1140 - dialog_w : 0)) short_y=$((780 - dialog_h > 0 ? 780 - dialog_h : 0))
click_at $((dialog_x + 951 - short_x + 42)) $((dialog_y + 747 - short_y + 10))
wait_until 10 'test -z "$(other_windows_of "$pid" "$MAIN")"' || fail "OK did not close the paste dialog"
wait_until 10 'screenshot; [ "$(count_colour "$HALF_HOT" "$canvas")" -eq 0 ]' ||
  fail "the plan dropped in the paste dialog did not replace the first one (a card in $HALF_HOT remains)"
bounding_box_of "$HOTTEST" "$canvas"
# Two cards of the same cost, one under the other, 146 content pixels apart.
[ "$BOX_H" -gt 146 ] || fail "one card in $HOTTEST (${BOX_W}x${BOX_H}), not the dropped plan's two"
step "the plan dropped in the paste dialog loaded: two cards in $HOTTEST"

close_from_menu "$pid"
failed=0
step "PASS"
