#!/usr/bin/env bash
# End-to-end test of the command line on the real Vendrel binary in an X server of its own
# (Xvfb): "vendrel FILE" shows the file's plan; with that window running, "vendrel OTHER"
# and "vendrel -" hand their plan to it and end, and a path that cannot be read gets the
# window's message box; "vendrel -" alone shows the plan from
# standard input; and --export-png, with no display at all, writes the very picture that
# Ctrl+S saves in the window, as SVG for an .svg name. Which plan a window shows is told by its Ctrl+S picture.
#
# Usage: run_e2e_cli.sh path/to/Vendrel
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"

plans="$work/plans"
# Three plans of different shapes, so that each one's picture has a size of its own.
cat >"$plans/join.txt" <<'PLAN'
                                                       QUERY PLAN
------------------------------------------------------------------------------------------------------------------------
 Hash Join  (cost=30.50..2545.06 rows=1000 width=48) (actual time=0.512..25.318 rows=1000 loops=1)
   Hash Cond: (o.customer_id = c.id)
   Buffers: shared hit=1240
   ->  Seq Scan on orders o  (cost=0.00..2137.00 rows=100000 width=20) (actual time=0.010..10.125 rows=100000 loops=1)
         Buffers: shared hit=1137
   ->  Hash  (cost=18.00..18.00 rows=1000 width=36) (actual time=0.480..0.481 rows=1000 loops=1)
         Buckets: 1024  Batches: 1  Memory Usage: 72kB
         ->  Seq Scan on customers c  (cost=0.00..18.00 rows=1000 width=36) (actual time=0.005..0.201 rows=1000 loops=1)
               Buffers: shared hit=8
 Planning Time: 0.210 ms
 Execution Time: 25.501 ms
(11 rows)
PLAN
cat >"$plans/sort.txt" <<'PLAN'
Sort  (cost=150.32..152.82 rows=1000 width=40) (actual time=1.210..1.290 rows=1000 loops=1)
  Sort Key: name
  Sort Method: quicksort  Memory: 103kB
  ->  Seq Scan on customers  (cost=0.00..18.00 rows=1000 width=40) (actual time=0.008..0.190 rows=1000 loops=1)
Planning Time: 0.080 ms
Execution Time: 1.400 ms
PLAN
cat >"$plans/scan.txt" <<'PLAN'
Seq Scan on orders  (cost=0.00..8438.00 rows=2997 width=10) (actual time=0.070..210.943 rows=2997 loops=1)
  Filter: (amount > '990'::numeric)
  Rows Removed by Filter: 297003
Planning Time: 2.754 ms
Execution Time: 211.284 ms
PLAN

# --export-png with no display: the reference pictures.
for plan in join sort scan; do
  env -u DISPLAY -u XAUTHORITY -u QT_QPA_PLATFORM "$vendrel" --export-png "$plans/$plan.txt" "$work/$plan-cli.png" \
    2>"$work/export-$plan.log" || { cat "$work/export-$plan.log" >&2; fail "--export-png $plan.txt failed"; }
  [ ! -s "$work/export-$plan.log" ] || { cat "$work/export-$plan.log" >&2; fail "--export-png $plan.txt wrote to stderr"; }
done
step "--export-png without a display: $(identify -format '%wx%h ' "$work"/{join,sort,scan}-cli.png)"

# An .svg name gets the same picture as SVG, and the window itself says it needs a display.
env -u DISPLAY -u XAUTHORITY -u QT_QPA_PLATFORM "$vendrel" --export-png "$plans/join.txt" "$work/join-cli.svg" ||
  fail "--export-png join.svg failed"
png_size=$(identify -format '%w %h' "$work/join-cli.png")
grep -q "viewBox=\"0 0 $png_size\"" "$work/join-cli.svg" ||
  fail "join.svg has not the size of join.png ($png_size): $(grep -m1 viewBox "$work/join-cli.svg")"
env -u DISPLAY -u XAUTHORITY -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$vendrel" "$plans/join.txt" \
  >"$work/no-display.log" 2>&1 && status=0 || status=$?
[ "$status" -eq 1 ] && grep -q 'ディスプレイがありません' "$work/no-display.log" ||
  { cat "$work/no-display.log" >&2; fail "vendrel join.txt without a display ended with $status"; }
step "--export-png to .svg: the picture's size; vendrel FILE without a display ends with 1 and says why"

# Starts Vendrel with the given arguments (standard input from $stdin_file, default none);
# sets STARTED_PID.
start_with() {
  "$vendrel" "$@" <"${stdin_file:-/dev/null}" >>"$work/vendrel-cli.log" 2>&1 &
  STARTED_PID=$!
  started+=("$STARTED_PID")
}

# Saves the window's picture with Ctrl+S as $2 and checks that it has exactly the pixels
# of the --export-png picture $3.
picture_matches() {
  local pid=$1 picture=$2 reference=$3 differing
  xdotool windowfocus --sync "$MAIN"
  xdotool key ctrl+s
  answer_file_dialog "$pid" "$picture" "save"
  wait_until 10 'test -s "$picture"' || fail "no picture at $picture"
  differing=$(compare -metric AE "$picture" "$reference" null: 2>&1) || true
  [ "$differing" = "0" ] ||
    fail "$(basename "$picture") ($(identify -format '%wx%h' "$picture")) differs from $(basename "$reference") ($(identify -format '%wx%h' "$reference")) in $differing pixels"
}

# Waits for a card in the hottest colour on the canvas.
wait_for_cards() {
  wait_until 20 'screenshot; [ "$(count_colour "$HOTTEST" "$canvas")" -gt 0 ]' || fail "no card on the canvas: $1"
}

# --- 1. vendrel FILE shows the file's plan -----------------------------------------------

start_with "$plans/join.txt"
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
locate_canvas
wait_for_cards "vendrel join.txt"
picture_matches "$pid" "$work/join-window.png" "$work/join-cli.png"
step "vendrel join.txt shows its plan; Ctrl+S has the pixels of --export-png"

# --- 2. A second vendrel OTHER hands it over and ends at once -----------------------------

start_ns=$(date +%s%N)
"$vendrel" "$plans/sort.txt" </dev/null >"$work/second.log" 2>&1 && status=0 || status=$?
elapsed_ms=$((($(date +%s%N) - start_ns) / 1000000))
[ "$status" -eq 0 ] || { cat "$work/second.log" >&2; fail "the second start ended with status $status"; }
[ "$elapsed_ms" -le 1000 ] || fail "the second start took $elapsed_ms ms"
[ "$(vendrel_windows)" = "$MAIN" ] || fail "not the one first window after the second start: $(vendrel_windows)"
process_running "$pid" || fail "the first instance ended"
picture_matches "$pid" "$work/sort-window.png" "$work/sort-cli.png"
step "vendrel sort.txt ended with 0 after $elapsed_ms ms; the one window shows sort.txt"

# --- 3. A second vendrel - hands over standard input ---------------------------------------

"$vendrel" - <"$plans/scan.txt" >"$work/third.log" 2>&1 && status=0 || status=$?
[ "$status" -eq 0 ] || { cat "$work/third.log" >&2; fail "vendrel - ended with status $status"; }
[ "$(vendrel_windows)" = "$MAIN" ] || fail "not the one first window after vendrel -"
picture_matches "$pid" "$work/scan-window.png" "$work/scan-cli.png"
step "vendrel - < scan.txt ended with 0; the one window shows scan.txt"

# --- 4. A path that cannot be read: the window says so in a box, as for 開く... ----------------

"$vendrel" "$plans/missing.txt" </dev/null >"$work/fourth.log" 2>&1 && status=0 || status=$?
[ "$status" -eq 0 ] || { cat "$work/fourth.log" >&2; fail "vendrel missing.txt ended with status $status"; }
wait_until 15 'test -n "$(other_windows_of "$pid" "$MAIN")"' || fail "no message box for missing.txt"
box=$(other_windows_of "$pid" "$MAIN" | head -n1)
[ "$(xdotool getwindowname "$box")" = "Vendrel" ] || fail "the box over the window is not Vendrel's message box"
xdotool windowfocus --sync "$box" key Return
wait_until 10 '! other_windows_of "$pid" "$MAIN" | grep -qx "$box"' || fail "the message box did not close on Return"
picture_matches "$pid" "$work/scan-kept.png" "$work/scan-cli.png"
step "vendrel missing.txt ended with 0; the window showed a message box and kept its plan"

close_from_menu "$pid"

# --- 5. vendrel - as the first start shows the plan from standard input --------------------

stdin_file="$plans/sort.txt" start_with -
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
locate_canvas
wait_for_cards "vendrel - < sort.txt"
picture_matches "$pid" "$work/sort-stdin.png" "$work/sort-cli.png"
step "vendrel - < sort.txt shows its plan"
close_from_menu "$pid"

failed=0
step "PASS"
